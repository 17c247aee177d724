#pragma once

#include "game/shared/BaseGameModeStats.h"
#include "game/shared/PlayerStatsUpdateRecord.h"

#include <set>

namespace qv {

// The statistics of the default rules: also knows which ids it holds a record for, and gives and takes
// one player's record alone (when he enters the dead-puzzler challenge).
class DefaultGameModeStats : public BaseGameModeStats {
public:
    using BaseGameModeStats::BaseGameModeStats;

    void addPlayer(const Player& player) override;
    void removePlayer(const Player& player) override;

    // The host's: his record and score pair, made when he has none.
    PlayerStatsUpdateRecord playerUpdate(std::uint8_t id);
    // A client's: takes the round count, the rounds, his record and his score pair.
    void applyPlayerUpdate(const PlayerStatsUpdateRecord& update);

    bool hasPlayerRecord(std::uint8_t id) const { return m_knownIds.count(id) != 0; }

protected:
    void serializePlayerRecord(std::uint8_t id, BlockStream stream) override;

private:
    std::set<std::uint8_t> m_knownIds;
};

} // namespace qv
