#pragma once

#include "game/host/match/DPCMissionDef.h"
#include "platform/lua/LuaObject.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

// The mission group the game reads.
constexpr const char* DPC_MISSION_GROUP_FILE = "data/dpc/mp_mission_group.dpg";

// Reads a mission group file: a Lua chunk that leaves the global table mission_group with a table
// missions of name = { mission_type = <type>, weight = <number>, parameters = { ... } }. The type
// names (DPCMT_...) are defined as globals before the file runs. Every entry is checked: its type,
// its weight and the counts its kind needs; one bad entry is an Error line naming the file and the
// entry, and the group is left empty.
class DPCMissionParser {
public:
    // A count a mission may ask for: more than any board could give in one challenge.
    static constexpr std::int32_t MAX_MISSION_VALUE = 1000;
    // Relative weights above this are taken for a mistake in the file.
    static constexpr float MAX_MISSION_WEIGHT = 1000.0f;
    // Each mission holds at least one of the hat's draws, which the 15-bit generator bounds.
    static constexpr std::size_t MAX_GROUP_MISSIONS = 1000;

    // Fills the group with the normalised definitions; false (the group empty) on any error.
    [[nodiscard]] static bool parseDPCMissionDef(const std::string& path, std::vector<DPCMissionDef>& group);
    // Reads every entry of the missions table; false (the group empty) on any error.
    static bool readMissions(
        const platform::lua::LuaObject& missions, const std::string& path, std::vector<DPCMissionDef>& group);
    // Scales the weights so that they add up to 1.
    static void normalizeWeights(std::vector<DPCMissionDef>& group);
};

} // namespace qv
