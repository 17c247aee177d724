/*
 * Checks how a missile's place on its curve follows from a clock, a travel time and a state block
 * that may change in flight. Each test launches with one state, advances by seconds, and in most
 * cases applies a changed state before reading the curve fraction again. What matters is which
 * changes keep the missile in place and which let it jump.
 */
#include "game/client/abilityvisuals/MissileFlight.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qv {
namespace {

// Sets just the travel time, scale and exponent; tests that need flags or a zap count set them on
// the returned block.
MissileStateBlock flightOver(float travelTime, float exponent = 1.0f)
{
    MissileStateBlock state;
    state.travelTime = travelTime;
    state.curveScale = 1.0f;
    state.curveExponent = exponent;
    return state;
}

TEST(MissileFlight, PositionFollowsTheClockThroughExponentRangeReversalAndPause)
{
    const struct {
        const char* name;
        float exponent;
        bool reversed;
        bool paused;
        float curveStart;
        float curveEnd;
        MissileFlight::WhilePaused whilePaused;
        // Time share raised to the exponent, then fitted to the curve range: the squared stretch
        // gives 0.2 + 0.25 * (0.6 - 0.2) = 0.3. Reversed flight counts from the far end, 1 - 0.25
        // = 0.75.
        float fraction; // after 5 of 10 seconds
    } cases[] = {
        {"linear", 1.0f, false, false, 0.0f, 1.0f, MissileFlight::WhilePaused::Stop, 0.5f},
        {"squared", 2.0f, false, false, 0.0f, 1.0f, MissileFlight::WhilePaused::Stop, 0.25f},
        {"curve stretch", 1.0f, false, false, 0.1f, 0.9f, MissileFlight::WhilePaused::Stop, 0.5f},
        {"squared stretch", 2.0f, false, false, 0.2f, 0.6f, MissileFlight::WhilePaused::Stop, 0.3f},
        {"reversed", 2.0f, true, false, 0.0f, 1.0f, MissileFlight::WhilePaused::Stop, 0.75f},
        {"paused", 1.0f, false, true, 0.0f, 1.0f, MissileFlight::WhilePaused::Stop, 0.0f},
        {"paused, running on", 1.0f, false, true, 0.0f, 1.0f, MissileFlight::WhilePaused::Run, 0.5f},
    };
    for (const auto& c : cases) {
        MissileStateBlock state = flightOver(10.0f, c.exponent);
        state.reversed = c.reversed ? 1 : 0;
        state.paused = c.paused ? 1 : 0;
        MissileFlight missile;
        missile.launch(state, c.curveStart, c.curveEnd);
        missile.advance(5.0f, c.whilePaused);
        EXPECT_NEAR(missile.getCurveFraction(), c.fraction, 1e-5f) << c.name;
    }
}

TEST(MissileFlight, ABoostRescalesTheClockSoTheMissileKeepsItsPlace)
{
    MissileFlight missile;
    missile.launch(flightOver(10.0f), 0.0f, 1.0f);
    missile.advance(4.0f);
    MissileStateBlock boosted = flightOver(6.0f);
    boosted.boosted = 1;
    missile.applyState(boosted);
    EXPECT_NEAR(missile.getCurveFraction(), 0.4f, 1e-5f);
    // Keeping 0.4 of a 6 second flight puts the clock at 2.4, so 3.6 more seconds reach the end.
    missile.advance(3.6f);
    EXPECT_NEAR(missile.getCurveFraction(), 1.0f, 1e-5f);
}

TEST(MissileFlight, AZapKeepsThePlaceAndStretchesTheRestOverTheNewTime)
{
    MissileFlight missile;
    missile.launch(flightOver(10.0f, 2.0f), 0.0f, 1.0f);
    missile.advance(5.0f);
    const float before = missile.getCurveFraction();
    MissileStateBlock zapped = flightOver(20.0f, 2.0f);
    zapped.zapCount = 1;
    missile.applyState(zapped);
    EXPECT_NEAR(missile.getCurveFraction(), before, 1e-5f);
    // Half the time had passed, so half of the new 20 seconds remains, and 10 seconds cover the
    // rest of the curve.
    missile.advance(10.0f);
    EXPECT_NEAR(missile.getCurveFraction(), 1.0f, 1e-5f);
}

// A zap arriving once the clock has reached the travel time leaves a segment of no length.
TEST(MissileFlight, AZapAtTheEndOfTheFlightStaysAtTheEnd)
{
    MissileFlight missile;
    missile.launch(flightOver(10.0f), 0.0f, 1.0f);
    missile.advance(10.0f);
    MissileStateBlock zapped = flightOver(12.0f);
    zapped.zapCount = 1;
    zapped.paused = 1;
    missile.applyState(zapped);
    // Dividing by the empty segment would give a value that is not finite.
    EXPECT_TRUE(std::isfinite(missile.getCurveFraction()));
    EXPECT_NEAR(missile.getCurveFraction(), 1.0f, 1e-5f);
}

TEST(MissileFlight, AReflectionFliesBackFromTheMirroredTime)
{
    MissileFlight missile;
    missile.launch(flightOver(10.0f), 0.0f, 1.0f);
    missile.advance(3.0f);
    MissileStateBlock back = flightOver(10.0f);
    back.reversed = 1;
    missile.applyState(back);
    EXPECT_FLOAT_EQ(missile.getElapsed(), 7.0f);
    EXPECT_NEAR(missile.getCurveFraction(), 0.3f, 1e-5f);
    // The clock is mirrored to 10 - 3 = 7, so three seconds already bring the missile home.
    // Advancing by seven also shows that the fraction is held at 0.
    missile.advance(7.0f);
    EXPECT_NEAR(missile.getCurveFraction(), 0.0f, 1e-5f);
}

TEST(MissileFlight, ATravelTimeChangeAloneMovesToTheNewFraction)
{
    MissileFlight missile;
    missile.launch(flightOver(10.0f), 0.0f, 1.0f);
    missile.advance(2.0f);
    // With neither a boost nor a zap the clock stays at 2 seconds, so the fraction jumps from 2 /
    // 10 to 2 / 4. Looking one second ahead gives 3 / 4.
    missile.applyState(flightOver(4.0f));
    EXPECT_NEAR(missile.getCurveFraction(), 0.5f, 1e-5f);
    EXPECT_NEAR(missile.progressAt(1.0f), 0.75f, 1e-5f);
}

} // namespace
} // namespace qv
