#pragma once

#include "engine/core/LogLimiter.h"
#include "engine/core/Signal.h"
#include "engine/core/Timer.h"
#include "engine/network/NetworkAddress.h"
#include "engine/network/NetworkMessage.h"
#include "engine/network/SendMode.h"
#include "engine/session/GameMessageHandlers.h"
#include "engine/session/JoinRules.h"
#include "engine/session/SessionPlayer.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tamsic::network {
class NetworkMC;
class NetworkPeer;
} // namespace tamsic::network

namespace tamsic::session {

class PayloadReader;
struct JoinRequest;
struct PlayerRecord;

// The lobby layer of one game, one object on each side. The host creates it and admits players;
// each client (the host's own one included, over loopback) joins it and mirrors the player list.
// Every game message travels wrapped in a session message. Used for one game only: after it has
// closed and reset, owners make a new session for the next game. A host answers one join request of
// each connection (a refused connection's later requests are dropped unanswered) and closes a
// connection that is no player once GUEST_GRACE_SECONDS of its steps have passed since it came or was
// refused, so connections that never join cannot keep its places from those who would; and what a
// connection's session messages make it log (the game's handlers' lines included) counts against
// that connection in the host's log limiter: no connection, a player or not, can make the host log or
// answer without bound.
class Session {
public:
    using MessageHandler = std::function<void(const network::NetworkMessage&)>;
    using Properties = std::map<std::string, std::string>;
    using PropertiesCallback = std::function<void(Properties&)>;
    using PlayerList = std::vector<std::shared_ptr<SessionPlayer>>;

    // Reliable and ordered: the send mode of every session message.
    static constexpr network::SendMode SEND_MODE = network::SendMode::ReliableOrdered;
    // Host: how long a connection that is no player keeps its place, in seconds of the session's
    // steps: from its coming, for its join request to arrive, or from its refusal, for the refusal to
    // reach it and its client to close.
    static constexpr float GUEST_GRACE_SECONDS = 5.0f;

    explicit Session(std::uint32_t version);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    util::Signal<std::shared_ptr<SessionPlayer>> playerJoined;
    // The player, and 0 when it left or was announced as left, 1 when its connection was lost.
    util::Signal<std::shared_ptr<SessionPlayer>, std::int32_t> playerLeft;
    util::Signal<const network::NetworkMessage&> gameStarted;
    // A JoinResult: the host's refusal, or what a failed connection to it maps to.
    util::Signal<std::int32_t> joinFailed;
    // The reason byte of the host's closing notice, or the network::ConnectionLoss value when the
    // connection to the host ended without one.
    util::Signal<std::int32_t> sessionClosed;
    util::Signal<> masterServerConnectionFailed;
    util::Signal<> masterServerConnectionLost;

    // What a host creates its session with.
    struct HostSettings {
        std::wstring sessionName{};
        std::string password{};
        std::int32_t maxPlayers = 0;
        // 0: any free port.
        std::int32_t port = 0;
        bool connectToAllPlayers = false;
        // The master server's punch-through facilitator; 0: none.
        std::int32_t facilitatorPort = 0;
        // The clock of the log limiter's seconds; the system's monotonic clock when empty.
        util::LogLimiter::Clock logClock{};
    };

    // What a client joins a host's session with.
    struct JoinSettings {
        network::NetworkAddress host{};
        std::string password{};
        std::wstring playerName{};
        // The host's own client, which alone may become the host player.
        bool isHostPlayer = false;
        // Reached first, to punch through to a host behind a NAT; unassigned: none.
        network::NetworkAddress facilitator = network::UNASSIGNED_NETWORK_ADDRESS;
    };

    // Hosting and joining.
    [[nodiscard]] bool create(const HostSettings& settings);
    [[nodiscard]] bool join(const JoinSettings& settings);
    // Host: names the connection of this process's own client, the only one that may become the host
    // player. It reaches the host over loopback, so a loopback sender on that port is it.
    void setOwnClientAddress(const network::NetworkAddress& address);

