/*
 * Advances the per-player timers and hands back the ids of those that finished.
 */
#include "game/host/match/PlayerTimers.h"

namespace qv {

void PlayerTimers::start(std::uint8_t id, float seconds)
{
    tamsic::util::Timer timer(seconds);
    timer.start();
    m_timers[id] = timer;
}

std::vector<std::uint8_t> PlayerTimers::update(float dt)
{
    std::vector<std::uint8_t> ended;
    for (auto it = m_timers.begin(); it != m_timers.end();) {
        it->second.update(dt);
        if (!it->second.isFinished()) {
            ++it;
            continue;
        }
        ended.push_back(it->first);
        // Erasing returns the next entry, so the iterator is not advanced again here.
        it = m_timers.erase(it);
    }
    return ended;
}

} // namespace qv
