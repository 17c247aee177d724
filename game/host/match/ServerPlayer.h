#pragma once

#include "engine/core/Connection.h"
#include "engine/core/Signal.h"
#include "engine/core/Timer.h"
#include "game/shared/Player.h"
#include "game/shared/PlayerRecords.h"
#include "game/puzzle/BoardAction.h"
#include "game/puzzle/ServerBoardHooks.h"
#include "game/board/Board.h"
#include "game/board/BoardChecksum.h"
#include "game/board/BoardCombo.h"
#include "game/board/BoardSettings.h"
#include "game/host/match/RelayAllowance.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tamsic::util {
class ConfigFile;
}

namespace tamsic::session {
class SessionPlayer;
}

namespace qv {

class BoardActionQueue;
class BoardLockedAction;
class BoardMoveAction;
class DPCMission;
class GameServer;
class StarElementAction;
class StarGeneratorAction;
struct AbilityReport;
struct AttackHitReport;

// The host's version of a match participant. For a human it owns the server copy of his board and
// its action queue: every board action his client sends is checked against the lock and star rules,
// queued and replayed, so the host scores what really happened. A client that breaks a rule becomes
// a cheater for good; from then on all his board actions are dropped. It also turns his explosions
// into resources, applies the damage he takes, keeps his round records and his foes and contenders.
// Bots derive from it and have no board.
class ServerPlayer : public Player, public ServerBoardHooks {
public:
    using ComboList = std::vector<BoardCombo>;
    using ChainWaves = std::vector<ComboList>;

    // Seconds the client has to confirm a puzzle lock, and beyond a star's duration to report it gone,
    // each counted while the host's copy of his board is at rest.
    static constexpr float LOCK_RESPONSE_TIME = 15.0f;
    static constexpr float STAR_GRACE_TIME = 15.0f;
    // An attack-combo window closes when no attack on its target ended for this long.
    static constexpr float ATTACK_COMBO_WINDOW = 4.0f;

    // A human player playing from that session player; his server board is built with the match's
    // board settings as the host's copy, whose slides complete at once. Ids are the lowest not held by another
    // server player; the constructor throws when all 256 are taken.
    ServerPlayer(GameServer& server, const tamsic::util::ConfigFile& config,
        const std::shared_ptr<tamsic::session::SessionPlayer>& connection, std::wstring name, Seat seat,
        std::int32_t globeSlot, const BoardSettings& board);
    ~ServerPlayer() override;

    // Health changes keep the regained-health and streak records.
    void setHealth(std::int32_t value) override;
    // Per fixed step while the round is live and running: idle times and attack-combo windows.
    virtual void update(float dt);
    // The dead-puzzler mission he now plays, or none; bots hand it to their controller.
    virtual void onDPCMissionChanged(DPCMission* mission);
    virtual void onKilled() {}

    std::weak_ptr<tamsic::session::SessionPlayer> getConnection() const { return m_connection; }
    Board* getBoard() const { return m_board.get(); }
    BoardActionQueue* getActionQueue() const { return m_actionQueue.get(); }

    // Actions his client replays run at the host's pace, so they wait in the queue only for the
    // network's delay; beyond this many waiting, a client is flooding the host.
    static constexpr std::size_t MAX_QUEUED_ACTIONS = 256;

    // A board action his client sent, as the action reader rebuilt it with the client's checksum: queued
    // for replay as it is when it passes the match's rules, else dropped with one line. Refused for a
    // cheater, a player without a board, and while MAX_QUEUED_ACTIONS wait.
    void receiveBoardAction(std::shared_ptr<BoardAction> action);

    // The replay's hooks.
    void setBoardLockAxis(std::int32_t axis) override;
    void startStarTimer(std::int32_t elementId) override;
    void stopStarTimer(std::int32_t elementId) override;
    void onBoardFilled() override;

    // The puzzle lock hit him: the lock check is off until his client confirms the locked axis,
    // which it must do within LOCK_RESPONSE_TIME.
    void startPuzzleLockResponseTimer();
    void disablePuzzleLockCheckActive();
    // The host's star generator put a region at (x, y) on his board; his client's report of that
    // region is accepted once.
    void expectStarRegion(std::int32_t x, std::int32_t y);
    // The host expects one more board fill from his client (a round start does this by itself).
    void expectBoardFill() { m_fillExpected = true; }

