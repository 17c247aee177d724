/*
 * Keeps the local matrix and the model-space pose apart: computeModelMatrix reads local matrices
 * up the parent chain, and setPose stores a pose without altering them.
 */
#include "engine/scene/Bone.h"

#include "engine/core/MathUtil.h"

#include <utility>

namespace tamsic::scene {

using util::Matrix4;

Bone::Bone(std::string name, std::int32_t id, const std::shared_ptr<Bone>& parent, const Matrix4& localMatrix,
           const Matrix4& offsetMatrix)
    : m_offsetMatrix(offsetMatrix),
      m_localMatrix(localMatrix),
      m_poseMatrix(localMatrix),
      m_id(id),
      m_parent(parent),
      m_name(std::move(name))
{
}

// The base copy does not share ownership with the source, so the copy needs its own shared_ptr
// before setPose is called.
Bone::Bone(const Bone& source)
    : std::enable_shared_from_this<Bone>(source),
      m_offsetMatrix(source.m_offsetMatrix),
      m_localMatrix(source.m_localMatrix),
      m_poseMatrix(source.m_poseMatrix),
      m_id(source.m_id),
      m_name(source.m_name)
{
}

Matrix4 Bone::computeModelMatrix() const
{
    const std::shared_ptr<Bone> parent = getParent();
    if (!parent)
        return m_localMatrix;
    return util::multiplyMatrix(m_localMatrix, parent->computeModelMatrix());
}

void Bone::setPose(const Matrix4& matrix)
{
    m_poseMatrix = matrix;
    // Throws std::bad_weak_ptr unless a shared_ptr owns the bone.
    changed.emit(shared_from_this());
}

} // namespace tamsic::scene
