#pragma once

#include "engine/core/Timer.h"

#include <cstdint>
#include <map>
#include <vector>

namespace qv {

// One timer per player, advanced together, each ending on its own: the round countdowns, the round
// records' waits, the start shields' delays. A player's new timer replaces the one he had.
class PlayerTimers {
public:
    void start(std::uint8_t id, float seconds);
    // Advances every timer; the ids of those that ended, which are gone, lowest first. The caller acts
    // on them after the step, so what it does to the timers never meets a step half done.
    std::vector<std::uint8_t> update(float dt);
    void clear() { m_timers.clear(); }
    bool empty() const { return m_timers.empty(); }

private:
    std::map<std::uint8_t, tamsic::util::Timer> m_timers;
};

} // namespace qv