    // Asks his client to put count stars on its board, each of which it may then report as added.
    void sendBoardAddStars(std::int32_t count);
    void sendBoardClearStars();
    void clearStarTimers();

    // Per fixed step for every human: the board and its queue, then the cheat timers.
    void updateServerBoard(float dt);
    void addPlayTime(float dt);

    bool isCheater() const { return m_cheater; }
    bool isLockCheckActive() const { return m_lockCheck; }
    std::int32_t getLockAxis() const { return m_lockAxis; }
    bool isLockResponseTimerRunning() const { return m_lockResponseTimer.isRunning(); }
    std::int32_t getStarQueueCounter() const { return m_starQueueCounter; }
    std::size_t getNumStarTimers() const { return m_starTimers.size(); }
    float getIdleTime(ResourceKind kind) const { return m_idleTimes[toIndex(kind)]; }
    float getDamageFactor() const { return m_damageFactor; }

    // Round resets: star duration in whole seconds and the state flags to take. The first is what
    // construction does; the second also marks the round active and expects the round's board fill.
    void resetRoundState(std::int32_t starDuration, std::int32_t flags);
    void resetForRound(std::int32_t starDuration, std::int32_t flags);
    bool isRoundActive() const { return m_roundActive; }
    // Seconds a star lasts this round, as the last reset gave it: on his board, or for a bot, which has
    // none, in his own reckoning. Before any reset, the rules' default.
    float getStarDuration() const { return m_starDuration; }

    // The server board's signals.
    void onBoardCombo(const ComboList& combos, std::int32_t chainCount);
    void onChainTransform(const ChainWaves& waves, std::int32_t chainCount);

    // A missile's damage: the shield takes it first; what the shield cannot hold is lost.
    void applyDamage(std::uint8_t attackerId, std::int32_t amount);
    // Called on the attacker for each impact of his missiles.
    void onAttackHitDealt(const AttackHitReport& report);
    void incrementDefenseStreak();
    void onResourceAbilityUsed(const AbilityReport& ability);
    void onAbilityEvent(const AbilityReport& ability);

    void addDPCScore(std::int32_t points) { m_dpcScore += points; }
    std::int32_t getDPCScore() const { return m_dpcScore; }
    const PlayerRecords& getRoundRecords() const { return m_roundRecords; }
    // A game that counts towards nothing (the tutorial) keeps no records.
    void setRoundRecordsDisabled(bool disabled) { m_roundRecords.setDisabled(disabled); }
    void setModifiers(std::int32_t bits) { m_modifiers = bits; }
    std::int32_t getModifiers() const { return m_modifiers; }

    // Foes and contenders; every change is told to his client.
    void addFoe(std::uint8_t id);
    void removeFoe(std::uint8_t id);
    void clearFoes();
    void addContender(std::uint8_t id);
    void removeContender(std::uint8_t id);
    void clearContenders();
    bool isFoe(std::uint8_t id) const;
    bool isContender(std::uint8_t id) const;
    const std::vector<std::uint8_t>& getFoes() const { return m_foes; }
    const std::vector<std::uint8_t>& getContenders() const { return m_contenders; }

    // What he may still make the host send to every player by one kind of request.
    RelayAllowance& getRelayAllowance(Relay relay) { return m_relayAllowances[static_cast<std::size_t>(relay)]; }

    // The open attack-combo window on a target: seconds since its last refresh and its damage.
    std::optional<std::pair<float, std::int32_t>> getAttackCombo(std::uint8_t targetId) const;

    // attacker id, own id, health damage, health, shield damage, shield
    tamsic::util::Signal<std::uint8_t, std::uint8_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t> damaged;
    tamsic::util::Signal<ServerPlayer&, const ComboList&, std::int32_t> combosExploded;
    tamsic::util::Signal<ServerPlayer&, const ChainWaves&, std::int32_t> chainFinished;

protected:
    // The base of a bot: no connection, no board.
    ServerPlayer(GameServer& server, const tamsic::util::ConfigFile& config, std::wstring name, std::int32_t globeSlot,
        Kind kind);

