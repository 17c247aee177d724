/*
 * Turns a group of mission definitions into one running mission. A weighted draw picks a
 * definition, avoiding the last one drawn if the group has several; its text parameters are read
 * and checked, a value is rolled where the type needs one, and the matching class is built. The
 * last draw sits in one static slot, so a reset affects all callers. Building a mission already
 * broadcasts its start, so the checks have to come before the switch, and a null result means no
 * mission was started.
 */
#include "game/host/match/DPCMissionFactory.h"

#include "engine/core/Log.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Random.h"
#include "game/host/match/AllBlockTypesDPCMission.h"
#include "game/host/match/AllBlocksOfOneTypeDPCMission.h"
#include "game/host/match/AllStarsDPCMission.h"
#include "game/host/match/BatsAndCasketsDPCMission.h"
#include "game/host/match/Hat.h"
#include "game/host/match/MultipleChainsInARowDPCMission.h"
#include "game/host/match/MultipleCombosInARowDPCMission.h"
#include "game/host/match/OneOfEachDPCMission.h"
#include "game/host/match/RandomBlocksOfOneTypeDPCMission.h"
#include "game/host/match/RandomChainComboDPCMission.h"
#include "game/host/match/RandomComboDPCMission.h"
#include "game/host/match/RandomExactNumBlocksDPCMission.h"
#include "game/host/match/RandomLineComboDPCMission.h"
#include "game/host/match/SizedComboDPCMission.h"
#include "game/host/match/SizedComboOfOneTypeDPCMission.h"
#include "game/host/match/SkullsAndBonesDPCMission.h"
#include "game/board/BlockElement.h"
#include "game/shared/ResourceKind.h"

#include <boost/lexical_cast.hpp>

#include <array>
#include <optional>

