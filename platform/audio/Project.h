#pragma once

#include "platform/audio/AudioResult.h"
#include "platform/audio/Event.h"
#include "platform/audio/EventGroup.h"
#include "platform/audio/ProjectDefinition.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform::audio {

// A loaded sound project. It owns its groups and every event instance handed out; unloading the
// project ends them, so holders keep weak references.
class Project {
public:
    using CategoryLookup = std::function<std::weak_ptr<EventCategory>(const std::string&)>;

    Project(std::string fileName, ProjectDefinition definition, const CategoryLookup& categoryOf);
    Project(const Project&) = delete; // the pools point into the definition
    Project& operator=(const Project&) = delete;

    // A free instance of the event, a new one while the event allows more, else EventFailed.
    Result getEvent(const std::string& path, std::shared_ptr<Event>& event);
    Result getGroup(const std::string& path, EventGroup*& group);
    Result getReverbPreset(const std::string& name, ReverbProperties& properties) const;

    const std::string& getFileName() const { return m_fileName; }
    const ProjectDefinition& getDefinition() const { return m_definition; }
    // Every instance of the event made so far (tests read their state).
    std::vector<std::shared_ptr<Event>> getInstances(const std::string& path) const;

    void finishFadeOuts();
    void forEachInstance(const std::function<void(const EventDefinition&, Event&)>& visit) const;

private:
    struct EventPool {
        const EventDefinition* definition;
        std::weak_ptr<EventCategory> category;
        std::vector<std::shared_ptr<Event>> instances;
    };

    std::string m_fileName;
    ProjectDefinition m_definition;
    std::map<std::string, EventGroup> m_groups;
    std::map<std::string, EventPool> m_events;
};

// The path without a leading "/".
std::string normalizePath(const std::string& path);

} // namespace platform::audio
