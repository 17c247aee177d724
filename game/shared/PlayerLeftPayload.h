#pragma once

#include "game/shared/GameMessages.h"
#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// Game_PlayerLeft: a player left, or his connection was lost.
struct PlayerLeftPayload {
    static constexpr std::uint32_t ID = msg::Game_PlayerLeft;

    std::uint8_t id = 0;
    bool connectionLost = false;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("id", id);
        stream.field("connectionLost", connectionLost);
        return stream.isValid();
    }
};

} // namespace qv
