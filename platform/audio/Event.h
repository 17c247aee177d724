#pragma once

#include "platform/audio/AudioResult.h"
#include "platform/audio/EventCategory.h"
#include "platform/audio/ProjectDefinition.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace platform::audio {

// One playable instance of a project's event. A stop lets the event fade out by its own rules:
// it stays "stopping" until the next event-system update and is free for reuse after that.
class Event {
public:
    enum class State { Idle, Playing, Stopping };

    Event(const EventDefinition& definition, std::weak_ptr<EventCategory> category);

    Result start();
    Result stop();
    Result setVolume(float volume);
    Result setParameterValue(const std::string& name, float value);
    Result getParameterValue(const std::string& name, float& value) const;

    const std::string& getPath() const { return m_path; }
    State getState() const { return m_state; }
    bool isPlaying() const { return m_state == State::Playing; }
    bool isFree() const { return m_state == State::Idle; }
    std::int32_t getStartCount() const { return m_startCount; }
    // Unique among every instance made in this process, so the mixer never takes one for another.
    std::uint64_t getSerial() const { return m_serial; }
    float getVolume() const { return m_volume; }
    bool isPaused() const;
    float getAudibleVolume() const;

    // The event system's update ends the fade-out of a stopped event.
    void finishFadeOut();

private:
    std::string m_path;
    std::weak_ptr<EventCategory> m_category;
    std::map<std::string, float> m_parameters;
    State m_state = State::Idle;
    float m_volume;
    std::int32_t m_startCount = 0;
    std::uint64_t m_serial;
};

} // namespace platform::audio
