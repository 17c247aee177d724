#pragma once

#include "game/shared/GameMessages.h"
#include "game/shared/GameNetBase.h"
#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// Game_MaxNumPlayersChanged: the player limit changed. Reading refuses a limit outside 1 to GameNetBase::MAX_PLAYERS.
struct MaxNumPlayersChangedPayload {
    static constexpr std::uint32_t ID = msg::Game_MaxNumPlayersChanged;

    std::int32_t limit = 0;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("limit", limit, within(1, GameNetBase::MAX_PLAYERS), "limit ", limit, " out of range");
        return stream.isValid();
    }
};

} // namespace qv
