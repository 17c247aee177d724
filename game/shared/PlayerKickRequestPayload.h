#pragma once

#include "game/shared/GameMessages.h"
#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// Game_PlayerKickRequest: the host player asks to kick a player.
struct PlayerKickRequestPayload {
    static constexpr std::uint32_t ID = msg::Game_PlayerKickRequest;

    std::uint8_t id = 0;

    bool serialize(RecordStream& stream)
    {
        stream.field("id", id);
        return stream.isValid();
    }
};

} // namespace qv
