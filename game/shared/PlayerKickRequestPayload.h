#pragma once

#include "game/shared/GameMessages.h"
#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// Game_PlayerKickRequest: the host player asks to kick a player.
struct PlayerKickRequestPayload {
    static constexpr std::uint32_t ID = msg::Game_PlayerKickRequest;

    std::uint8_t id = 0;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("id", id);
        return stream.isValid();
    }
};

} // namespace qv
