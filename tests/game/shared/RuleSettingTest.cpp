/*
 * Checks how readRuleSetting guards a number read from a ConfigFile. Each table row stores one
 * value under a key, reads it back under a SettingRange, and expects either that value with no
 * warning or the default with one warning naming the key. Floats and integers go through the same
 * steps, and a last test covers a key that was never set. Every row gets its own ConfigFile and
 * LogCapture, so one row's warning cannot count for another.
 */
#include "game/shared/RuleSetting.h"

#include "engine/core/ConfigFile.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <limits>

using qv::SettingRange;

namespace {

constexpr float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();
constexpr float INFINITE = std::numeric_limits<float>::infinity();

// Each range against the values at its edge: a refused value gives the default and one out-of-range
// Warning that names the key; a used one is given back as it stands, without a line.
TEST(RuleSettingTest, AFloatOutsideItsRangeOrNotFiniteGivesTheDefaultWithAWarning)
{
    struct Case {
        SettingRange range;
        float value;
        bool used;
    };
    const Case cases[] = {
        {SettingRange::Finite, -3.5f, true},
        {SettingRange::Finite, NOT_A_NUMBER, false},
        {SettingRange::Finite, INFINITE, false},
        {SettingRange::NotNegative, 0.0f, true},
        {SettingRange::NotNegative, -0.25f, false},
        {SettingRange::NotNegative, -INFINITE, false},
        {SettingRange::Positive, 0.5f, true},
        {SettingRange::Positive, 0.0f, false},
        {SettingRange::Positive, INFINITE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "range " << static_cast<int>(c.range) << ", value " << c.value);
        tamsic::util::ConfigFile rules;
        rules.setValue("SomeRule", c.value);
        testsupport::LogCapture log(tamsic::util::LogLevel::Warning);
        // The default 7.0f equals none of the table's values, so the result alone tells whether
        // the value or the default came back.
        const float read = qv::readRuleSetting(rules, "SomeRule", 7.0f, c.range);
        if (c.used) {
            // NaN compares unequal even to itself, so this check works only because the NaN row is
            // one of the refused ones.
            EXPECT_EQ(read, c.value);
            EXPECT_TRUE(log.empty());
        } else {
            EXPECT_EQ(read, 7.0f);
            EXPECT_EQ(log.count(tamsic::util::LogLevel::Warning, L"Config value out of range: \"SomeRule\""), 1u);
        }
    }
}

TEST(RuleSettingTest, AnIntegerOutsideItsRangeGivesTheDefaultWithAWarning)
{
    struct Case {
        SettingRange range;
        int value;
        bool used;
    };
    const Case cases[] = {
        {SettingRange::Finite, -40, true},
        {SettingRange::NotNegative, 0, true},
        {SettingRange::NotNegative, -1, false},
        {SettingRange::Positive, 1, true},
        {SettingRange::Positive, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "range " << static_cast<int>(c.range) << ", value " << c.value);
        tamsic::util::ConfigFile rules;
        rules.setValue("SomeBonus", c.value);
        testsupport::LogCapture log(tamsic::util::LogLevel::Warning);
        const std::int32_t read = qv::readRuleSetting(rules, "SomeBonus", std::int32_t{150}, c.range);
        // No row holds 150, so -1 under NotNegative must come back as 150, while 0 there must come
        // back as 0.
        EXPECT_EQ(read, c.used ? c.value : 150);
        EXPECT_EQ(log.count(tamsic::util::LogLevel::Warning, L"Config value out of range: \"SomeBonus\""), c.used ? 0u : 1u);
    }
}

TEST(RuleSettingTest, AMissingRuleGivesTheDefaultWithoutARangeWarning)
{
    tamsic::util::ConfigFile rules;
    rules.setQuiet(true);
    testsupport::LogCapture log(tamsic::util::LogLevel::Warning);
    // Both defaults lie inside Positive, and an absent key must not be reported as a value out of
    // range.
    EXPECT_EQ(qv::readRuleSetting(rules, "Absent", 0.5f, SettingRange::Positive), 0.5f);
    EXPECT_EQ(qv::readRuleSetting(rules, "Absent", std::int32_t{3}, SettingRange::Positive), 3);
    EXPECT_TRUE(log.empty());
}

} // namespace
