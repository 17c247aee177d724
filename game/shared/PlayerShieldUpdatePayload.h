#pragma once

#include "game/shared/GameMessages.h"
#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// Game_PlayerShieldUpdate: a player's shield and its most. Reading refuses a most below 0.
struct PlayerShieldUpdatePayload {
    static constexpr std::uint32_t ID = msg::Game_PlayerShieldUpdate;

    std::uint8_t id = 0;
    std::int32_t maxShield = 0;
    std::int32_t shield = 0;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("id", id);
        stream.field("maxShield", maxShield, atLeast(0), "maximum shield ", maxShield, " out of range");
        stream.field("shield", shield);
        return stream.isValid();
    }
};

} // namespace qv
