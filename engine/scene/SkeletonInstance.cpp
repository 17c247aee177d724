#include "engine/scene/SkeletonInstance.h"

#include "engine/scene/Bone.h"

#include <map>

namespace tamsic::scene {

SkeletonInstance::SkeletonInstance(const std::shared_ptr<Skeleton>& source) : m_source(source)
{
    // Parents are found by their place in the list, not by their id: ids need not be list positions,
    // and linking by them could make a bone its own ancestor.
    std::map<const Bone*, std::shared_ptr<Bone>> copies;
    for (std::size_t i = 0; i < source->getBoneCount(); ++i) {
        const std::shared_ptr<Bone>& original = source->getBone(i);
        auto copy = std::make_shared<Bone>(*original);
        if (const std::shared_ptr<Bone> parent = original->getParent()) {
            const auto found = copies.find(parent.get());
            if (found != copies.end())
                copy->setParent(found->second);
        }
        copies[original.get()] = copy;
        addBone(std::move(copy));
    }
    resizeSkinningMatrices();
}

std::size_t SkeletonInstance::getAnimationCount() const
{
    const std::shared_ptr<Skeleton> source = m_source.lock();
    return source ? source->getAnimationCount() : 0;
}

std::shared_ptr<Animation> SkeletonInstance::getAnimation(std::size_t index) const
{
    const std::shared_ptr<Skeleton> source = m_source.lock();
    return source ? source->getAnimation(index) : nullptr;
}

} // namespace tamsic::scene
