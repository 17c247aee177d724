#pragma once

#include "game/shared/GameMessages.h"
#include "game/shared/GameNetBase.h"
#include "game/shared/GameSettingsRecord.h"
#include "game/shared/PlayerFields.h"
#include "game/shared/RecordStream.h"

#include <cstdint>
#include <vector>

namespace qv {

// Game_PlayerJoinAccepted: the game's settings, the player limit and every player's record, the
// joiner's last. Reading refuses a limit outside 1 to GameNetBase::MAX_PLAYERS, and no records or
// more than the limit.
struct PlayerJoinAcceptedPayload {
    static constexpr std::uint32_t ID = msg::Game_PlayerJoinAccepted;

    GameSettingsRecord settings;
    std::int32_t limit = 0;
    std::vector<PlayerFields> players;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.record("settings", settings);
        stream.field("limit", limit, within(1, GameNetBase::MAX_PLAYERS), "player limit ", limit, " out of range");
        stream.list("players", players, static_cast<std::size_t>(limit),
            [](const std::vector<PlayerFields>& list) { return !list.empty(); }, "no player records");
        return stream.isValid();
    }
};

} // namespace qv