namespace qv {

using tamsic::util::log;
using tamsic::util::LogLevel;
using tamsic::util::randomFloat;
using tamsic::util::randomInt;

namespace {

// The definition drawn last, shared by every game mode for the whole run.
std::optional<DPCMissionDef>& lastChoice()
{
    // Holds a copy, so it stays valid after the group it came from is gone. Empty until the first
    // draw from a group of several, and again after a reset.
    static std::optional<DPCMissionDef> choice;
    return choice;
}

// Reads one parameter from its text. A missing name and a text that does not convert as a whole
// both give -1: as an integer "3" gives 3, but "3x" and "2.5" give -1.
template <typename T>
T parameter(const DPCMissionDef& def, const char* name)
{
    const auto found = def.parameters.find(name);
    T value{};
    if (found == def.parameters.end() || !boost::conversion::try_lexical_convert(found->second, value))
        return T(-1);
    return value;
}

const DPCMissionDef& chooseDefinition(const std::vector<DPCMissionDef>& group)
{
    // A lone mission has to be allowed to repeat; it also leaves lastChoice as it was.
    if (group.size() == 1)
        return group.front();
    // Before the first draw, the group's first mission stands in for the last one and sits out.
    // This may refer to the slot itself, so it must not be used once the slot is overwritten
    // below.
    const DPCMissionDef& last = lastChoice() ? *lastChoice() : group.front();
    hat<const DPCMissionDef*> draw;
    // Equality ignores the weight, and a last choice from another group with no equal here
    // excludes nothing. Weights go in as whole hundredths, cut off: 0.125 enters with 12, a
    // negative one with 0.
    for (const DPCMissionDef& def : group)
        if (!(def == last))
            draw.push_back(&def, static_cast<std::uint32_t>(std::max(0, tamsic::util::truncateToInt32(def.weight * 100.0f))));
    // Points into the group, not into the hat or the slot, so the returned reference lives as long
    // as the group does.
    const DPCMissionDef& chosen = *draw.pick();
    lastChoice() = chosen;
    return chosen;
}

// A resource drawn at random, as the block kind a mission names it by.
BlockKind randomResourceKind()
{
    // The upper bound is exclusive, so the count itself is not drawn and the index stays inside
    // the table.
    const std::int32_t drawn = randomInt(0, static_cast<std::int32_t>(RESOURCE_KIND_COUNT));
    return blockKindOf(RESOURCE_KINDS[static_cast<std::size_t>(drawn)]);
}

} // namespace

// True means the definition must carry minValue and maxValue. The types listed need no rolled
// number. A number outside the known types also gives false, so it skips the parameter checks and
// ends in the factory's default case.
bool dpcMissionHasValue(std::int32_t missionType)
{
    switch (missionType) {
    case DPCMT_ALL_BLOCK_TYPES:
    case DPCMT_SKULLS_AND_BONES:
    case DPCMT_BATS_AND_CASKETS:
    case DPCMT_ONE_OF_EACH:
    case DPCMT_ALL_BLOCKS_OF_ONE_TYPE:
    case DPCMT_ALL_POISON_BLOCKS:
        return false;
    default:
        return missionType >= 0 && missionType < DPCMT_NUM_DPC_MISSION_TYPES;
    }
}

void resetDPCMissionChoice()
{
    // The next draw from a group of several then behaves like the first.
    lastChoice().reset();
}

std::unique_ptr<DPCMission> createRandomDPCMission(
    GameServer& server, const std::vector<DPCMissionDef>& group, float countdownDuration)
{
    if (group.empty())
        return nullptr;
    // The draw is recorded before the checks, so a definition that fails them can still count as
    // the last choice.
    const DPCMissionDef& def = chooseDefinition(group);
    const std::int32_t type = def.missionType;
    log(LogLevel::Trace, "createRandomDPCMission:", dpcMissionTypeName(type));

    // Read for every type; where the type has no value these may be -1 and go unused.
    const std::int32_t minValue = parameter<std::int32_t>(def, "minValue");
    const std::int32_t maxValue = parameter<std::int32_t>(def, "maxValue");
    // 0 for the other types, so that the test for -1 below cannot reject them over a parameter
    // they do not have.
    const float fillBoardChance = type == DPCMT_ALL_STARS ? parameter<float>(def, "fillBoardChance") : 0.0f;
    // -1 stands for missing or unreadable, so a -1 actually written in the file is refused as
    // well.
    if (dpcMissionHasValue(type) && (minValue == -1 || maxValue == -1 || fillBoardChance == -1.0f)) {
        if (type == DPCMT_ALL_STARS)
            log(LogLevel::Error, "Unable to create dpc mission, required parameter not set for mission: \"", def.name,
                "\" minValue: ", minValue, " maxValue: ", maxValue, " fillBoardChance: ", fillBoardChance);
        else
            log(LogLevel::Error, "Unable to create dpc mission, required parameter not set for mission: \"", def.name,
                "\" minValue: ", minValue, " maxValue: ", maxValue);
        return nullptr;
    }
    // Groups the parser read never hold these; a group built in code might.
    if (dpcMissionHasValue(type) && (minValue > maxValue || maxValue == INT32_MAX)) {
        log(LogLevel::Error, "Unable to create dpc mission, minValue above maxValue for mission: \"", def.name, "\"");
        return nullptr;
    }
    // Both ends are included: 3 and 5 become randomInt(3, 6), which gives 3, 4 or 5. The INT32_MAX
    // test above keeps the + 1 from overflowing.
    const auto rollValue = [&] { return randomInt(minValue, maxValue + 1); };

    switch (type) {
    case DPCMT_RANDOM_LINE_COMBO:
        return std::make_unique<RandomLineComboDPCMission>(rollValue(), server, countdownDuration);
    case DPCMT_RANDOM_CHAIN_COMBO:
        return std::make_unique<RandomChainComboDPCMission>(rollValue(), server, countdownDuration);
    case DPCMT_MULTIPLE_CHAINS_IN_A_ROW:
        return std::make_unique<MultipleChainsInARowDPCMission>(rollValue(), server, countdownDuration);
    case DPCMT_RANDOM_COMBO:
        return std::make_unique<RandomComboDPCMission>(rollValue(), server, countdownDuration);
    case DPCMT_SIZED_COMBO:
        return std::make_unique<SizedComboDPCMission>(rollValue(), server, countdownDuration);
    case DPCMT_ALL_BLOCK_TYPES:
        // The same class serves the random variant further down, which passes a rolled number
        // where this one passes 1.
        return std::make_unique<AllBlockTypesDPCMission>(1, server, countdownDuration);
    case DPCMT_SKULLS_AND_BONES:
        return std::make_unique<SkullsAndBonesDPCMission>(server, countdownDuration);
    case DPCMT_BATS_AND_CASKETS:
        return std::make_unique<BatsAndCasketsDPCMission>(server, countdownDuration);
    case DPCMT_MULTIPLE_COMBOS_IN_A_ROW:
        return std::make_unique<MultipleCombosInARowDPCMission>(rollValue(), server, countdownDuration);
    case DPCMT_ONE_OF_EACH:
        return std::make_unique<OneOfEachDPCMission>(server, countdownDuration);
    case DPCMT_ALL_BLOCKS_OF_ONE_TYPE:
        // The type is passed along because this class also serves the poison mission, which names
        // its kind outright.
        return std::make_unique<AllBlocksOfOneTypeDPCMission>(type, randomResourceKind(), server, countdownDuration);
    case DPCMT_ALL_STARS: {
        // A chance of 0.25 picks the whole board about one time in four. The value is rolled
        // either way.
        const auto stars = randomFloat(0.0f, 1.0f) < fillBoardChance ? AllStarsDPCMission::StarCount::WholeBoard
                                                                     : AllStarsDPCMission::StarCount::Value;
        return std::make_unique<AllStarsDPCMission>(rollValue(), stars, server, countdownDuration);
    }
    case DPCMT_RANDOM_ALL_BLOCK_TYPES:
        return std::make_unique<AllBlockTypesDPCMission>(rollValue(), server, countdownDuration);
    case DPCMT_RANDOM_BLOCKS_OF_ONE_TYPE: {
        // Drawn in its own statement: C++ leaves the order of argument evaluation open, so two
        // draws inside one call could consume the random sequence in either order.
        const BlockKind kind = randomResourceKind();
        return std::make_unique<RandomBlocksOfOneTypeDPCMission>(rollValue(), kind, server, countdownDuration);
    }
    case DPCMT_SIZED_COMBO_OF_ONE_TYPE: {
        const BlockKind kind = randomResourceKind();
        return std::make_unique<SizedComboOfOneTypeDPCMission>(rollValue(), kind, server, countdownDuration);
    }
    case DPCMT_RANDOM_EXACT_NUM_BLOCKS:
        return std::make_unique<RandomExactNumBlocksDPCMission>(rollValue(), server, countdownDuration);
    case DPCMT_ALL_POISON_BLOCKS:
        return std::make_unique<AllBlocksOfOneTypeDPCMission>(type, BlockKind::Poison, server, countdownDuration);
    // An unknown type arrives here without an Error line, so the caller sees nothing but the null.
    default:
        return nullptr;
    }
}

} // namespace qv
