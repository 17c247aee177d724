/*
 * Tests the way from a mission group file to a running mission: the parser turns the file's table
 * into definitions with normalised weights, and the factory draws one of them and makes its
 * mission. The hat, a weighted draw, is tested on its own. writeGroup puts small group files on
 * disk, while def builds definitions directly, so the factory can also be given ones the parser
 * would refuse. A failed parse leaves an empty group and a failed draw gives a null mission. The
 * factory remembers its last choice between calls and the random generators are global, so tests
 * that rely on a draw reset and seed them first.
 */
#include "MatchTestSupport.h"

#include "engine/core/Random.h"
#include "game/host/match/DPCMission.h"
#include "game/host/match/DPCMissionFactory.h"
#include "game/host/match/DPCMissionParser.h"
#include "game/host/match/Hat.h"
#include "support/GameDataFiles.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>

using namespace matchtest;
using qv::DPCMissionDef;
using qv::DPCMissionParser;
using tamsic::util::LogLevel;

namespace {

using Group = std::vector<DPCMissionDef>;

// Wraps the entries in the two tables the parser looks for and returns the path to parse. The
// check is an EXPECT because gtest's ASSERT macros need a function that returns void.
std::string writeGroup(const std::string& name, const std::string& missions)
{
    const std::string path = "dpc_groups/" + name + ".dpg";
    EXPECT_TRUE(testsupport::writeDataFile(path, "mission_group = { missions = {\n" + missions + "\n} }\n"));
    return path;
}

DPCMissionDef def(const std::string& name, std::int32_t type, float weight,
    std::map<std::string, std::string> parameters = {})
{
    return {name, type, weight, std::move(parameters)};
}

} // namespace

TEST(DPCMissionParserTest, AGoodGroupIsReadAndNormalised)
{
    testsupport::LogCapture log;
    const std::string path = writeGroup("good", R"(
        lines = { mission_type = DPCMT_RANDOM_LINE_COMBO, weight = 3,
                  parameters = { minValue = 2, maxValue = 4, nested = { 1 } } },
        stars = { mission_type = DPCMT_ALL_STARS, weight = 1,
                  parameters = { minValue = 1, maxValue = 1, fillBoardChance = 0.5 } },
        never = { mission_type = DPCMT_ONE_OF_EACH, weight = 0 },
        comment = "not a mission",
    )");
    Group group;
    ASSERT_TRUE(DPCMissionParser::parseDPCMissionDef(path, group));
    ASSERT_EQ(group.size(), 2u);
    // Indexed by name because a Lua table gives no fixed order for its keys, so positions in the
    // group cannot be relied on.
    std::map<std::string, DPCMissionDef> byName;
    for (const DPCMissionDef& d : group)
        byName[d.name] = d;
    EXPECT_EQ(byName["lines"].missionType, qv::DPCMT_RANDOM_LINE_COMBO);
    // The entry of weight 0 is gone, so the total is 3 + 1 = 4, which gives 3 / 4 = 0.75 and 1 / 4
    // = 0.25.
    EXPECT_FLOAT_EQ(byName["lines"].weight, 0.75f);
    EXPECT_FLOAT_EQ(byName["stars"].weight, 0.25f);
    // Parameters are kept as text, and the nested table is left out without failing the entry.
    EXPECT_EQ(byName["lines"].parameters, (std::map<std::string, std::string>{{"minValue", "2"}, {"maxValue", "4"}}));
    EXPECT_EQ(byName["stars"].parameters.at("fillBoardChance"), "0.5");
    EXPECT_TRUE(log.contains(LogLevel::Warning, L"mission: \"never\" has weight 0, the mission will not be added"));
    EXPECT_TRUE(log.contains(L"normalizeWeights()  - new total weight: "));
    EXPECT_TRUE(log.at(LogLevel::Error).empty());

    // Weights that already add up to exactly 1 are left alone.
    log.clear();
    Group exact = {def("a", 0, 0.5f), def("b", 1, 0.5f)};
    DPCMissionParser::normalizeWeights(exact);
    // 0.5 is exact in binary and so is the sum, so this can be compared without a tolerance.
    EXPECT_EQ(exact[0].weight, 0.5f);
    EXPECT_FALSE(log.contains(L"new mission weight"));
}

