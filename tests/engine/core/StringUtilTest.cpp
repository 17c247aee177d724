/*
 * Checks conversions between text and values, above all what happens to input that does not fit.
 * Failed conversions are reported by a return value or an empty optional, not by an altered
 * result.
 */
#include "engine/core/StringUtil.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

using namespace tamsic::util;

TEST(StringUtilTest, NarrowBytesWidenAsLatin1)
{
    std::wstring wide;
    EXPECT_TRUE(tryLexicalCastWString("caf\xE9", wide));
    EXPECT_EQ(wide, L"caf\u00E9");
}

TEST(StringUtilTest, IntCastTakesOnlyAWholeNumberInRangeAndKeepsTheValueOtherwise)
{
    // Starts at 5 so that the stored -42 is visibly written, and both failures below must leave
    // that -42 in place.
    std::int32_t number = 5;
    EXPECT_TRUE(tryLexicalCastInt("-42", number));
    EXPECT_EQ(number, -42);
    EXPECT_FALSE(tryLexicalCastInt("4x", number));
    EXPECT_FALSE(tryLexicalCastInt("99999999999", number));
    EXPECT_EQ(number, -42);
}

TEST(StringUtilTest, TheLowestIntIsWrittenInFull)
{
    // Negating this value overflows an int, so a conversion cannot simply flip the sign and print
    // the digits.
    EXPECT_EQ(intToWString(-2147483647 - 1), L"-2147483648");
}

TEST(StringUtilTest, BoolParametersReadOneOrZeroElseTheDefaultAndLeaveTheMapAsItWas)
{
    // A const map rules out operator[], which would insert the missing key.
    const std::map<std::string, std::string> parameters{{"on", "1"}, {"off", "0"}, {"word", "true"}};
    EXPECT_TRUE(getBoolParameter(parameters, "on", false));
    EXPECT_FALSE(getBoolParameter(parameters, "off", true));
    EXPECT_TRUE(getBoolParameter(parameters, "missing", true));
    EXPECT_TRUE(getBoolParameter(parameters, "word", true));
    EXPECT_EQ(parameters.size(), 3u);
}

TEST(StringUtilTest, AFiniteFloatIsTheWholeTextAsOneFiniteNumber)
{
    // The whole text has to be used up, so leading or trailing blanks fail. 1e39 is a valid number
    // but exceeds the largest float, about 3.4e38.
    const std::pair<const char*, std::optional<float>> cases[] = {
        {"0.25", 0.25f}, {"-2", -2.0f}, {"1e38", 1e38f}, {"", std::nullopt}, {" 1", std::nullopt},
        {"1 ", std::nullopt}, {"1,5", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt},
        {"1e39", std::nullopt}, {"loud", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(readFiniteFloat(text), expected) << '"' << text << '"';
}
