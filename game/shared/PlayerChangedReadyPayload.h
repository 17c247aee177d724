/*
 * Carries a player's id and ready flag; one serialize serves every stream type, so the order of
 * its calls fixes the order of the fields.
 */
#pragma once

#include "game/shared/GameMessages.h"
#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// Game_PlayerChangedReady: a player's readiness changed.
struct PlayerChangedReadyPayload {
    static constexpr std::uint32_t ID = msg::Game_PlayerChangedReady;

    std::uint8_t id = 0;
    bool ready = false;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("id", id);
        stream.field("ready", ready);
        return stream.isValid();
    }
};

} // namespace qv
