#pragma once

#include "platform/audio/AudioResult.h"

#include <memory>
#include <string>

namespace platform::audio {

// A node of the category tree under "master". Volume and pause act on every event below the
// node: an event plays at the product of the volumes up the tree and is paused when any node is.
class EventCategory {
public:
    EventCategory(std::string path, std::weak_ptr<EventCategory> parent);

    Result setVolume(float volume);
    Result getVolume(float& volume) const;
    Result setPaused(bool paused);

    const std::string& getPath() const { return m_path; }
    std::shared_ptr<EventCategory> getParent() const { return m_parent.lock(); }
    float getVolume() const { return m_volume; }
    bool isPaused() const { return m_paused; }
    bool isPausedInTree() const;
    float getVolumeInTree() const;

private:
    std::string m_path;
    std::weak_ptr<EventCategory> m_parent;
    float m_volume = 1.0f;
    bool m_paused = false;
};

} // namespace platform::audio
