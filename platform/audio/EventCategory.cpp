/*
 * Works out a category's volume and pause by walking up through its parents at each query. Nothing
 * is cached, so a change on a parent reaches its children at once.
 */
#include "platform/audio/EventCategory.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace platform::audio {

EventCategory::EventCategory(std::string path, std::weak_ptr<EventCategory> parent)
    : m_path(std::move(path)), m_parent(std::move(parent))
{
}

Result EventCategory::setVolume(float volume)
{
    if (!std::isfinite(volume))
        return Result::InvalidParameter;
    m_volume = std::clamp(volume, 0.0f, 1.0f);
    return Result::Ok;
}

Result EventCategory::getVolume(float& volume) const
{
    volume = m_volume;
    return Result::Ok;
}

Result EventCategory::setPaused(bool paused)
{
    m_paused = paused;
    return Result::Ok;
}

bool EventCategory::isPausedInTree() const
{
    if (m_paused)
        return true;
    const auto parent = m_parent.lock();
    // The walk ends at a node without a living parent, such as the root.
    return parent != nullptr && parent->isPausedInTree();
}

float EventCategory::getVolumeInTree() const
{
    const auto parent = m_parent.lock();
    // A volume of 0.5 under a parent at 0.5 gives 0.25.
    return parent != nullptr ? m_volume * parent->getVolumeInTree() : m_volume;
}

} // namespace platform::audio
