/*
 * Builds lookup tables from a parsed definition and hands out event instances from one pool per
 * event path. Paths lose their leading slashes both when stored and when looked up, so "/a/b"
 * finds the entry "a/b". A pool grows on demand up to the event's limit and does not shrink while
 * the project lives; an instance is handed out again once it reports itself free.
 */
#include "platform/audio/Project.h"

#include <utility>

namespace platform::audio {

std::string normalizePath(const std::string& path)
{
    std::size_t start = 0;
    while (start < path.size() && path[start] == '/')
        ++start;
    return path.substr(start);
}

Project::Project(std::string fileName, ProjectDefinition definition, const CategoryLookup& categoryOf)
    : m_fileName(std::move(fileName)), m_definition(std::move(definition))
{
    for (const auto& group : m_definition.groups) {
        const std::string path = normalizePath(group);
        m_groups.emplace(path, EventGroup(path));
    }
    for (auto& event : m_definition.events) {
        event.path = normalizePath(event.path);
        // The pool keeps a pointer into m_definition.events, so that vector must not grow or be
        // reassigned after this loop.
        m_events[event.path] = EventPool{&event, categoryOf(event.category), {}};
    }
}

Result Project::getEvent(const std::string& path, std::shared_ptr<Event>& event)
{
    const auto found = m_events.find(normalizePath(path));
    if (found == m_events.end())
        return Result::NotFound;
    EventPool& pool = found->second;
    // Reuse comes before the limit test, so a full pool still serves a request when one of its
    // instances is free. With maxInstances 2 and both busy, a third request gets EventFailed.
    for (const auto& instance : pool.instances) {
        if (instance->isFree()) {
            event = instance;
            return Result::Ok;
        }
    }
    if (static_cast<std::int32_t>(pool.instances.size()) >= pool.definition->maxInstances)
        return Result::EventFailed;
    pool.instances.push_back(std::make_shared<Event>(*pool.definition, pool.category));
    event = pool.instances.back();
    return Result::Ok;
}

Result Project::getGroup(const std::string& path, EventGroup*& group)
{
    const auto found = m_groups.find(normalizePath(path));
    if (found == m_groups.end())
        return Result::NotFound;
    // This points at the map's own element, which stays in place as long as the project does.
    group = &found->second;
    return Result::Ok;
}

Result Project::getReverbPreset(const std::string& name, ReverbProperties& properties) const
{
    const auto found = m_definition.reverbPresets.find(name);
    if (found == m_definition.reverbPresets.end())
        return Result::NotFound;
    properties = found->second;
    return Result::Ok;
}

std::vector<std::shared_ptr<Event>> Project::getInstances(const std::string& path) const
{
    const auto found = m_events.find(normalizePath(path));
    return found == m_events.end() ? std::vector<std::shared_ptr<Event>>{} : found->second.instances;
}

void Project::forEachInstance(const std::function<void(const EventDefinition&, Event&)>& visit) const
{
    for (const auto& [path, pool] : m_events) {
        for (const auto& instance : pool.instances)
            visit(*pool.definition, *instance);
    }
}

void Project::finishFadeOuts()
{
    for (auto& [path, pool] : m_events) {
        for (const auto& instance : pool.instances)
            instance->finishFadeOut();
    }
}

} // namespace platform::audio
