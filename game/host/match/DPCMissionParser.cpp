/*
 * Turns a Lua mission group file into checked definitions whose weights add up to 1.
 * parseDPCMissionDef prepares a Lua state, runs the file in it and steps down to the missions
 * table. readMissions then takes the entries one at a time, readMission checks each with the help
 * of the count and chance checks, and normalizeWeights scales what was kept. A failed check logs
 * its line and returns false, and the callers pass that false straight up. Nothing is kept between
 * calls.
 */
#include "game/host/match/DPCMissionParser.h"

#include "engine/core/Log.h"
#include "engine/core/LuaParser.h"
#include "game/host/match/DPCMission.h"
#include "game/host/match/DPCMissionFactory.h"
#include "platform/lua/LuaState.h"

#include <boost/lexical_cast.hpp>

#include <cmath>

namespace qv {

using platform::lua::LuaObject;
using platform::lua::LuaType;
using tamsic::util::LuaParser;
using Presence = tamsic::util::LuaParser::Presence;
using tamsic::util::log;
using tamsic::util::LogLevel;

namespace {

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// One Error line naming the file and the entry.
template <typename... Args>
bool badEntry(const std::string& path, const std::string& name, const Args&... args)
{
    log(LogLevel::Error, "DPCMissionParser::readMissions() - mission ", quoted(name), " in file ", quoted(path), ": ",
        args...);
    // The result is the same on every call, so a check can log and fail in one return statement.
    return false;
}

// minValue and maxValue: whole counts a board can give, the first not above the second.
bool checkCounts(const DPCMissionDef& def, const std::string& path)
{
    std::int32_t counts[2] = {};
    const char* const names[2] = {"minValue", "maxValue"};
    for (int i = 0; i < 2; ++i) {
        const auto found = def.parameters.find(names[i]);
        if (found == def.parameters.end())
            return badEntry(path, def.name, "parameter ", names[i], " is missing");
        // The whole text has to convert: "12" passes, while "12.5" and "12 pieces" are refused.
        if (!boost::conversion::try_lexical_convert(found->second, counts[i]))
            return badEntry(path, def.name, "parameter ", names[i], " is not a whole number: ", found->second);
        if (counts[i] < 1 || counts[i] > DPCMissionParser::MAX_MISSION_VALUE)
            return badEntry(path, def.name, "parameter ", names[i], " must be 1 to ",
                DPCMissionParser::MAX_MISSION_VALUE, ", not ", counts[i]);
    }
    // Both counts are known to be in range here. Equal counts pass, so 5 and 5 gives a fixed
    // target.
    if (counts[0] > counts[1])
        return badEntry(path, def.name, "minValue ", counts[0], " is above maxValue ", counts[1]);
    return true;
}

bool checkFillBoardChance(const DPCMissionDef& def, const std::string& path)
{
    const auto found = def.parameters.find("fillBoardChance");
    float chance = 0.0f;
    if (found == def.parameters.end())
        return badEntry(path, def.name, "parameter fillBoardChance is missing");
    // The range test is a negated "inside" test because NaN fails both comparisons and is refused
    // this way; testing for "below 0 or above 1" would let it through.
    if (!boost::conversion::try_lexical_convert(found->second, chance) || !(chance >= 0.0f && chance <= 1.0f))
        return badEntry(path, def.name, "parameter fillBoardChance must be a number from 0 to 1, not ", found->second);
    return true;
}

// Reads one entry into def; false with its Error line when the entry is unusable.
bool readMission(const LuaObject& value, const std::string& path, DPCMissionDef& def)
{
    if (!LuaParser::readAttribute("mission_type", value, def.missionType, Presence::Required))
        return badEntry(path, def.name, "mission_type is missing or not a whole number");
    // Checked before the type is used to choose which parameters are needed. The valid types run
    // from 0 to one below DPCMT_NUM_DPC_MISSION_TYPES.
    if (def.missionType < 0 || def.missionType >= DPCMT_NUM_DPC_MISSION_TYPES)
        return badEntry(path, def.name, "unknown mission_type ", def.missionType);
    if (!LuaParser::readAttribute("weight", value, def.weight, Presence::Required))
        return badEntry(path, def.name, "weight is missing or not a number");
    // NaN is neither below 0 nor above the maximum, so it takes the isfinite test to stop it from
    // spoiling the total in normalizeWeights.
    if (!std::isfinite(def.weight) || def.weight < 0.0f || def.weight > DPCMissionParser::MAX_MISSION_WEIGHT)
        return badEntry(
            path, def.name, "weight must be from 0 to ", DPCMissionParser::MAX_MISSION_WEIGHT, ", not ", def.weight);
    // readMissions leaves out an entry of weight 0, so its parameters are not looked at. Its type
    // and weight must still be valid.
    if (def.weight == 0.0f)
        return true;
    // Kinds without a target number need no parameters at all.
    const LuaObject parameters = value["parameters"];
    // An entry without parameters passes here with an empty set; a kind that needs a count then
    // fails in checkCounts with minValue reported missing.
    if (!parameters.isNil() && (!parameters.isTable() || !LuaParser::readTableParameters(parameters, def.parameters)))
        return badEntry(path, def.name, "parameters are not a table of plain values");
    if (dpcMissionHasValue(def.missionType) && !checkCounts(def, path))
        return false;
    if (def.missionType == DPCMT_ALL_STARS && !checkFillBoardChance(def, path))
        return false;
    return true;
}

} // namespace

bool DPCMissionParser::parseDPCMissionDef(const std::string& path, std::vector<DPCMissionDef>& group)
{
    // Emptied before anything can fail, so the early returns below all leave an empty group.
    group.clear();
    log(LogLevel::Trace, "DPCMissionParser::parseDPCMissionDef() - Parsing file: ", quoted(path));
    // A fresh state for each call, so globals left by one file cannot reach the next.
    platform::lua::LuaState state(platform::lua::LuaLibraries::Definitions);
    // The globals must stand before loadFile, because the chunk looks the names up while it runs.
    // DPCMT_ALL_POISON_BLOCKS is left undefined, so a file that uses that name reads nil. The loop
    // includes the count itself, which readMission refuses as a type.
    for (std::int32_t type = 0; type <= DPCMT_NUM_DPC_MISSION_TYPES; ++type)
        if (type != DPCMT_ALL_POISON_BLOCKS)
            state.setGlobal(dpcMissionTypeName(type), static_cast<double>(type));
    if (!LuaParser::loadFile(path, state))
        return false;
    const LuaObject globals = state.globals();
    if (!globals.isTable()) {
        log(LogLevel::Error, "DPCMissionParser::parseDPCMissionDef() - Error loading file: ", quoted(path));
        return false;
    }
    // Each level is tested to be a table before it is indexed for the next one.
    const LuaObject missionGroup = globals["mission_group"];
    if (!missionGroup.isTable()) {
        log(LogLevel::Error, "DPCMissionParser::parseDPCMissionDef()) - No table called mission_group found in file: ",
            quoted(path));
        return false;
    }
    const LuaObject missions = missionGroup["missions"];
    if (!missions.isTable()) {
        log(LogLevel::Error, "DPCMissionParser::parseDPCMissionDef() - No missions found in file: ", quoted(path));
        return false;
    }
    if (!readMissions(missions, path, group))
        return false;
    // Scaling needs the total of the whole group, so it waits until the last entry is accepted.
    normalizeWeights(group);
    return true;
}

bool DPCMissionParser::readMissions(
    const LuaObject& missions, const std::string& path, std::vector<DPCMissionDef>& group)
{
    log(LogLevel::Trace, "DPCMissionParser::readMissions()");
    group.clear();
    std::vector<DPCMissionDef> read;
    for (const auto& [key, value] : missions.entries()) {
        // Values that are not tables are passed over without a line, whatever their key; this test
        // comes before the key test for that reason.
        if (!value.isTable())
            continue;
        if (key.type() != LuaType::String && key.type() != LuaType::Number) {
            log(LogLevel::Error,
                "DPCMissionParser::readMissions() - Invalid value key in table object, key not convertable to string!",
                " File: ", quoted(path));
            return false;
        }
        DPCMissionDef def;
        // The key serves as the mission's name in the log lines, so it is set before readMission
        // can report anything. An entry without a name of its own goes by its number.
        def.name = key.toString();
        if (!readMission(value, path, def))
            return false;
        if (def.weight == 0.0f) {
            log(LogLevel::Warning, "DPCMissionParser::readMissions() - mission: ", quoted(def.name),
                " has weight 0, the mission will not be added");
            continue;
        }
        // Tested before the push, so exactly MAX_GROUP_MISSIONS entries fit and the next one fails
        // the file. Entries of weight 0 do not count.
        if (read.size() == MAX_GROUP_MISSIONS)
            return badEntry(path, def.name, "the group holds more than ", MAX_GROUP_MISSIONS, " missions");
        read.push_back(std::move(def));
    }
    // Built apart, so a bad entry leaves no part of the group behind.
    group = std::move(read);
    return true;
}

// Divides each weight by the sum, which keeps their proportions: 1, 1 and 2 add up to 4 and become
// 0.25, 0.25 and 0.5.
void DPCMissionParser::normalizeWeights(std::vector<DPCMissionDef>& group)
{
    float total = 0.0f;
    for (const DPCMissionDef& def : group) {
        log(LogLevel::Trace, "DPCMissionParser::normalizeWeights()  - mission weight: ", def.weight);
        total += def.weight;
    }
    log(LogLevel::Trace, "DPCMissionParser::normalizeWeights()  - total weight: ", total);
    // An empty group has nothing to scale.
    if (total == 1.0f || total <= 0.0f)
        return;
    // Summed for the trace line alone; rounding may leave it a little off 1.
    float newTotal = 0.0f;
    for (DPCMissionDef& def : group) {
        def.weight /= total;
        log(LogLevel::Trace, "DPCMissionParser::normalizeWeights()  - new mission weight: ", def.weight);
        newTotal += def.weight;
    }
    log(LogLevel::Trace, "DPCMissionParser::normalizeWeights()  - new total weight: ", newTotal);
}

} // namespace qv
