#pragma once

#include "engine/core/Matrix4.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace tamsic::scene {

class Animation;
class Bone;

// The bones of a model in file order (parents before their children) and its animations. The vertex
// shader takes at most MAX_SKINNING_MATRICES skinning matrices; bones past them still have poses.
class Skeleton {
public:
    static constexpr std::size_t MAX_SKINNING_MATRICES = 55;

    Skeleton() = default;
    virtual ~Skeleton() = default;
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    void addBone(std::shared_ptr<Bone> bone) { m_bones.push_back(std::move(bone)); }
    std::size_t getBoneCount() const { return m_bones.size(); }
    // The index must be below the bone count.
    const std::shared_ptr<Bone>& getBone(std::size_t index) const { return m_bones[index]; }
    // The first bone of the name, or null.
    std::shared_ptr<Bone> findBone(const std::string& name) const;

    void addAnimation(std::shared_ptr<Animation> animation) { m_animations.push_back(std::move(animation)); }
    virtual std::size_t getAnimationCount() const { return m_animations.size(); }
    // Null past the animation count.
    virtual std::shared_ptr<Animation> getAnimation(std::size_t index) const;

    // One skinning matrix per bone, up to MAX_SKINNING_MATRICES.
    void resizeSkinningMatrices();
    // Every bone's pose becomes its model matrix; each bone's change signal fires once.
    void updatePose();
    // Entry i is bone i's offset matrix times its pose.
    const std::vector<util::Matrix4>& getSkinningMatrices();

private:
    std::vector<std::shared_ptr<Bone>> m_bones;
    std::vector<util::Matrix4> m_skinningMatrices;
    std::vector<std::shared_ptr<Animation>> m_animations;
};

} // namespace tamsic::scene
