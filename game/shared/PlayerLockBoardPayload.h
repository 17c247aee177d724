#pragma once

#include "game/shared/GameMessages.h"
#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// Game_PlayerLockBoard: the receiving player's board is locked; the bit is set when the lock
// has an axis.
struct PlayerLockBoardPayload {
    static constexpr std::uint32_t ID = msg::Game_PlayerLockBoard;

    bool axis = false;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("axis", axis);
        return stream.isValid();
    }
};

} // namespace qv
