#pragma once

#include "engine/core/Matrix4.h"
#include "engine/core/Signal.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tamsic::scene {

// One bone of a skeleton: its transform relative to its parent (the local matrix, replaced by the
// animation), its model-space pose and the matrix from model space to bone space. The change signal
// fires whenever the pose is set, so that entities carried on the bone follow it.
class Bone : public std::enable_shared_from_this<Bone> {
public:
    util::Signal<std::shared_ptr<Bone>> changed;

    // The pose starts as the local matrix.
    Bone(std::string name, std::int32_t id, const std::shared_ptr<Bone>& parent, const util::Matrix4& localMatrix,
         const util::Matrix4& offsetMatrix);
    // A copy for a skeleton instance: the matrices, id and name, without the parent (the instance
    // links its own bones) and without the slots of the change signal.
    Bone(const Bone& source);
    Bone& operator=(const Bone&) = delete;

    void setLocalMatrix(const util::Matrix4& matrix) { m_localMatrix = matrix; }
    const util::Matrix4& getLocalMatrix() const { return m_localMatrix; }
    const util::Matrix4& getOffsetMatrix() const { return m_offsetMatrix; }
    const util::Matrix4& getPose() const { return m_poseMatrix; }
    std::int32_t getId() const { return m_id; }
    const std::string& getName() const { return m_name; }

    // Empty for a root or when the parent is gone.
    std::shared_ptr<Bone> getParent() const { return m_parent.lock(); }
    void setParent(const std::shared_ptr<Bone>& parent) { m_parent = parent; }

    // The local matrix times the parent's model matrix, up to the root.
    util::Matrix4 computeModelMatrix() const;
    // Stores the pose, then emits the change signal.
    void setPose(const util::Matrix4& matrix);

private:
    util::Matrix4 m_offsetMatrix;
    util::Matrix4 m_localMatrix;
    util::Matrix4 m_poseMatrix;
    std::int32_t m_id;
    std::weak_ptr<Bone> m_parent;
    std::string m_name;
};

} // namespace tamsic::scene
