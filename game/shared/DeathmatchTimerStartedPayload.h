#pragma once

#include "game/shared/GameMessages.h"
#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// Game_DeathmatchTimerStarted: whether the match timer runs and the seconds it shows. Reading refuses
// a time below zero.
struct DeathmatchTimerStartedPayload {
    static constexpr std::uint32_t ID = msg::Game_DeathmatchTimerStarted;

    bool running = false;
    // Seconds left while it runs; the match's length before it starts, 0 once time is up.
    float time = 0.0f;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("running", running);
        stream.field("time", time, atLeast(0.0f), "time below zero");
        return stream.isValid();
    }
};

} // namespace qv
