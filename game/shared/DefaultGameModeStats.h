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

    // Round count, rounds, the id, his record and his score pair.
    void writePlayerUpdate(std::uint8_t id, tamsic::network::NetworkMessage& message);
    void readPlayerUpdate(const tamsic::network::NetworkMessage& message);

    bool hasPlayerRecord(std::uint8_t id) const { return m_knownIds.count(id) != 0; }

protected:
    void serializePlayerRecord(std::uint8_t id, RecordStream& stream) override;

private:
    // One player's update, written or read; reading sets the id it names.
    void serializePlayerUpdate(std::uint8_t& id, RecordStream& stream);

    std::set<std::uint8_t> m_knownIds;
};

} // namespace qv
