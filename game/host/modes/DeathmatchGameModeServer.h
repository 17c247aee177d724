#pragma once

#include "engine/core/ConfigFile.h"
#include "engine/core/Timer.h"
#include "game/host/modes/DefaultGameModeServer.h"
#include "game/shared/ChallengeEntry.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace qv {

class DeathmatchGameModeStats;

// The deathmatch rules on the host: one timed round in which a destroyed city is out only for a
// while. Its player plays the dead-puzzler challenge and is respawned automatically after a fixed
// time, or at once with resources when he completes a mission; every kill counts for the attacker.
// A human entering the challenge with less than a mission's countdown and a second of his wait left
// once he is on its board is given that much, so that he can play a mission there (bots keep their
// own timing). A completion holds the others in the challenge until the next mission exists (their
// countdown shortened by the wait); a player who stays out of the challenge keeps his countdown.
// When the match timer runs out the most kills win; a tie goes to sudden death among the tied. Each
// client of the round reports sudden death once, as its screen's passage into it ends: the tied player
// is then set against the others and every reporter's board is freed. Only that first report of each
// sudden death counts; any other is dropped with a line, since a report would free a board the host
// locked (a respawn's countdown, the match's end) and set a player's foes again.
class DeathmatchGameModeServer : public DefaultGameModeServer {
public:
    // The bots' AI settings of every difficulty.
    static constexpr const char* AI_SETTINGS_FILE = "data/ai/dm_easy.ai";
    static constexpr float SUDDEN_DEATH_START_DELAY = 6.0f;
    static constexpr float MATCH_END_DELAY = 2.0f;
    static constexpr float TARGETABLE_DELAY = 2.0f;
    static constexpr float RESPAWN_COUNTDOWN = 6.0f;
    // Seconds of a respawn countdown before the player is protected from new attacks.
    static constexpr float PROTECTION_DELAY = 2.0f;
    // With this little match time left a player can no longer join the round.
    static constexpr float LAST_JOIN_TIME = 5.0f;

    // One timed round.
    struct MatchSetup {
        // In seconds.
        float matchTime = 0.0f;
        bool singlePlayerGame = false;
        std::int32_t modifiers = 0;
    };
    DeathmatchGameModeServer(const tamsic::util::ConfigFile& gameRules, const MatchSetup& setup);
    ~DeathmatchGameModeServer() override;

    // GameMode
    void startGame() override;
    void onRoundStarted() override;
    void onRoundEnded() override;
    void onRoundCountdownFinished() override;
    void update(float dt) override;
    GameModeType getGameModeType() const override { return GameModeType::Deathmatch; }
    void createStats() override;

    // BaseGameModeServer
    void registerHandlers(GameServer& server) override;
    void onAddBotInGame(const AddBotInGamePayload& request) override;
    void createGameSystems() override;
    void restartGame() override;
    bool isRoundOver() override;
    void onPlayerJoined(const std::shared_ptr<ServerPlayer>& player) override;
    void onPlayerJoinedInLobby(ServerPlayer& player) override;
    void onPlayerJoinedInGame(ServerPlayer& player) override;
    void onPlayerJoinedInRoundRecord(ServerPlayer& player) override;
    void onPlayerJoinedInPostGame(ServerPlayer& player) override;
    void removePlayer(ServerPlayer& player) override;
    void onPlayerKilled(ServerPlayer& player) override;
    void onPlayerDamaged(std::uint8_t attackerId, std::uint8_t targetId, std::int32_t healthDamage,
        std::int32_t health, std::int32_t shieldDamage, std::int32_t shield) override;
    void onPlayerReadyChanged(ServerPlayer& player) override;
    void writeGameModeSessionValues(std::map<std::string, std::string>& values) override;
    const tamsic::util::ConfigFile& getBotConfig(std::int32_t difficulty) const override;
    void startPlayerRoundCountdown(ServerPlayer& player) override;
    float getGameModeTime() const override { return m_matchTime; }
    bool isMatchEndTimerRunning() const override { return m_endOfMatchTimer.isRunning(); }

    void sendMatchTimer(const ServerPlayer& player);
    void broadcastKillCounts();
    void respawnPlayer(std::uint8_t id);
    void startSuddenDeathPlayer(ServerPlayer& player);
    void onSuddenDeathStartedClient(ServerPlayer& player);

    bool isMatchEnded() const { return m_matchEnded; }
    const tamsic::util::Timer& getMatchTimer() const { return m_matchTimer; }
    std::int32_t getKills(std::uint8_t id) const;
    // The player's auto-respawn timer, or none.
    const tamsic::util::Timer* getAutoRespawnTimer(std::uint8_t id) const;
    bool hasRespawnCountdown(std::uint8_t id) const { return m_respawnCountdowns.count(id) != 0; }

protected:
    void awardDPCResources(std::uint8_t playerId, std::int32_t score) override;
    void clearDPCTimers() override;
    void startPlayerDPC(ServerPlayer& player) override;
    // Less of his auto-respawn's wait is left than the challenge's least.
    bool isTooLateForDPC(const ServerPlayer& player) const override;

private:
    void addConfiguredBots();
    void updateMatchTimer(float dt);
    void endMatchTimer();
    void updateSuddenDeathStart(float dt);
    void updateRespawnCountdowns(float dt);
    void updateProtectionTimers(float dt);
    void updateAutoRespawnTimers(float dt);
    // A challenger's auto-respawn waits for the next mission, shortened by the wait.
    void holdForNextMission(std::uint8_t id);
    // The least wait for his respawn that a player in the challenge keeps for a mission: its
    // countdown and a second.
    float leastWaitForAMission() const { return getDPCMissionCountdownTime() + DPC_MISSION_SPARE; }
    // A player entering the challenge with less than that left once he is on its board is given that
    // much, and told his new "Back in".
    void leaveTimeForAMission(std::uint8_t id);
    void sendSecondsToWait(std::uint8_t id, std::int32_t seconds) const;
    // Neither the wait before sudden death, nor sudden death, nor the wait before the round end.
    bool isPlayLive() const;
    DeathmatchGameModeStats* deathmatchStats() const;

    tamsic::util::ConfigFile m_easySettings;
    tamsic::util::ConfigFile m_mediumSettings;
    tamsic::util::ConfigFile m_hardSettings;
    tamsic::util::Timer m_matchTimer;
    bool m_matchEnded = false;
    tamsic::util::Timer m_suddenDeathStartTimer{SUDDEN_DEATH_START_DELAY};
    tamsic::util::Timer m_endOfMatchTimer{MATCH_END_DELAY};
    tamsic::util::Timer m_targetableTimer{TARGETABLE_DELAY};
    std::map<std::uint8_t, std::int32_t> m_kills;
    // The humans of the round whose report of the sudden death under way has not come yet.
    std::set<std::uint8_t> m_suddenDeathReportsDue;
    std::map<std::uint8_t, tamsic::util::Timer> m_respawnCountdowns;
    std::map<std::uint8_t, tamsic::util::Timer> m_protectionTimers;
    float m_respawnInvincibilityTime;
    float m_matchTime;
    std::map<std::uint8_t, tamsic::util::Timer> m_autoRespawnTimers;
    // A mission was completed and the next one does not exist yet: players in the challenge wait for
    // it. Those outside it keep their countdown.
    bool m_challengersHeld = false;
    float m_autoRespawnTime;
    std::int32_t m_dpcMaxResources;
    std::int32_t m_dpcMinResources;
};

} // namespace qv
