/*
 * Runs a timer and reports whole-second crossings and its end.
 */
#include "game/host/match/PostGameClock.h"

#include <cmath>

namespace qv {

void PostGameClock::start(float seconds)
{
    m_timer.reset(seconds);
    m_timer.start();
}

PostGameClock::Step PostGameClock::update(float dt)
{
    Step step;
    if (!m_timer.isRunning())
        return step;
    const float before = std::ceil(m_timer.getElapsed());
    m_timer.update(dt);
    // Elapsed time going from 0.9 to 1.1 rounds up to 1, then 2, so a second is reported.
    step.secondPassed = std::ceil(m_timer.getElapsed()) != before;
    if (m_timer.isFinished()) {
        m_timer.stop();
        step.ended = true;
    }
    return step;
}

} // namespace qv
