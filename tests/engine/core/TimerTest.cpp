/*
 * Checks the states of Timer: stopped, running, paused and finished. Time moves only through
 * update, so the tests pass exact steps and need no real clock. An elapsed time of -1 marks a
 * stopped timer.
 */
#include "engine/core/Timer.h"

#include <gtest/gtest.h>

using tamsic::util::Timer;

TEST(TimerTest, StoppedTimerNeitherRunsNorFinishesNorMoves)
{
    Timer timer(2.0f);
    EXPECT_FALSE(timer.isRunning());
    EXPECT_FALSE(timer.isFinished());
    // The stopped mark is divided like any elapsed time: -1 / 2 = -0.5.
    EXPECT_FLOAT_EQ(timer.getProgress(), -0.5f);
    timer.update(1.0f);
    EXPECT_EQ(timer.getElapsed(), -1.0f);
}

TEST(TimerTest, ClampsAtTheDurationAndStaysFinished)
{
    Timer timer(1.0f);
    timer.start();
    timer.update(0.6f);
    EXPECT_FLOAT_EQ(timer.getElapsed(), 0.6f);
    // 0.6 + 0.6 would be 1.2, which is cut to the duration of 1. A finished timer still counts as
    // running until it is stopped.
    timer.update(0.6f);
    EXPECT_EQ(timer.getElapsed(), 1.0f);
    EXPECT_TRUE(timer.isFinished());
    EXPECT_TRUE(timer.isRunning());
    timer.update(5.0f);
    EXPECT_EQ(timer.getElapsed(), 1.0f);

    timer.start();
    EXPECT_EQ(timer.getElapsed(), 0.0f);
    timer.stop();
    timer.update(0.1f);
    EXPECT_EQ(timer.getElapsed(), -1.0f);
}

TEST(TimerTest, ZeroDurationFinishesAtStart)
{
    Timer timer(0.0f);
    timer.start();
    // Elapsed starts at 0, which already equals the duration, so no update is needed.
    EXPECT_TRUE(timer.isFinished());
    timer.update(0.5f);
    EXPECT_EQ(timer.getElapsed(), 0.0f);
}

TEST(TimerTest, PauseKeepsElapsedAndResumeContinues)
{
    Timer timer(1.0f);
    timer.start();
    timer.update(0.25f);
    timer.pause();
    // Ignored while paused; only the steps before and after count, 0.25 + 0.25.
    timer.update(0.25f);
    EXPECT_FLOAT_EQ(timer.getElapsed(), 0.25f);
    timer.resume();
    timer.update(0.25f);
    EXPECT_FLOAT_EQ(timer.getElapsed(), 0.5f);
    EXPECT_FLOAT_EQ(timer.getRemaining(), 0.5f);
}
