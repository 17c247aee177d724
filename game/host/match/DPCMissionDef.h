#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace qv {

// One mission of a mission group file: its key, its type, its share of the draws and its
// parameters as the file wrote them.
struct DPCMissionDef {
    std::string name;
    std::int32_t missionType = 0;
    // Normalised so that the group's weights add up to 1.
    float weight = 0.0f;
    std::map<std::string, std::string> parameters;

    bool operator==(const DPCMissionDef& other) const
    {
        return name == other.name && missionType == other.missionType && parameters == other.parameters;
    }
};

} // namespace qv
