#pragma once

#include "game/shared/GameMessages.h"
#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// Game_PostGameStarted: the player's round record is over and the post game shows.
struct PostGameStartedPayload {
    static constexpr std::uint32_t ID = msg::Game_PostGameStarted;

    // Seconds left of the post game.
    float remaining = 0.0f;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("remaining", remaining);
        return stream.isValid();
    }
};

} // namespace qv
