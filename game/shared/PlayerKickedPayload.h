/*
 * Carries just the id of the player concerned; serialize hands that one field to the stream and
 * returns the stream's validity.
 */
#pragma once

#include "game/shared/GameMessages.h"
#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// Game_PlayerKicked: a player was kicked.
struct PlayerKickedPayload {
    static constexpr std::uint32_t ID = msg::Game_PlayerKicked;

    std::uint8_t id = 0;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("id", id);
        return stream.isValid();
    }
};

} // namespace qv
