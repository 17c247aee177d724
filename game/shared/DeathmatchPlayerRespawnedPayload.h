#pragma once

#include "game/shared/GameMessages.h"
#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// Game_DeathmatchPlayerRespawned: a player is back in the round.
struct DeathmatchPlayerRespawnedPayload {
    static constexpr std::uint32_t ID = msg::Game_DeathmatchPlayerRespawned;

    std::uint8_t id = 0;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("id", id);
        return stream.isValid();
    }
};

} // namespace qv
