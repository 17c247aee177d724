#pragma once

#include "engine/app/Application.h"

#include <cstdint>

namespace qvdriver {

// Game time that runs a whole factor faster than the wall clock, with the wait that goes with it: the
// game's wait for its next step sleeps the wall time those game milliseconds take (at least one
// millisecond), so a run that is ahead gives its processor up as the game does.
struct SpeedClock {
    tamsic::app::Application::Clock clock;
    tamsic::app::Application::Sleep sleep;
};

// The wall clock's reading and its wait are given for tests.
SpeedClock makeSpeedClock(std::uint32_t factor, tamsic::app::Application::Clock wall, tamsic::app::Application::Sleep wallSleep);
SpeedClock makeSpeedClock(std::uint32_t factor);

} // namespace qvdriver
