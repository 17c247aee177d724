/*
 * Defines the message body that pairs a player's id with a kill count, with one serialize() for
 * each stream type that satisfies RecordStream.
 */
#pragma once

#include "game/shared/GameMessages.h"
#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// Game_DeathmatchPlayerKill: a player's kills in the round.
struct DeathmatchPlayerKillPayload {
    static constexpr std::uint32_t ID = msg::Game_DeathmatchPlayerKill;

    std::uint8_t id = 0;
    std::int32_t kills = 0;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("id", id);
        stream.field("kills", kills);
        return stream.isValid();
    }
};

} // namespace qv
