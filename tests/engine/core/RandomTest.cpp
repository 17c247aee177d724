/*
 * Pins the random helpers to known sequences, so that a change in how draws are scaled or consumed
 * shows up at once. The generator behind them is shared state, so each test seeds it first and the
 * order of calls within a test matters.
 */
#include "engine/core/Random.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tamsic::util;

// MT19937's default seed gives 3499211612, 581869302, 3890346734, 3586334585, 545404204 first.
TEST(RandomTest, SixValuesUseTheHighBitsOfEachDraw)
{
    seedRandom(5489);
    std::vector<std::int32_t> values;
    for (int i = 0; i < 5; ++i)
        values.push_back(randomInt(0, 6));
    EXPECT_EQ(values, (std::vector<std::int32_t>{0, 0, 3, 3, 4}));
}

TEST(RandomTest, UnitDrawIsTheOutputScaledByTwoToTheMinus32)
{
    seedRandom(5489);
    EXPECT_FLOAT_EQ(randomFloat(0.0f, 1.0f), 0.8147236704826355f);
    // Swapped bounds are sorted before scaling: the second draw, about 0.135, gives 0.271 and not
    // 2 - 0.271.
    EXPECT_FLOAT_EQ(randomFloat(2.0f, 0.0f), 2.0f * 0.1354770064353943f);
    EXPECT_FLOAT_EQ(randomSigned(), 0.9057919383049011f * 2.0f - 1.0f);
}

TEST(RandomTest, EqualBoundsDrawNothingAndSwappedBoundsWork)
{
    seedRandom(5489);
    EXPECT_EQ(randomInt(3, 3), 3);
    EXPECT_EQ(randomFloat(1.0f, 1.0f), 1.0f);
    EXPECT_EQ(randomInt(0, 6), 0); // still the first draw of the sequence
    for (int i = 0; i < 200; ++i) {
        // Sorted to 2..5 with the upper bound left out, so the possible values are 2, 3 and 4.
        const std::int32_t v = randomInt(5, 2);
        EXPECT_GE(v, 2);
        EXPECT_LE(v, 4);
        const float f = randomFloat(2.0f, -2.0f);
        EXPECT_GE(f, -2.0f);
        EXPECT_LT(f, 2.0f);
    }
}

TEST(RandomTest, WideRangesStayInBounds)
{
    seedRandom(7);
    for (int i = 0; i < 100; ++i) {
        // The span of 4000000000 does not fit a signed 32-bit int, so it must be computed in a
        // wider or unsigned type.
        const std::int32_t v = randomInt(-2000000000, 2000000000);
        EXPECT_GE(v, -2000000000);
        EXPECT_LT(v, 2000000000);
    }
}

TEST(RandomTest, CRandomIsTheClassicFifteenBitSequence)
{
    seedCRandom(1);
    EXPECT_EQ(cRandom(), 41);
    EXPECT_EQ(cRandom(), 18467);
    EXPECT_EQ(cRandom(), 6334);
}
