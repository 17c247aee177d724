/*
 * Turns a wall clock and its sleep into a pair that runs a whole factor faster, counting from 0 at
 * the moment it is made.
 */
#include "SpeedClock.h"

#include "platform/os/Clock.h"

#include <algorithm>
#include <utility>

namespace qvdriver {

SpeedClock makeSpeedClock(std::uint32_t factor, tamsic::app::Application::Clock wall, tamsic::app::Application::Sleep wallSleep)
{
    factor = std::max(factor, 1u);
    const std::uint32_t start = wall();
    SpeedClock speed;
    speed.clock = [wall, start, factor] { return (wall() - start) * factor; };
    speed.sleep = [wallSleep = std::move(wallSleep), factor](std::uint32_t milliseconds) {
        // Rounds up: 5 game ms at factor 4 sleep (5 + 3) / 4 = 2.
        wallSleep((milliseconds + factor - 1) / factor);
    };
    return speed;
}

SpeedClock makeSpeedClock(std::uint32_t factor)
{
    return makeSpeedClock(factor, platform::os::clockMilliseconds, platform::os::sleepMilliseconds);
}

} // namespace qvdriver
