#pragma once

#include "platform/audio/ReverbProperties.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace platform::audio {

struct EventDefinition {
    std::string path;                  // "group/subgroup/event"
    std::string category = "master";   // a category path such as "sfx/ingame"
    std::int32_t maxInstances = 1;     // a request beyond this many playing instances fails
    float volume = 1.0f;
    std::vector<std::string> parameters;
};

// What a sound project file holds: the sound designer's events, their groups and categories,
// reverb presets and music cues, all named by path.
struct ProjectDefinition {
    std::vector<std::string> groups;
    std::vector<EventDefinition> events;
    std::vector<std::string> categories; // below "master"; missing parents are made too
    std::map<std::string, ReverbProperties> reverbPresets;
    std::vector<std::int32_t> musicCues;
    std::vector<std::int32_t> musicParameters;
};

} // namespace platform::audio
