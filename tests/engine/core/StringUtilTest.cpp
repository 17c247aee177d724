#include "engine/core/StringUtil.h"

#include <gtest/gtest.h>

using namespace tamsic::util;

TEST(StringUtilTest, NarrowBytesWidenAsLatin1)
{
    std::wstring wide;
    EXPECT_TRUE(tryLexicalCastWString("caf\xE9", wide));
    EXPECT_EQ(wide, L"caf\u00E9");
}

TEST(StringUtilTest, IntCastTakesOnlyAWholeNumberInRangeAndKeepsTheValueOtherwise)
{
    std::int32_t number = 5;
    EXPECT_TRUE(tryLexicalCastInt("-42", number));
    EXPECT_EQ(number, -42);
    EXPECT_FALSE(tryLexicalCastInt("4x", number));
    EXPECT_FALSE(tryLexicalCastInt("99999999999", number));
    EXPECT_EQ(number, -42);
}

TEST(StringUtilTest, TheLowestIntIsWrittenInFull)
{
    EXPECT_EQ(intToWString(-2147483647 - 1), L"-2147483648");
}

TEST(StringUtilTest, BoolParametersReadOneOrZeroElseTheDefaultAndLeaveTheMapAsItWas)
{
    const std::map<std::string, std::string> parameters{{"on", "1"}, {"off", "0"}, {"word", "true"}};
    EXPECT_TRUE(getBoolParameter(parameters, "on", false));
    EXPECT_FALSE(getBoolParameter(parameters, "off", true));
    EXPECT_TRUE(getBoolParameter(parameters, "missing", true));
    EXPECT_TRUE(getBoolParameter(parameters, "word", true));
    EXPECT_EQ(parameters.size(), 3u);
}
