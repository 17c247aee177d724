#pragma once

#include "game/shared/BaseGameModeStats.h"
#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// One player's part of the round statistics, sent to him alone: the round count, the rounds, his id,
// his record and his score pair, as the statistics block holds them.
struct PlayerStatsUpdateRecord {
    static constexpr const char* NAME = "statsUpdate";

    std::int32_t roundCount = 0;
    std::int32_t rounds = 0;
    std::uint8_t id = 0;
    PlayerRecord record;
    ScorePair score;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("roundCount", roundCount);
        stream.field("rounds", rounds);
        stream.field("id", id);
        record.serialize(stream);
        score.serialize(stream);
        return stream.isValid();
    }
};

} // namespace qv
