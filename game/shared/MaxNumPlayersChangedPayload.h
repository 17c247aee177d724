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
        stream.field("limit", limit);
        return stream.require(limit >= 1 && limit <= GameNetBase::MAX_PLAYERS, "limit ", limit, " out of range");
    }
};

} // namespace qv
