/*
 * Carries a player's id and four resource amounts, each as a named field instead of an array
 * indexed by kind. The order of the calls in serialize is the order in the stream, so writer and
 * reader must share it.
 */
#pragma once

#include "game/shared/GameMessages.h"
#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// Game_PlayerResourceUpdate: a player's four resource amounts.
struct PlayerResourceUpdatePayload {
    static constexpr std::uint32_t ID = msg::Game_PlayerResourceUpdate;

    std::uint8_t id = 0;
    std::int32_t attack = 0;
    std::int32_t boost = 0;
    std::int32_t defense = 0;
    std::int32_t disrupt = 0;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("id", id);
        stream.field("attack", attack);
        stream.field("boost", boost);
        stream.field("defense", defense);
        stream.field("disrupt", disrupt);
        return stream.isValid();
    }
};

} // namespace qv