    // Running the session.
    void update(float seconds);
    void addMessageHandler(std::uint32_t id, MessageHandler handler);
    void sendGameMessageToHost(const network::NetworkMessage& message, network::SendMode mode);
    void sendGameMessageToPlayer(const SessionPlayer& player, const network::NetworkMessage& message, network::SendMode mode);
    void broadcastGameMessage(const network::NetworkMessage& message, network::SendMode mode);
    void leave();
    void requestGameStart();
    void addBot();
    void removeBot();
    void removePlayer(const std::shared_ptr<SessionPlayer>& player);
    void setPropertiesCallback(PropertiesCallback callback);
    void updatePongMessage();
    void registerPublicServer(const std::vector<network::NetworkAddress>& masterServers);
    void reset();

    void setAcceptingPlayers(bool accepting) { m_acceptingPlayers = accepting; }
    bool isAcceptingPlayers() const { return m_acceptingPlayers; }

    // Host: lines this thread logs while the scope lives count against the connection in the host's
    // log limiter, with what its session messages make the host log. Elsewhere they count against
    // nobody. The address must outlive the scope.
    [[nodiscard]] util::LogLimiter::Scope countAgainst(const network::NetworkAddress& connection) const;

    std::shared_ptr<SessionPlayer> findPlayerByAddress(const network::NetworkAddress& address) const;
    std::shared_ptr<SessionPlayer> findPlayerByName(const std::wstring& name) const;
    bool isPlayerNameInUse(const std::wstring& name) const;
    network::NetworkAddress getHostPlayerAddress() const;
    network::NetworkAddress getLocalAddress() const;

    void writePlayer(const SessionPlayer& player, network::NetworkMessage& message) const;
    // None when the record is short or malformed.
    std::shared_ptr<SessionPlayer> readPlayer(PayloadReader& reader);

    bool isHost() const { return m_isHost; }
    bool isClosed() const { return m_closed; }
    bool isIdle() const { return m_peer == nullptr; }
    // The peer of a left or closed session is still finishing its goodbyes; it is released once they
    // have had their time.
    bool isRetiring() const { return m_retiringPeer != nullptr; }
    const PlayerList& getPlayers() const { return m_players; }
    std::shared_ptr<SessionPlayer> getLocalPlayer() const { return m_localPlayer; }
    std::shared_ptr<SessionPlayer> getHostPlayer() const { return m_hostPlayer; }
    const network::NetworkAddress& getHostAddress() const { return m_hostAddress; }
    const network::NetworkAddress& getFacilitator() const { return m_facilitator; }
    const std::wstring& getSessionName() const { return m_sessionName; }
    std::int32_t getMaxPlayers() const { return m_maxPlayers; }
    std::int32_t getBotCount() const { return m_botCount; }
    std::uint32_t getVersion() const { return m_version; }

private:
    MessageHandler route(const network::NetworkPeer& peer, void (Session::*handler)(const network::NetworkMessage&));
    // Host: route, with what the message makes the session log counted against its sender's connection.
    MessageHandler routeCounted(
        const network::NetworkPeer& peer, void (Session::*handler)(const network::NetworkMessage&));
    void retirePeer();
    std::shared_ptr<SessionPlayer> makePlayer(const PlayerRecord& record);
    void removeFromList(const std::shared_ptr<SessionPlayer>& player);
    bool isOwnClient(const network::NetworkAddress& sender) const;
    bool isFromHost(const network::NetworkMessage& message) const;
    bool send(const network::NetworkAddress& to, const network::NetworkMessage& message, network::SendMode mode);
    void broadcast(const network::NetworkMessage& message, network::SendMode mode);
    void broadcastPlayerLeft(const network::NetworkAddress& address);
    void dropPlayer(const std::shared_ptr<SessionPlayer>& player, std::int32_t lostConnection);
    // Ends the connection and forgets it.
    void closeConnection(const network::NetworkAddress& address);
    // What a host keeps of a connection that ended: its note as a guest, and what the log limiter
    // still counts against it, which is logged now.
    void forgetConnection(const network::NetworkAddress& address);
    // Host: closes the guests whose grace is over.
    void closeGuestsPastGrace();
    void createMasterServerClient();
    void updateMasterServerConnection(float seconds);
    // Host: dials the master server's punch-through facilitator, unless connected or already dialling.
    void connectFacilitator();
    void reportFacilitatorUnreachable();
    void updateMasterServerData();
    // The players and bots the row on the master server does not give any more, while it can be written.
    bool isListedCountStale() const;
    // Players and bots, as the pong data and the master server's row give them.
    std::int32_t getPlayerCount() const { return static_cast<std::int32_t>(m_players.size()) + m_botCount; }
    network::NetworkAddress getOwnExternalAddress() const;

