#pragma once

#include "game/shared/BaseGameModeStats.h"
#include "game/shared/PlayerStatsUpdateRecord.h"

namespace qv {

// The statistics of the default rules: also gives and takes one player's record alone (when he enters
// the dead-puzzler challenge).
class DefaultGameModeStats : public BaseGameModeStats {
public:
    using BaseGameModeStats::BaseGameModeStats;

    // The host's: his record and score pair, made when he has none.
    PlayerStatsUpdateRecord playerUpdate(std::uint8_t id);
    // A client's: takes the round count, the rounds, his record and his score pair.
    void applyPlayerUpdate(const PlayerStatsUpdateRecord& update);

    bool hasPlayerRecord(std::uint8_t id) const { return records().count(id) != 0; }
};

} // namespace qv
