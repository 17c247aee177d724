#pragma once

#include "game/shared/GameMessages.h"
#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// Game_PlayerFoeUpdate: a player was added to or removed from the receiving player's foes, or his
// contenders when the first bit is clear.
struct PlayerFoeUpdatePayload {
    static constexpr std::uint32_t ID = msg::Game_PlayerFoeUpdate;

    bool foes = false;
    bool added = false;
    std::uint8_t id = 0;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("foes", foes);
        stream.field("added", added);
        stream.field("id", id);
        return stream.isValid();
    }
};

} // namespace qv
