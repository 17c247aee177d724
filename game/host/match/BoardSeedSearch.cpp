#include "game/host/match/BoardSeedSearch.h"

#include "engine/core/Random.h"
#include "game/board/Board.h"
#include "game/board/BoardSettings.h"

#include <chrono>
#include <optional>

namespace qv {

namespace {

std::uint32_t steadyMilliseconds()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

std::uint32_t boardSeedClock()
{
    const std::optional<std::uint32_t> fixed = tamsic::util::fixedClockSeed();
    return fixed ? *fixed : steadyMilliseconds();
}

} // namespace

BoardSeedSearch::BoardSeedSearch() : m_clock(boardSeedClock) {}

std::uint32_t BoardSeedSearch::draw(const BoardSettings& board) const
{
    BoardSettings settings = board;
    settings.moveStepTime = 0.0f;
    settings.isServer = true;
    Board scratch(settings);
    // Each refused seed is followed by the next number up while the clock stands still, so a stopped
    // clock never brings the search back to a seed it already refused.
    std::uint32_t reading = m_clock();
    std::uint32_t seed = reading;
    for (;;) {
        scratch.setSeed(seed);
        scratch.fillImmediately();
        if (!scratch.hasCombo()) {
            scratch.fill(0.0f);
            if (!scratch.hasCombo())
                return seed;
        }
        const std::uint32_t next = m_clock();
        seed = next != reading ? next : seed + 1;
        reading = next;
    }
}

} // namespace qv
