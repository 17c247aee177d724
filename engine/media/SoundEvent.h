#pragma once

#include "platform/audio/AudioResult.h"

#include <memory>
#include <string>

namespace platform::audio {
class Event;
}

namespace tamsic::media {

// A handle to one sound event instance, copied freely. An empty handle (sound disabled, or the
// project that owned the instance was released) takes every call as a harmless no-op.
class SoundEvent {
public:
    SoundEvent() = default;
    SoundEvent(std::weak_ptr<platform::audio::Event> event, std::string path);

    void start() const;
    // The event ends by its own fade-out rules, not at once.
    void stop() const;
    void setVolume(float volume) const;
    platform::audio::Result setParameter(const std::string& name, float value) const;

    bool isEmpty() const { return m_event.expired(); }
    const std::string& getPath() const { return m_path; }

private:
    std::weak_ptr<platform::audio::Event> m_event;
    std::string m_path;
};

} // namespace tamsic::media
