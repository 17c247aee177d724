#pragma once

#include "game/shared/GameMessages.h"
#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// Game_PostGameUpdate: the post game's clock, once a whole second.
struct PostGameUpdatePayload {
    static constexpr std::uint32_t ID = msg::Game_PostGameUpdate;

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
