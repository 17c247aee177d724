#pragma once

#include "game/shared/GameMessages.h"
#include "game/shared/PlayerFields.h"
#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// Game_PlayerJoined: a player's record, to everyone; the player himself already has it.
struct PlayerJoinedPayload {
    static constexpr std::uint32_t ID = msg::Game_PlayerJoined;

    PlayerFields player;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.record("player", player);
        return stream.isValid();
    }
};

} // namespace qv
