#pragma once

#include "game/shared/GameMessages.h"
#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// Game_PlayerUnlockBoard: the receiving player's board is free again; it holds nothing else.
struct PlayerUnlockBoardPayload {
    static constexpr std::uint32_t ID = msg::Game_PlayerUnlockBoard;

    template <RecordStream Stream>
    bool serialize(const Stream& stream) const
    {
        return stream.isValid();
    }
};

} // namespace qv
