#pragma once

#include "game/shared/DeathmatchRecord.h"
#include "game/shared/DefaultGameModeStats.h"

#include <map>
#include <set>
#include <vector>

namespace qv {

// Deathmatch statistics: kills, deaths, the longest life and the longest time dead, and sudden
// death. The places go by kills, then fewer deaths, then the longer life, then the shorter time
// dead; players who reached sudden death are placed first, the survivor, then the last to fall: a
// fall is noted at the killing blow or, for one without (a drain), at the end of the host's step it
// happened in (or at the round's results, should the round end in that step), and those who fell in
// one of the host's steps share their place.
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

    // Every step of the timed match: the owner's dead players add to their time dead, the living to
    // their time alive. The times are the match's: they stop when its time is up.
    void update(float dt);
    // The end of each of the host's steps while the round runs, sudden death included: the falls of
    // sudden death in the step that no killing blow told of are noted with it, and what falls after
    // belongs to the next step.
    void endStep();
    void onPlayerRespawned(const Player& player);
    void setTimeUp() { m_timeUp = true; }
    void setSuddenDeath() { m_suddenDeath = true; }

    bool getPlayerStats(std::uint8_t id, DeathmatchRecord& stats) const;
    bool wasSuddenDeath() const { return m_suddenDeath; }
    bool isTimeUp() const { return m_timeUp; }

    // Also takes each player's figures and the sudden-death bit.
    [[nodiscard]] RecordReader readRoundEnded(
        const tamsic::network::NetworkMessage& message, const GameNetBase& game) override;
    // The deathmatch's form: the player's figures after his record.
    tamsic::network::NetworkMessage challengeStartedMessage(std::uint8_t id, std::vector<DPCScoreRecord> scores) override;
    // Also takes the player's figures.
    [[nodiscard]] RecordReader readChallengeStarted(
        const tamsic::network::NetworkMessage& message, std::vector<DPCScoreRecord>& scores) override;

protected:
    // The deathmatch's form: each player's figures after his record, and the sudden-death bit.
    tamsic::network::NetworkMessage writeRoundEnded() override;

private:
    // A fall in sudden death: who fell, and the host's step it was noted in.
    struct Fall {
        std::uint8_t id;
        std::uint32_t step;
    };
    void calculateRoundStats();
    // Notes his fall in this step, unless it is noted already.
    void noteFall(std::uint8_t id);
    // Notes the fall of each player of sudden death who is dead now and was seen alive in it.
    void noteSuddenDeathFalls();
    static void fold(float& running, float& longest);

    std::map<std::uint8_t, DeathmatchRecord> m_deathmatchRecords;
    std::map<std::uint8_t, float> m_aliveTime;
    std::map<std::uint8_t, float> m_deadTime;
    bool m_suddenDeath = false;
    bool m_timeUp = false;
    // The host's steps, counted by endStep().
    std::uint32_t m_step = 0;
    std::vector<Fall> m_suddenDeathFalls;
    std::set<std::uint8_t> m_seenAliveInSuddenDeath;
};

} // namespace qv
