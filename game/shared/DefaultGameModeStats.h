#pragma once

#include "game/shared/BaseGameModeStats.h"

#include <set>

namespace qv {

// The statistics of the default rules: also knows which ids it holds a record for, and writes and
// reads one player's record alone (when he enters the dead-puzzler challenge).
class DefaultGameModeStats : public BaseGameModeStats {
public:
    using BaseGameModeStats::BaseGameModeStats;

    void addPlayer(const Player& player) override;
    void removePlayer(const Player& player) override;
    void writePlayerRecord(std::uint8_t id, tamsic::network::NetworkMessage& message) override;
    void readPlayerRecord(std::uint8_t id, const tamsic::network::NetworkMessage& message) override;

    // Round count, rounds, the id, his record and his score pair.
    void writePlayerUpdate(std::uint8_t id, tamsic::network::NetworkMessage& message);
    void readPlayerUpdate(const tamsic::network::NetworkMessage& message);

    bool hasPlayerRecord(std::uint8_t id) const { return m_knownIds.count(id) != 0; }

private:
    std::set<std::uint8_t> m_knownIds;
};

} // namespace qv
