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

// Game_DPChallengeStarted: the dead player's own statistics update, in the mode's form, then every
// player's challenge score; reading refuses more scores than a match has players.
template <RoundStatsForm FORM>
struct ChallengeStartedPayload {
    static constexpr std::uint32_t ID = msg::Game_DPChallengeStarted;

    PlayerStatsUpdateRecord<FORM> stats;
    std::vector<DPCScoreRecord> scores;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.record("stats", stats);
        stream.list("scores", scores, static_cast<std::size_t>(GameNetBase::MAX_PLAYERS));
        return stream.isValid();
    }
};

using DPChallengeStartedPayload = ChallengeStartedPayload<RoundStatsForm::Default>;
using DeathmatchDPChallengeStartedPayload = ChallengeStartedPayload<RoundStatsForm::Deathmatch>;

} // namespace qv
