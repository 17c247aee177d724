#pragma once

#include "platform/audio/AudioResult.h"

#include <string>

namespace platform::audio {

// A folder of events whose sample data is loaded in one go, ahead of the events being played.
class EventGroup {
public:
    explicit EventGroup(std::string path) : m_path(std::move(path)) {}

    Result loadEventData()
    {
        m_loaded = true;
        return Result::Ok;
    }
    void setCachingEvents(bool caching) { m_cachingEvents = m_cachingEvents || caching; }

    const std::string& getPath() const { return m_path; }
    bool isLoaded() const { return m_loaded; }
    bool isCachingEvents() const { return m_cachingEvents; }

private:
    std::string m_path;
    bool m_loaded = false;
    bool m_cachingEvents = false;
};

} // namespace platform::audio
