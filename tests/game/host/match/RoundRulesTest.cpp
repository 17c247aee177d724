#include "game/host/match/RoundRules.h"

#include "engine/core/ConfigFile.h"
#include "support/ConfigWarnings.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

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

} // namespace
