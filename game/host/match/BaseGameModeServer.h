#pragma once

#include "engine/core/Timer.h"
#include "game/host/match/BoardSeedSearch.h"
#include "game/host/match/GameServer.h"
#include "game/host/match/PlayerTimers.h"
#include "game/host/match/RoundRules.h"
#include "game/shared/GameMode.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tamsic::util {
class ConfigFile;
}

namespace tamsic::network {
class NetworkMessage;
}

namespace tamsic::session {
class SessionPlayer;
}

namespace qv {

class BotNamePool;
class JoinQueue;
class PostRound;
class ServerPlayer;
struct AddBotInGamePayload;
struct ChatMessageRequestPayload;
struct GameSettingsRecord;

// Where the match stands; every client is shown what to do by it between rounds.
enum class MatchPhase : std::int32_t {
    Lobby = 0,
    InGame = 1,
    RoundRecord = 2,
    PostGame = 3,
};

// What a client shows while it does not play a round.
enum class SpectateState : std::int32_t {
    Playing = -1,
    Lobby = 0,
    LobbyFull = 2,
    RoundMissedMoreRounds = 5,
    RoundMissedLastRound = 6,
    JoinedTimerRunning = 7,
    JoinedTimerEnded = 8,
    HostRestarted = 10,
    PostGameMoreRounds = 11,
    PostGameLastRound = 12,
};

// The host's side of the match rules: admits the players the session lets in and keeps them queued
// until their client is fully connected, gives each a globe slot, routes a new player by the phase
// of the match, adds and names bots, relays chat (within each sender's allowance, see RelayAllowance),
// and runs the round cycle (game start, countdowns, round end, round record, post game, restart). It
// tells every client what to show between rounds and gives the session the values a server browser
// reads.
class BaseGameModeServer : public GameMode {
public:
    // Seconds of each wait of the round cycle.
    struct Timing {
        float roundCountdown = 5.0f;
        float playerCountdown = 5.0f;
        float postGame = 10.0f;
        float roundRecord = 5.0f;
    };

    // Reads the start values, the board settings and the bot names from the game rules, which must
    // outlive the mode. A game has at least one round.
    struct Setup {
        // At least one round is played.
        std::int32_t rounds = 1;
        bool singlePlayerGame = false;
        std::int32_t modifiers = 0;
    };
    BaseGameModeServer(const tamsic::util::ConfigFile& gameRules, const Setup& setup);
    ~BaseGameModeServer() override;

    // The bots of the game menu: easy, medium and hard.
    void setMatchSettings(std::int32_t easy, std::int32_t medium, std::int32_t hard);
    void setTiming(const Timing& timing);
    // The clock the board seeds are drawn from, in milliseconds.
    void setSeedClock(BoardSeedSearch::Clock clock) { m_seeds.setClock(std::move(clock)); }

    // GameMode
    bool canStart() override;
    void startGame() override;
    void endGame() override;
    void onRoundStarted() override;
    void onRoundEnded() override;
    void startRoundCountdown() override;
    void onRoundCountdownFinished() override;
    void update(float dt) override;

    // Called once by the server that owns the mode, before anything else; the modes add their own
    // handlers after the base's.
    virtual void registerHandlers(GameServer& server);
    // The settings sent to every joining player.
    virtual void getGameSettings(GameSettingsRecord& record) const;
    // A player leaves the match (kicked, or his session player left); he is still in the server's list.
    virtual void removePlayer(ServerPlayer& player);
    // Taken from the host player only.
    virtual void onAddBotInGame(const AddBotInGamePayload& request);
    // Called once by the server, after the handlers are registered and before any bot is added.
    virtual void createGameSystems();
    virtual void restartGame();
    virtual void resetPlayers();
    // Taken from the host player only.
    virtual void onGameRestartRequest();
    virtual void onGameRoundStartRequest();
    // Over when at most one player of the round is alive, or when the host restarted the game.
    virtual bool isRoundOver();
    virtual void onPlayerJoined(const std::shared_ptr<ServerPlayer>& player);
    virtual void onPlayerJoinedInLobby(ServerPlayer& player);
    virtual void onPlayerJoinedInGame(ServerPlayer& player);
    virtual void onPlayerJoinedInRoundRecord(ServerPlayer& player);
    virtual void onPlayerJoinedInPostGame(ServerPlayer& player);
    virtual void onPlayerKilled(ServerPlayer& player);
    // attacker id, target id, health damage, health, shield damage, shield
    virtual void onPlayerDamaged(std::uint8_t, std::uint8_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t)
    {
    }
    virtual void onPlayerReadyChanged(ServerPlayer& player);
    virtual void writeGameModeSessionValues(std::map<std::string, std::string>&) {}
    // count bots of one difficulty (0 easy, 1 medium, 2 hard), as far as the room allows.
    virtual void addBots(std::int32_t count, std::int32_t difficulty);
    // The AI settings of one difficulty.
    virtual const tamsic::util::ConfigFile& getBotConfig(std::int32_t difficulty) const;
    virtual void startPlayerRoundCountdown(ServerPlayer& player);
    virtual void onPlayerRoundCountdownEnded(ServerPlayer& player);
    // The time shown with every spectate state.
    virtual float getGameModeTime() const { return 0.0f; }
    virtual void sendSpectateStates();
    // A session player left or was kicked; reason 0 left on request, 1 connection lost.
    virtual void onPlayerLeft(const std::shared_ptr<tamsic::session::SessionPlayer>& player, std::int32_t reason);
    // A dead player asks to enter his dead-puzzler challenge, as a client does by message and a bot's
    // driver by call; the modes with a challenge decide. Nothing here.
    virtual void enterDPC(ServerPlayer&) {}
    // Only the modes with sudden death or a match-end wait have them; bots hold back during both.
    virtual bool isSuddenDeath() const { return false; }
    virtual bool isMatchEndTimerRunning() const { return false; }
    // Whether a player may pick this city in the lobby.
    virtual bool isSelectableCity(std::int32_t city) const = 0;
    // The server that owns the mode is going; the mode may outlive it, so whatever would reach the
    // server later (on its own destruction too) goes now.
    virtual void releaseServer() {}

