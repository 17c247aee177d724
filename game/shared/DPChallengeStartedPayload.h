#pragma once

#include "game/shared/DPCScoreRecord.h"
#include "game/shared/GameMessages.h"
#include "game/shared/GameNetBase.h"
#include "game/shared/PlayerStatsUpdateRecord.h"
#include "game/shared/RecordStream.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv {

// Game_DPChallengeStarted: the dead player's own statistics update, then every player's challenge
// score; reading refuses more scores than a match has players.
struct DPChallengeStartedPayload {
    static constexpr std::uint32_t ID = msg::Game_DPChallengeStarted;

    PlayerStatsUpdateRecord stats;
    std::vector<DPCScoreRecord> scores;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.record("stats", stats);
        stream.list("scores", scores, static_cast<std::size_t>(GameNetBase::MAX_PLAYERS));
        return stream.isValid();
    }
};

} // namespace qv
