#pragma once

#include "platform/audio/AudioResult.h"
#include "platform/audio/Event.h"
#include "platform/audio/EventCategory.h"
#include "platform/audio/EventGroup.h"
#include "platform/audio/MusicPlayer.h"
#include "platform/audio/OutputSystem.h"
#include "platform/audio/Project.h"
#include "platform/audio/ReverbProperties.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform::audio {

// The headless event sound library: it mixes nothing and keeps every setting, so what a caller
// did can be read back. Paths of events and groups are searched in every loaded project.
class EventSystem {
public:
    static Result create(std::unique_ptr<EventSystem>& system);

    EventSystem();
    EventSystem(const EventSystem&) = delete;
    EventSystem& operator=(const EventSystem&) = delete;

    Result getOutputSystem(OutputSystem*& output);
    Result init(std::int32_t maxChannels);
    Result setMediaPath(const std::string& path);
    Result update();

    // The file below the media path; InvalidFile when it is no sound project (the reason is kept).
    Result load(const std::string& fileName, std::shared_ptr<Project>& project);
    const std::string& getLastLoadError() const { return m_lastLoadError; }
    Result unload(const std::shared_ptr<Project>& project);

    Result getEvent(const std::string& path, std::shared_ptr<Event>& event);
    Result getGroup(const std::string& path, bool cacheEvents, EventGroup*& group);
    Result getCategory(const std::string& name, std::shared_ptr<EventCategory>& category);
    Result getReverbPreset(const std::string& name, ReverbProperties& properties) const;
    Result getReverbProperties(ReverbProperties& properties) const;
    Result setReverbProperties(const ReverbProperties& properties);
    Result getMusicPlayer(std::shared_ptr<MusicPlayer>& player);

    bool isInitialized() const { return m_channels > 0; }
    std::int32_t getChannelCount() const { return m_channels; }
    std::int32_t getInitAttempts() const { return m_initAttempts; }
    const std::string& getMediaPath() const { return m_mediaPath; }
    std::int32_t getUpdateCount() const { return m_updateCount; }
    const ReverbProperties& getReverbProperties() const { return m_reverb; }
    const std::vector<std::shared_ptr<Project>>& getProjects() const { return m_projects; }
    std::vector<std::shared_ptr<Event>> getInstances(const std::string& path) const;

private:
    std::shared_ptr<EventCategory> addCategory(const std::string& path);

    OutputSystem m_output;
    std::int32_t m_channels = 0;
    std::int32_t m_initAttempts = 0;
    std::int32_t m_updateCount = 0;
    std::string m_mediaPath;
    std::string m_lastLoadError;
    ReverbProperties m_reverb;
    std::map<std::string, std::shared_ptr<EventCategory>> m_categories;
    std::vector<std::shared_ptr<Project>> m_projects;
    std::shared_ptr<MusicPlayer> m_music;
};

} // namespace platform::audio
