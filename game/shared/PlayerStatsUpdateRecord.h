#pragma once

#include "game/shared/GameRoundEndedPayload.h"
#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// One player's part of the round statistics, sent to him alone: the round count, the rounds, then his
// part as the round's end carries it (his id, his record, in a deathmatch his figures, and his score
// pair).
template <RoundStatsForm FORM>
struct PlayerStatsUpdateRecord {
    static constexpr const char* NAME = "statsUpdate";

    std::int32_t roundCount = 0;
    std::int32_t rounds = 0;
    RoundPlayerStatsRecord<FORM> player;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("roundCount", roundCount);
        stream.field("rounds", rounds);
        stream.record("player", player);
        return stream.isValid();
    }
};

} // namespace qv
