#pragma once

#include "engine/scene/Skeleton.h"

#include <memory>

namespace tamsic::scene {

// One entity's own copy of a model's bones, posed independently; the animations stay with the
// model's skeleton and are read through it.
class SkeletonInstance : public Skeleton {
public:
    // Copies the source's bones in order; each copy's parent is the copy of the source bone's parent.
    explicit SkeletonInstance(const std::shared_ptr<Skeleton>& source);

    // 0 and null once the source is gone.
    std::size_t getAnimationCount() const override;
    std::shared_ptr<Animation> getAnimation(std::size_t index) const override;

private:
    std::weak_ptr<Skeleton> m_source;
};

} // namespace tamsic::scene