    // Host handlers.
    void onPeerConnected(const network::NetworkMessage& message);
    void onPlayerJoinRequest(const network::NetworkMessage& message);
    // The host's join handshake past a well-formed first request: checked, then refused or admitted.
    JoinResult checkJoinRequest(const network::NetworkAddress& sender, const JoinRequest& request,
                                const std::wstring& name, bool nameValid) const;
    void refuseJoin(const network::NetworkAddress& sender, JoinResult result);
    void admitPlayer(const network::NetworkAddress& sender, const JoinRequest& request, const std::wstring& name);
    void onPlayerLeaveRequest(const network::NetworkMessage& message);
    void onGameStartRequest(const network::NetworkMessage& message);
    // Host handlers of its own connection to the facilitator.
    void onFacilitatorConnected(const network::NetworkMessage& message);
    void onFacilitatorConnectionFailed(const network::NetworkMessage& message);
    // Client handlers.
    void onConnectionRequestAccepted(const network::NetworkMessage& message);
    void onConnectionRequestFailed(const network::NetworkMessage& message);
    void onPlayerJoinResponse(const network::NetworkMessage& message);
    void onPlayerJoined(const network::NetworkMessage& message);
    void onPlayerLeft(const network::NetworkMessage& message);
    void onPlayerMessage(const network::NetworkMessage& message);
    void onSessionClosed(const network::NetworkMessage& message);
    void onGameStarted(const network::NetworkMessage& message);
    // Both sides.
    void onConnectionLost(const network::NetworkMessage& message);
    void onGameMessage(const network::NetworkMessage& message);

    std::shared_ptr<network::NetworkMC> m_masterServerClient;
    std::shared_ptr<network::NetworkPeer> m_peer;
    // The peer of a session that was left or closed, finishing its goodbyes.
    std::shared_ptr<network::NetworkPeer> m_retiringPeer;
    float m_retiringTime = 0.0f;
    network::NetworkAddress m_hostAddress;
    std::vector<network::NetworkAddress> m_masterServers;
    PlayerList m_players;
    GameMessageHandlers m_gameHandlers;
    PropertiesCallback m_propertiesCallback;
    network::NetworkAddress m_facilitator;
    network::NetworkAddress m_ownClientAddress;
    std::shared_ptr<SessionPlayer> m_localPlayer;
    std::shared_ptr<SessionPlayer> m_hostPlayer;
    std::string m_password;
    std::wstring m_playerName;
    std::wstring m_sessionName;
    std::int32_t m_maxPlayers = MAX_SESSION_PLAYERS;
    const std::uint32_t m_version;
    bool m_isHost = false;
    bool m_isHostPlayer = false;
    bool m_closed = false;
    bool m_connectToAllPlayers = false;
    bool m_acceptingPlayers = false;
    // Since the row was last written on the master server, or the upkeep last found it could not be.
    float m_masterServerTimer = 0.0f;
    // The players and bots the row last written gives; -1 before the first.
    std::int32_t m_listedPlayerCount = -1;
    bool m_facilitatorDialling = false;
    // A facilitator that stays out of reach is reported once, not at every attempt.
    bool m_facilitatorFailureReported = false;
    std::int32_t m_botCount = 0;
    util::Timer m_pongRefreshTimer;
    // Host: a connection that is no player, from the session's time it came or was refused at.
    struct Guest {
        double since = 0.0;
        // Refused connections are answered once.
        bool refused = false;
    };
    std::map<network::NetworkAddress, Guest> m_guests;
    // The seconds of the session's steps so far; a double, so that a host that runs for days still counts them.
    double m_time = 0.0;
    // Host: what each connection makes the session log, a line of each reason a second.
    std::unique_ptr<util::LogLimiter> m_logLimiter;
};

} // namespace tamsic::session