TEST(DPCMissionParserTest, ABadEntryNamesFileAndEntryAndLeavesTheGroupEmpty)
{
    const std::string counts = "parameters = { minValue = 2, maxValue = 4 }";
    struct Case {
        const char* name;
        std::string missions;
        const wchar_t* error;
    };
    // The constant for the number of types reads as 17, one past the last kind, so it must be
    // refused like -1. Ranges are tried on both sides: weights -2 and 1e9 against 0 to 1000,
    // counts -3 and 2147483647 against 1 to 1000. Some expected texts stop before the number, so
    // its printed form is not pinned.
    const std::vector<Case> cases = {
        {"unknown_type", "bad = { mission_type = DPCMT_NUM_DPC_MISSION_TYPES, weight = 1 }", L"unknown mission_type 17"},
        {"negative_type", "bad = { mission_type = -1, weight = 1 }", L"unknown mission_type -1"},
        {"no_type", "bad = { weight = 1 }", L"mission_type is missing"},
        {"no_weight", "bad = { mission_type = DPCMT_SIZED_COMBO, " + counts + " }", L"weight is missing"},
        {"negative_weight", "bad = { mission_type = DPCMT_SIZED_COMBO, weight = -2, " + counts + " }",
            L"weight must be from 0 to 1000, not -2"},
        {"absurd_weight", "bad = { mission_type = DPCMT_SIZED_COMBO, weight = 1e9, " + counts + " }",
            L"weight must be from 0"},
        {"no_counts", "bad = { mission_type = DPCMT_SIZED_COMBO, weight = 1 }", L"parameter minValue is missing"},
        {"negative_count",
            "bad = { mission_type = DPCMT_SIZED_COMBO, weight = 1, parameters = { minValue = -3, maxValue = 4 } }",
            L"parameter minValue must be 1 to 1000, not -3"},
        {"absurd_count",
            "bad = { mission_type = DPCMT_RANDOM_COMBO, weight = 1, parameters = { minValue = 1, maxValue = 2147483647 } }",
            L"parameter maxValue must be 1 to 1000"},
        {"fractional_count",
            "bad = { mission_type = DPCMT_RANDOM_COMBO, weight = 1, parameters = { minValue = 1.5, maxValue = 2 } }",
            L"parameter minValue is not a whole number"},
        {"crossed_counts",
            "bad = { mission_type = DPCMT_RANDOM_COMBO, weight = 1, parameters = { minValue = 5, maxValue = 2 } }",
            L"minValue 5 is above maxValue 2"},
        {"stars_without_chance", "bad = { mission_type = DPCMT_ALL_STARS, weight = 1, " + counts + " }",
            L"parameter fillBoardChance is missing"},
        {"stars_chance_above_one",
            "bad = { mission_type = DPCMT_ALL_STARS, weight = 1, parameters = { minValue = 1, maxValue = 2, "
            "fillBoardChance = 2 } }",
            L"parameter fillBoardChance must be a number from 0 to 1, not 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::LogCapture log;
        // Good entries around the bad one: none of them may stay behind.
        const std::string path = writeGroup(c.name,
            "a = { mission_type = DPCMT_ONE_OF_EACH, weight = 1 },\n" + c.missions +
                ",\nz = { mission_type = DPCMT_SKULLS_AND_BONES, weight = 1 }");
        // A stale entry goes in first, so the empty group afterwards shows that a failed parse
        // clears what the caller passed in as well as what was read before the fault.
        Group group = {def("left over", 0, 1.0f)};
        EXPECT_FALSE(DPCMissionParser::parseDPCMissionDef(path, group));
        EXPECT_TRUE(group.empty());
        const std::wstring file(path.begin(), path.end());
        EXPECT_TRUE(log.contains(LogLevel::Error, L"mission \"bad\" in file \"" + file + L"\": " + c.error));
    }
}

TEST(DPCMissionParserTest, FilesThatHoldNoGroup)
{
    // The first path is never written, and the message expected for it is the one about the
    // missing table. The second entry breaks off before its value, so the Lua loader rejects the
    // file. The third uses a boolean as its key, which cannot serve as a mission name.
    const std::vector<std::pair<std::string, std::wstring>> cases = {
        {"missing/none.dpg", L"No table called mission_group found in file: \"missing/none.dpg\""},
        {writeGroup("syntax", "a = { mission_type = "), L"LuaParser::loadFile() - Error loading file"},
        {writeGroup("key", "[true] = { mission_type = 1, weight = 1 }"), L"key not convertable to string!"},
    };
    // Here mission_group exists but holds no missions table, which has a message of its own.
    ASSERT_TRUE(testsupport::writeDataFile("dpc_groups/no_missions.dpg", "mission_group = { }"));
    for (const auto& [path, error] : cases) {
        SCOPED_TRACE(path);
        testsupport::LogCapture log;
        Group group = {def("left over", 0, 1.0f)};
        EXPECT_FALSE(DPCMissionParser::parseDPCMissionDef(path, group));
        EXPECT_TRUE(group.empty());
        EXPECT_TRUE(log.contains(LogLevel::Error, error));
    }
    testsupport::LogCapture log;
    Group group;
    EXPECT_FALSE(DPCMissionParser::parseDPCMissionDef("dpc_groups/no_missions.dpg", group));
    EXPECT_TRUE(log.contains(LogLevel::Error, L"No missions found in file: \"dpc_groups/no_missions.dpg\""));
}

TEST(HatTest, DrawsByWeightFromTheFifteenBitGenerator)
{
    qv::hat<char> hat;
    hat.push_back('a', 75);
    hat.push_back('b', 25);
    hat.push_back('c', 0);
    // 75 + 25 + 1 = 101, so an entry of weight 0 is still drawn about once in 101 times; to keep
    // it from being drawn it must stay out of the hat.
    EXPECT_EQ(hat.total(), 101u) << "a weight of 0 counts as 1";
    tamsic::util::seedCRandom(12345);
    std::map<char, int> drawn;
    // Over 40000 draws a share near 0.75 varies by about 0.002, so a tolerance of 0.01 leaves
    // ample room; the rare entry gets a tighter 0.003.
    constexpr int DRAWS = 40000;
    for (int i = 0; i < DRAWS; ++i)
        ++drawn[hat.pick()];
    EXPECT_NEAR(drawn['a'] / double(DRAWS), 75.0 / 101.0, 0.01);
    EXPECT_NEAR(drawn['b'] / double(DRAWS), 25.0 / 101.0, 0.01);
    EXPECT_NEAR(drawn['c'] / double(DRAWS), 1.0 / 101.0, 0.003);

    // The same seed draws the same sequence.
    tamsic::util::seedCRandom(99);
    std::string first;
    for (int i = 0; i < 50; ++i)
        first += hat.pick();
    tamsic::util::seedCRandom(99);
    std::string second;
    for (int i = 0; i < 50; ++i)
        second += hat.pick();
    EXPECT_EQ(first, second);

    // Each entry owns as many values as its weight: 0 to 74 belong to a, 75 to 99 to b, and 100 to
    // c. The value 101 equals the total and is already out of range, as is entry 3 in a hat of
    // three.
    EXPECT_EQ(hat.find_index(0, 74), 0u);
    EXPECT_EQ(hat.find_index(0, 75), 1u);
    EXPECT_EQ(hat.find_index(0, 100), 2u);
    EXPECT_THROW(hat.find_index(3, 0), std::out_of_range);
    EXPECT_THROW(hat.find_index(0, 102), std::out_of_range);
    EXPECT_THROW(hat.find_index(0, 101), std::out_of_range);
    EXPECT_THROW(hat.update_weights(3), std::out_of_range);
    // The total would become 101 + 32767 = 32868, more than the 32768 values that 15 bits can
    // give.
    EXPECT_THROW(hat.push_back('d', 32767), std::out_of_range) << "beyond what one 15-bit draw reaches";
    EXPECT_THROW(qv::hat<char>().pick(), std::out_of_range);
}

TEST(DPCMissionFactoryTest, DrawsNeverRepeatAndRollTheirNumbers)
{
    Host host;
    qv::resetDPCMissionChoice();
    tamsic::util::seedCRandom(7);
    tamsic::util::seedRandom(7);

    // One mission: always that one.
    const Group one = {def("only", qv::DPCMT_SKULLS_AND_BONES, 1.0f)};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(qv::createRandomDPCMission(host.server, one, 30.0f)->getMissionType(), qv::DPCMT_SKULLS_AND_BONES);

    // Two: they alternate, and the very first draw leaves out the first definition.
    qv::resetDPCMissionChoice();
    // The mission drawn last is left out of the next draw, so with two definitions the weights 0.9
    // and 0.1 have no say. After a reset the first definition counts as drawn last, hence the
    // second one opens.
    const Group two = {def("first", qv::DPCMT_ONE_OF_EACH, 0.9f), def("second", qv::DPCMT_BATS_AND_CASKETS, 0.1f)};
    std::vector<std::int32_t> types;
    for (int i = 0; i < 4; ++i)
        types.push_back(qv::createRandomDPCMission(host.server, two, 30.0f)->getMissionType());
    EXPECT_EQ(types, (std::vector<std::int32_t>{qv::DPCMT_BATS_AND_CASKETS, qv::DPCMT_ONE_OF_EACH,
                         qv::DPCMT_BATS_AND_CASKETS, qv::DPCMT_ONE_OF_EACH}));

    // minValue 2 and maxValue 4 give each of 2, 3 and 4 and nothing else.
    const Group counted = {def("combos", qv::DPCMT_RANDOM_COMBO, 1.0f, {{"minValue", "2"}, {"maxValue", "4"}})};
    std::set<std::int32_t> values;
    // With three about equally likely values, 200 rolls practically cannot miss one, and a roll
    // outside 2 to 4 would show up in the set as well.
    for (int i = 0; i < 200; ++i)
        values.insert(qv::createRandomDPCMission(host.server, counted, 30.0f)->getValue());
    EXPECT_EQ(values, (std::set<std::int32_t>{2, 3, 4}));

    // What makes no mission.
    testsupport::LogCapture log;
    EXPECT_EQ(qv::createRandomDPCMission(host.server, {}, 30.0f), nullptr);
    // The parser refuses a stars entry without its chance, but a definition built in code gets
    // past the parser, so the factory checks again. The unset number appears as -1 in its message.
    const Group noChance = {def("stars", qv::DPCMT_ALL_STARS, 1.0f, {{"minValue", "2"}, {"maxValue", "4"}})};
    EXPECT_EQ(qv::createRandomDPCMission(host.server, noChance, 30.0f), nullptr);
    EXPECT_TRUE(log.contains(LogLevel::Error, L"Unable to create dpc mission, required parameter not set for mission: "
                                        L"\"stars\" minValue: 2 maxValue: 4 fillBoardChance: -1"));
    const Group notAMission = {def("none", qv::DPCMT_NUM_DPC_MISSION_TYPES, 1.0f)};
    EXPECT_EQ(qv::createRandomDPCMission(host.server, notAMission, 30.0f), nullptr);
}

TEST(DPCMissionFactoryTest, TheShippedGroupHoldsEveryKindAndEachMakesItsMission)
{
    ASSERT_TRUE(testsupport::copyGameDataFile(qv::DPC_MISSION_GROUP_FILE));
    testsupport::LogCapture log;
    Group group;
    const bool parsed = DPCMissionParser::parseDPCMissionDef(qv::DPC_MISSION_GROUP_FILE, group);
    // Reported before the ASSERT below, which ends the test, so a bad shipped file still shows its
    // parser messages.
    for (const std::wstring& line : log.at(LogLevel::Error))
        ADD_FAILURE() << std::string(line.begin(), line.end());
    ASSERT_TRUE(parsed);
    std::set<std::int32_t> types;
    float total = 0.0f;
    for (const DPCMissionDef& d : group) {
        types.insert(d.missionType);
        total += d.weight;
    }
    std::set<std::int32_t> everyKind;
    // Built from the range of the enum, so a kind added there but not to the shipped group makes
    // the comparison fail.
    for (std::int32_t type = 0; type < qv::DPCMT_NUM_DPC_MISSION_TYPES; ++type)
        everyKind.insert(type);
    EXPECT_EQ(types, everyKind);
    EXPECT_NEAR(total, 1.0f, 1e-5f);

    Host host;
    for (const DPCMissionDef& d : group) {
        SCOPED_TRACE(d.name);
        const auto mission = qv::createRandomDPCMission(host.server, {d}, 30.0f);
        ASSERT_NE(mission, nullptr);
        // A definition of DPCMT_ALL_BLOCK_TYPES yields a mission that reports
        // DPCMT_RANDOM_ALL_BLOCK_TYPES; the others report the kind they were defined with.
        const std::int32_t expected = d.missionType == qv::DPCMT_ALL_BLOCK_TYPES ? qv::DPCMT_RANDOM_ALL_BLOCK_TYPES
                                                                                  : d.missionType;
        EXPECT_EQ(mission->getMissionType(), expected);
    }
}
