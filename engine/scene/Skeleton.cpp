/*
 * Looks up bones and animations and computes the skinning matrices. Call resizeSkinningMatrices
 * once the bones are added, then updatePose before each getSkinningMatrices, which uses the stored
 * poses.
 */
#include "engine/scene/Skeleton.h"

#include "engine/core/MathUtil.h"
#include "engine/scene/Bone.h"

#include <algorithm>

namespace tamsic::scene {

std::shared_ptr<Bone> Skeleton::findBone(const std::string& name) const
{
    const auto found =
        std::find_if(m_bones.begin(), m_bones.end(), [&name](const auto& bone) { return bone->getName() == name; });
    return found == m_bones.end() ? nullptr : *found;
}

std::shared_ptr<Animation> Skeleton::getAnimation(std::size_t index) const
{
    return index < m_animations.size() ? m_animations[index] : nullptr;
}

void Skeleton::resizeSkinningMatrices()
{
    // 60 bones give 55 matrices, 3 bones give 3, so each entry has its bone.
    m_skinningMatrices.resize(std::min(m_bones.size(), MAX_SKINNING_MATRICES));
}

void Skeleton::updatePose()
{
    for (const std::shared_ptr<Bone>& bone : m_bones)
        bone->setPose(bone->computeModelMatrix());
}

const std::vector<util::Matrix4>& Skeleton::getSkinningMatrices()
{
    // Recomputed on every call into the same vector, so a reference from an earlier call shows the
    // new values.
    for (std::size_t i = 0; i < m_skinningMatrices.size(); ++i)
        m_skinningMatrices[i] = util::multiplyMatrix(m_bones[i]->getOffsetMatrix(), m_bones[i]->getPose());
    return m_skinningMatrices;
}

} // namespace tamsic::scene
