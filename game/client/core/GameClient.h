#pragma once

#include "engine/core/LogLimiter.h"
#include "engine/core/Signal.h"
#include "engine/network/NetworkAddress.h"
#include "engine/network/SendMode.h"
#include "game/shared/GameNetBase.h"
#include "game/shared/GameSettingsRecord.h"
#include "game/puzzle/GameClientLink.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qv {

// Why a player left the match's list: he left, the host kicked him, or his connection was lost.
enum class PlayerDeparture : std::uint8_t { Left, Kicked, ConnectionLost };

// The client side of one networked match. It joins the host through its own session, keeps its copy
// of every player of the match current from the host's player messages, raises the signals the play
// state and the client game mode follow, and is the one door through which the client's game
// messages leave. The refusals (Warning and above) that the host's messages make it log are bounded
// as a host bounds what a client's make it log: one line a second per reason, the rest counted. The
// host's own client is an ordinary game client over loopback.
class GameClient : public GameNetBase, public GameClientLink {
public:
    // Every game message of the client goes reliable and ordered.
    static constexpr tamsic::network::SendMode SEND_MODE = tamsic::network::SendMode::ReliableOrdered;
    // The join failure reported when the join could not even start.
    static constexpr std::int32_t JOIN_FAILED_CONNECTION = 5;

    struct Settings {
        std::string host;
        std::int32_t port = 0;
        tamsic::network::NetworkAddress facilitator = tamsic::network::UNASSIGNED_NETWORK_ADDRESS;
        std::wstring playerName;
        std::string password;
        // Whether this is the hosting process's own client, which may become the host player.
        bool isHostPlayer = false;
        // The clock of the log limiter's seconds; the system's monotonic clock when empty.
        tamsic::util::LogLimiter::Clock logClock;
    };

    // Starts the join; a join that cannot start is reported as joinFailed on the first update.
    explicit GameClient(const Settings& settings);
    ~GameClient() override;

    void update(float dt) override;

    // GameClientLink
    void send(const tamsic::network::NetworkMessage& message, tamsic::network::SendMode mode) override;
    // None before the join is accepted and once the local player has been removed from the match.
    Player* getLocalPlayer() const override { return m_localPlayer; }
    // The refusals the handler logs count against the host in the client's log limiter: a host cannot
    // make a joiner log without bound.
    void addMessageHandler(std::uint32_t id, MessageHandler handler) override;

    void sendKickRequest(std::uint8_t playerId);
    void requestGameStart();
    // The match's player limit as last announced by the host; -1 until known.
    std::int32_t getMaxNumPlayers() const { return m_maxNumPlayers; }

    tamsic::util::Signal<const GameSettingsRecord&> joinAccepted;
    tamsic::util::Signal<Player&> playerAdded;
    tamsic::util::Signal<Player&, PlayerDeparture> playerRemoved;
    tamsic::util::Signal<> gameStarted;
    tamsic::util::Signal<std::int32_t> joinFailed;   // the session's join result
    tamsic::util::Signal<std::int32_t> disconnected; // the session's closing reason

private:
    void onJoinFailed(std::int32_t reason);
    void onDisconnected(std::int32_t reason);

    void onPlayerJoinAccepted(const tamsic::network::NetworkMessage& message);
    void onPlayerJoined(const tamsic::network::NetworkMessage& message);
    void onPlayerLeft(const tamsic::network::NetworkMessage& message);
    void onPlayerKicked(const tamsic::network::NetworkMessage& message);
    void onPlayerChangedCity(const tamsic::network::NetworkMessage& message);
    void onPlayerChangedReady(const tamsic::network::NetworkMessage& message);
    void onPlayerResourceUpdate(const tamsic::network::NetworkMessage& message);
    void onPlayerHealthUpdate(const tamsic::network::NetworkMessage& message);
    void onPlayerShieldUpdate(const tamsic::network::NetworkMessage& message);
    void onPlayerStateUpdate(const tamsic::network::NetworkMessage& message);
    void onPlayerLockBoard(const tamsic::network::NetworkMessage& message);
    void onPlayerUnlockBoard(const tamsic::network::NetworkMessage& message);
    void onMaxNumPlayersChanged(const tamsic::network::NetworkMessage& message);

    // Whether a record may join the list beside the players already there (and those of the same
    // accept, passed in), with one line when it may not.
    bool isPlayerAcceptable(const Player& player, const std::vector<std::shared_ptr<Player>>& pending,
        const char* handler) const;
    void removePlayer(Player& player, PlayerDeparture departure);

    // The local player's record, held for as long as the client lives so nothing that took it
    // ever reads a freed record; m_localPlayer is cleared when the player leaves the match.
    std::shared_ptr<Player> m_localRecord;
    Player* m_localPlayer = nullptr;
    bool m_joinFailedPending = false;
    std::int32_t m_maxNumPlayers = -1;
    // The one sender of a joiner's messages, as the limiter's count lines name it.
    static constexpr const wchar_t* HOST_SOURCE = L"the host";
    tamsic::util::LogLimiter m_logLimiter;
};

} // namespace qv
