/*
 * Counts down to a round by turning the timer's elapsed time into a whole number and acting when
 * that number changes. Both hooks are called from update without a check, so they must be set
 * before the countdown runs.
 */
#include "game/client/modes/RoundCountdown.h"

#include "engine/core/MathUtil.h"
#include "engine/gui/GUI.h"

#include <cmath>

namespace qv {

namespace {

// The number the countdown shows after that much of it has run: 5 at the start, 4 after one second,
// down to 0 at its end.
std::int32_t countdownNumber(float elapsed)
{
    // The floor matters in the first second: at 0.5 s it takes -0.5 to -1 and gives 5, where
    // truncation alone would give 0 and so 4.
    return 4 - tamsic::util::truncateToInt32(std::floor(elapsed - 1.0f));
}

} // namespace

RoundCountdown::RoundCountdown(std::shared_ptr<tamsic::gui::GUI> movie, Hooks hooks)
    : m_movie(std::move(movie)), m_hooks(std::move(hooks))
{
    if (!m_movie)
        return;
    m_movie->setSize(1.0f, 1.0f);
    m_movie->show();
}

void RoundCountdown::start(GameModeType type, Game game)
{
    m_timer.start();
    if (m_movie) {
        m_movie->invokeMethod("SetGameMode", "%d, %d", static_cast<std::int32_t>(type),
                              std::int32_t{game == Game::SinglePlayer ? 1 : 0});
        m_movie->invokeMethod("SetCountDownTime", "%d", 4);
    }
}

void RoundCountdown::update(float dt)
{
    if (!m_timer.isRunning())
        return;
    const std::int32_t before = countdownNumber(m_timer.getElapsed());
    m_timer.update(dt);
    const std::int32_t after = countdownNumber(m_timer.getElapsed());
    if (before != after) {
        if (after == 4)
            m_hooks.fillBoard();
        if (m_movie)
            m_movie->invokeMethod("SetCountDownTime", "%d", after);
    }
    if (m_timer.isFinished()) {
        // Stopped before the hook runs, so a countdown started from inside the hook would not be
        // stopped again here.
        m_timer.stop();
        m_hooks.finished();
    }
}

void RoundCountdown::setFrozen(bool frozen) const
{
    if (m_movie)
        m_movie->setFrozen(frozen);
}

} // namespace qv
