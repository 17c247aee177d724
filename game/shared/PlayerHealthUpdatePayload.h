/*
 * Streams a player's id and then the health, in the same order for every stream type, and returns
 * whether the stream is still valid.
 */
#pragma once

#include "game/shared/GameMessages.h"
#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// Game_PlayerHealthUpdate: a player's health.
struct PlayerHealthUpdatePayload {
    static constexpr std::uint32_t ID = msg::Game_PlayerHealthUpdate;

    std::uint8_t id = 0;
    std::int32_t health = 0;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("id", id);
        stream.field("health", health);
        return stream.isValid();
    }
};

} // namespace qv