    // What a player starts a round or the lobby with.
    struct PlayerStart {
        // Attack, boost, defence and disrupt.
        std::array<std::int32_t, 4> resources{};
        std::int32_t health = 0;
        std::int32_t shield = 0;
        std::int32_t stateFlags = 0;
    };
    void resetPlayer(ServerPlayer& player, const PlayerStart& start);
    bool canPlayAnotherRound() const;

    void sendSpectateState(const ServerPlayer& player, float time, SpectateState state);
    void broadcastSpectateState(float time, SpectateState state, GameServer::Delivery delivery);
    void sendLobbyStateToHost();
    void writeSessionValues(std::map<std::string, std::string>& values);

    // The first free slot of the globe for that player limit, or -1.
    std::int32_t findFreeGlobeSlot(std::int32_t maxPlayers) const;

    MatchPhase getPhase() const { return m_phase; }
    std::int32_t getRoundsPlayed() const { return m_roundsPlayed; }
    std::int32_t getNumRounds() const { return m_numRounds; }
    std::int32_t getModifiers() const { return m_modifiers; }
    std::size_t getNumQueuedPlayers() const;
    const std::deque<std::wstring>& getBotNames(std::int32_t difficulty) const;
    bool isWaiting(std::uint8_t id) const;
    bool hasHostRestarted() const { return m_hostRestarted; }

protected:
    // None before registerHandlers.
    GameServer* getServer() const { return m_server; }
    const tamsic::util::ConfigFile& getGameRules() const { return *m_gameRules; }
    void setKillsEndRounds(bool on) { m_killsEndRounds = on; }
    bool areBotsAdded() const { return m_botsAdded; }
    void setBotsAdded() { m_botsAdded = true; }
    std::int32_t getBotCount(std::int32_t difficulty) const;

    std::int32_t getStartHealth() const { return m_rules.startHealth; }
    std::int32_t getStartShield() const { return m_rules.startShield; }
    // attack, boost, defense, disrupt
    const std::array<std::int32_t, 4>& getStartResources() const { return m_rules.startResources; }
    // The modes' own start values, set in their constructors (before the game systems are created).
    void setStartHealth(std::int32_t health) { m_rules.startHealth = health; }
    void setStartShield(std::int32_t shield) { m_rules.startShield = shield; }
    // Every player's round countdown ends without its end being run.
    void clearPlayerCountdowns() { m_playerCountdowns.clear(); }
    // The server's players in list order; none before registerHandlers.
    std::vector<ServerPlayer*> players() const;

private:
    void onPlayerJoinedClient(const std::shared_ptr<tamsic::session::SessionPlayer>& player);
    void onPlayerFullyConnected(const tamsic::network::NetworkMessage& message);
    void onChatMessage(ServerPlayer& sender, const ChatMessageRequestPayload& request);
    void onPlayerJoinedLate(ServerPlayer& player);
    void enterRunningRound(ServerPlayer& player);
    void onPostGameOpened();
    void onPostGameEnded();
    void updateStartShield(float dt);
    void updatePlayerCountdowns(float dt);
    tamsic::network::NetworkMessage spectateStateMessage(float time, SpectateState state) const;
    // Who a round start is for: every player, or one who enters the running round alone.
    enum class RoundEntry : std::uint8_t { Everyone, Alone };
    tamsic::network::NetworkMessage roundStartedMessage(RoundEntry entry) const;

    MatchPhase m_phase = MatchPhase::Lobby;
    GameServer* m_server = nullptr;
    const tamsic::util::ConfigFile* m_gameRules;
    std::int32_t m_numRounds;
    std::int32_t m_roundsPlayed = 0;
    std::vector<std::int32_t> m_settingList;
    std::int32_t m_settingValue;
    bool m_botsAdded = false;
    std::array<std::int32_t, 3> m_botCounts{};
    std::unique_ptr<BotNamePool> m_botNames;
    RoundRules m_rules;

    bool m_killsEndRounds = true;
    bool m_startShieldEnabled = false;
    bool m_nextRoundPending = false;
    bool m_restartPending = false;
    bool m_hostRestarted = false;
    // Ids of players who joined during a game and wait to enter a round.
    std::vector<std::uint8_t> m_waitingPlayers;
    PlayerTimers m_startShieldDelays;
    Timing m_timing;
    std::unique_ptr<PostRound> m_postRound;
    tamsic::util::Timer m_roundCountdown;
    PlayerTimers m_playerCountdowns;
    std::int32_t m_modifiers;
    std::unique_ptr<JoinQueue> m_joinQueue;
    bool m_lobbyUpdatePending = false;
    BoardSeedSearch m_seeds;
};

} // namespace qv
