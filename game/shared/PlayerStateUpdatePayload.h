/*
 * Carries one player's flags as an unsigned byte and a signed 32-bit integer, in that order;
 * neither has a bound, so reading takes any value.
 */
#pragma once

#include "game/shared/GameMessages.h"
#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// Game_PlayerStateUpdate: a player's state flags.
struct PlayerStateUpdatePayload {
    static constexpr std::uint32_t ID = msg::Game_PlayerStateUpdate;

    std::uint8_t id = 0;
    std::int32_t flags = 0;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("id", id);
        stream.field("flags", flags);
        return stream.isValid();
    }
};

} // namespace qv
