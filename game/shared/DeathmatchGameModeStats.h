#pragma once

#include "game/shared/DefaultGameModeStats.h"

#include <map>
#include <vector>

namespace qv {

// A player's deathmatch figures of the current round.
struct DeathmatchRecord {
    std::int32_t kills = 0;
    std::int32_t deaths = 0;
    float longestLife = 0.0f;
    float longestTimeDead = 0.0f;
    bool suddenDeathWinner = false;
    std::int32_t suddenDeathKills = 0;

    // Written or read after the player's record in the statistics block.
    template <RecordStream Stream>
    void serialize(Stream& stream)
    {
        stream.field("kills", kills);
        stream.field("deaths", deaths);
        stream.field("longestLife", longestLife);
        stream.field("longestTimeDead", longestTimeDead);
        stream.field("suddenDeathWinner", suddenDeathWinner);
        stream.field("suddenDeathKills", suddenDeathKills);
    }
};

// Deathmatch statistics: kills, deaths, the longest life and the longest time dead, and sudden
// death. The places go by kills, then fewer deaths, then the longer life, then the shorter time
// dead; players who reached sudden death are placed first, the survivor, then the last eliminated.
class DeathmatchGameModeStats : public DefaultGameModeStats {
public:
    using DefaultGameModeStats::DefaultGameModeStats;

    void startRound() override;
    void addPlayer(const Player& player) override;
    void removePlayer(const Player& player) override;
    void onPlayerReady(const Player& player) override;
    void calculateRoundResults() override;
    void onPlayerDamaged(std::uint8_t attackerId, std::uint8_t targetId, std::int32_t healthDamage,
        std::int32_t health, std::int32_t shieldDamage, std::int32_t shield) override;

    // Every step: the owner's dead players add to their time dead, the living to their time alive.
    void update(float dt);
    void onPlayerRespawned(const Player& player);
    void setTimeUp() { m_timeUp = true; }
    void setSuddenDeath() { m_suddenDeath = true; }

    bool getPlayerStats(std::uint8_t id, DeathmatchRecord& stats) const;
    bool wasSuddenDeath() const { return m_suddenDeath; }
    bool isTimeUp() const { return m_timeUp; }

protected:
    // The block ends with the sudden-death bit.
    [[nodiscard]] bool serialize(BlockStream stream) override;
    void serializePlayerRecord(std::uint8_t id, BlockStream stream) override;
    std::size_t minEntryBits() const override;

private:
    void calculateRoundStats();
    static void fold(float& running, float& longest);

    std::map<std::uint8_t, DeathmatchRecord> m_deathmatchRecords;
    std::map<std::uint8_t, float> m_aliveTime;
    std::map<std::uint8_t, float> m_deadTime;
    bool m_suddenDeath = false;
    bool m_timeUp = false;
    std::vector<std::uint8_t> m_suddenDeathOrder;
};

} // namespace qv
