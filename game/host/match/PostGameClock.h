#pragma once

#include "engine/core/Timer.h"

namespace qv {

// The wait after a game's last round record before the next round or the restart, counted in whole
// seconds for the clients.
class PostGameClock {
public:
    struct Step {
        // Another whole second has passed: the clients are told what remains.
        bool secondPassed = false;
        // The wait is over; the clock has stopped.
        bool ended = false;
    };

    void start(float seconds);
    Step update(float dt);
    bool isRunning() const { return m_timer.isRunning(); }
    // Zero while the clock does not run.
    float getRemaining() const { return m_timer.isRunning() ? m_timer.getRemaining() : 0.0f; }

private:
    tamsic::util::Timer m_timer;
};

} // namespace qv