    GameServer& getServer() const { return *m_server; }

private:
    struct AttackCombo {
        float elapsed = 0.0f;
        std::int32_t damage = 0;
    };

    // What every received action must pass before its kind's own rule.
    bool mayQueue(const char* operation);
    void markCheater(const char* breach);
    // The rules a received action of each kind must pass; a breach of the lock or of the star counter
    // makes the player a cheater.
    bool passesRule(const BoardAction& action);
    bool passesLock(const BoardMoveAction& move);
    bool passesStarCounter(const StarElementAction& star);
    bool passesFillExpected();
    bool passesStarRegions(const StarGeneratorAction& region);
    bool passesLockAnswer(const BoardLockedAction& lock);
    // Which of the player's lists a foe update is about, and what happened to the id in it.
    enum class FoeList : std::uint8_t { Contenders, Foes };
    enum class FoeChange : std::uint8_t { Removed, Added };
    void sendFoeUpdate(FoeList list, FoeChange change, std::uint8_t id);
    void addToAllResources(std::int32_t amount);
    void readRoundRules();
    void updateStarTimers(float dt, bool atRest);
    void updateLockResponseTimer(float dt);

    std::array<float, RESOURCE_KIND_COUNT> m_idleTimes{};
    GameServer* m_server;
    const tamsic::util::ConfigFile* m_config;
    tamsic::util::ConnectionList m_boardConnections;
    std::weak_ptr<tamsic::session::SessionPlayer> m_connection;
    std::shared_ptr<Board> m_board;
    std::unique_ptr<BoardActionQueue> m_actionQueue;
    std::vector<std::uint8_t> m_foes;
    std::vector<std::uint8_t> m_contenders;

    std::int32_t m_attackResourceBonus = 0;
    std::int32_t m_enemyKilledResourceBonus = 0;
    std::int32_t m_foeKilledResourceBonus = 0;
    float m_chainComboModifier = 1.0f;
    float m_healBonus = 0.0f;

    std::map<std::int32_t, float> m_starTimers;
    bool m_cheater = false;
    std::int32_t m_lockAxis = 0;
    bool m_lockCheck = false;
    tamsic::util::Timer m_lockResponseTimer{LOCK_RESPONSE_TIME};
    std::int32_t m_starQueueCounter = 0;
    bool m_fillExpected = false;
    float m_starDuration = BoardSettings{}.starElementDuration;
    std::vector<std::pair<std::int32_t, std::int32_t>> m_expectedStarRegions;
    std::optional<std::pair<std::int32_t, std::int32_t>> m_placedStarRegion;
    // The client's board raises the completion once more as it clears the region, and its queue sends
    // that too: one more completion of this region is taken, and it changes nothing.
    std::optional<std::pair<std::int32_t, std::int32_t>> m_completedStarRegion;
    std::array<RelayAllowance, RELAY_KIND_COUNT> m_relayAllowances{};
    bool m_roundActive = false;
    std::int32_t m_modifiers = 0;

    PlayerRecords m_roundRecords;
    std::int32_t m_boardClears = 0;
    std::int32_t m_lineCombos = 0;
    std::int32_t m_starsTransformed = 0;
    std::int32_t m_kills = 0;
    std::int32_t m_killStreak = 0;
    std::int32_t m_damageThisLife = 0;
    std::int32_t m_perfectHitStreak = 0;
    std::int32_t m_healthRegained = 0;
    std::int32_t m_defenseStreak = 0;
    std::int32_t m_missileShootDowns = 0;
    std::int32_t m_fullBlackHoles = 0;
    std::int32_t m_chainResources = 0;
    std::int32_t m_missileBoostSaves = 0;
    std::int32_t m_radarJams = 0;
    std::map<std::uint8_t, AttackCombo> m_attackCombos;

    float m_resourcesLowMultiplier = 0.5f;
    float m_resourcesHighMultiplier = 2.0f;
    float m_chainsOnlyMultiplier = 2.0f;
    std::int32_t m_dpcScore = 0;
    float m_damageFactor = 1.0f;
};

} // namespace qv
