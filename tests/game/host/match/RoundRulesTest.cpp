#include "game/host/match/RoundRules.h"

#include "engine/core/ConfigFile.h"
#include "engine/core/TextConversion.h"
#include "support/ConfigWarnings.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// The host reads the start values, then the rules' board block in its order, scoring keys included;
// a rules file without them gives the defaults, each with its warning.
TEST(RoundRulesTest, TheBoardBlockIsReadInItsOrderScoringKeysIncluded)
{
    const tamsic::util::ConfigFile none;
    testsupport::LogCapture log(tamsic::util::LogLevel::Warning);
    const qv::RoundRules defaults = qv::RoundRules::read(none);
    const std::vector<std::wstring> order = {L"StartHealth", L"StartShield", L"StartResourcesAttack",
        L"StartResourcesBoost", L"StartResourcesDefense", L"StartResourcesDisrupt", L"BoardStarElementDuration",
        L"BoardWidth", L"BoardHeight", L"BoardNumElementsToCombo", L"BoardFallSpeed", L"BoardElementValue",
        L"BoardChainsEnabled", L"BoardLineComboMultiplier"};
    EXPECT_EQ(testsupport::keysWarnedMissing(log), order);
    EXPECT_EQ(defaults.elementValue, 100);
    EXPECT_EQ(defaults.lineComboMultiplier, 2.0f);

    tamsic::util::ConfigFile rules;
    rules.setValue("BoardElementValue", 50);
    rules.setValue("BoardLineComboMultiplier", 3.5f);
    const qv::RoundRules read = qv::RoundRules::read(rules);
    EXPECT_EQ(read.elementValue, 50);
    EXPECT_EQ(read.lineComboMultiplier, 3.5f);
}

// A rules file whose board numbers are not finite (or beyond a float) starts every game with the
// defaults, and one line names each refused key: nothing that is not finite reaches the board or the
// join message.
TEST(RoundRulesTest, ABoardNumberThatIsNotFiniteGivesTheDefaultAndOneLineNamingItsKey)
{
    for (const char* value : {"1e309", "-1e309", "0/0", "-(0/0)", "'NaN'", "'nan'", "'inf'", "1e80"}) {
        SCOPED_TRACE(value);
        const std::string text = std::string("BoardFallSpeed = ") + value + "\nBoardStarElementDuration = " + value
            + "\nBoardLineComboMultiplier = " + value + "\nBoardWidth = " + value + "\n";
        std::ofstream("nonFinite.cfg") << text;
        const tamsic::util::ConfigFile rules("nonFinite.cfg");
        testsupport::LogCapture log(tamsic::util::LogLevel::Warning);
        const qv::RoundRules read = qv::RoundRules::read(rules);
        EXPECT_EQ(read.board.fallSpeed, 0.15f);
        EXPECT_EQ(read.board.starElementDuration, 10.0f);
        EXPECT_EQ(read.lineComboMultiplier, 2.0f);
        EXPECT_EQ(read.board.width, 6);
        for (const std::wstring key :
            {L"BoardFallSpeed", L"BoardStarElementDuration", L"BoardLineComboMultiplier", L"BoardWidth"})
            EXPECT_EQ(log.count(L"Config value out of range: \"" + key + L"\" in config file: nonFinite.cfg"), 1u)
                << tamsic::util::toNarrow(key);
    }
}

} // namespace

// Each board value a board cannot run with, huge ones above all, gives its default and the rules file's
// one out-of-range line naming the key; a scoring factor of any size is taken, since scores saturate.
TEST(RoundRulesTest, ABoardValueNoBoardRunsWithGivesItsDefaultAndTheOutOfRangeLine)
{
    struct Case {
        const char* key;
        const char* value;
        bool refused;
    };
    std::vector<Case> cases;
    for (const char* huge : {"2147483648", "9223372036854775808"})
        for (const char* key : {"BoardWidth", "BoardHeight", "BoardNumElementsToCombo", "BoardFallSpeed",
                 "BoardStarElementDuration", "BoardChainsEnabled", "BoardElementValue"})
            cases.push_back({key, huge, true});
    cases.insert(cases.end(), {{"BoardLineComboMultiplier", "2147483648", false},
                                  {"BoardLineComboMultiplier", "9223372036854775808", false},
                                  {"BoardWidth", "257", true}, {"BoardWidth", "256", false}, {"BoardHeight", "0", true},
                                  {"BoardNumElementsToCombo", "37", true}, {"BoardNumElementsToCombo", "36", false},
                                  {"BoardFallSpeed", "1.5", true}, {"BoardFallSpeed", "1", false},
                                  {"BoardStarElementDuration", "1e7", true}, {"BoardStarElementDuration", "0.5", true},
                                  {"BoardStarElementDuration", "1", false}, {"BoardChainsEnabled", "2", true}});
    const qv::RoundRules defaults = qv::RoundRules::read(tamsic::util::ConfigFile{});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value);
        std::ofstream("huge.cfg") << c.key << " = " << c.value << "\n";
        const tamsic::util::ConfigFile rules("huge.cfg");
        testsupport::LogCapture log(tamsic::util::LogLevel::Warning);
        const qv::RoundRules read = qv::RoundRules::read(rules);
        const std::wstring line = L"Config value out of range: \"" + tamsic::util::toWide(c.key) + L"\"";
        EXPECT_EQ(log.count(line), c.refused ? 1u : 0u);
        if (!c.refused)
            continue;
        EXPECT_EQ(read.board.width, defaults.board.width);
        EXPECT_EQ(read.board.height, defaults.board.height);
        EXPECT_EQ(read.board.numElementsToCombo, defaults.board.numElementsToCombo);
        EXPECT_EQ(read.board.fallSpeed, defaults.board.fallSpeed);
        EXPECT_EQ(read.board.starElementDuration, defaults.board.starElementDuration);
        EXPECT_EQ(read.board.chainsEnabled, defaults.board.chainsEnabled);
        EXPECT_EQ(read.elementValue, defaults.elementValue);
    }
}
