#pragma once

#include "game/shared/GameMessages.h"
#include "game/shared/GameModeType.h"
#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// Game_SpectateStateUpdate: what a player who is not playing sees, and the values its quick menu
// shows. Reading refuses a mode byte that names no mode, a state outside PLAYING to MAX_STATE and a
// time below zero.
struct SpectateStateUpdatePayload {
    static constexpr std::uint32_t ID = msg::Game_SpectateStateUpdate;
    // The player plays: nothing to show.
    static constexpr std::int32_t PLAYING = -1;
    static constexpr std::int32_t MAX_STATE = 12;

    std::uint8_t gameModeType = 0;
    std::int32_t modifiers = 0;
    // Seconds of the mode's clock.
    float time = 0.0f;
    std::uint8_t limit = 0;
    std::int8_t state = static_cast<std::int8_t>(PLAYING);

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("gameModeType", gameModeType, atMost(toWire(GameModeType::Tutorial)),
            "game mode ", gameModeType, " out of range");
        stream.field("modifiers", modifiers);
        stream.field("time", time, atLeast(0.0f), "time below zero");
        stream.field("limit", limit);
        stream.field("state", state, within(PLAYING, MAX_STATE), "state ", state, " out of range");
        return stream.isValid();
    }
};

} // namespace qv
