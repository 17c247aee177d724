/*
 * Runs one session over a network peer, either as its host after create() or as a client after
 * join(). update() drives it: it finishes off a retiring peer, activates queued game handlers,
 * carries out a pending close and then updates the current peer, whose messages are routed to the
 * on... methods. Those change the player list, tell the owner through signals and, on the host,
 * tell the other players. A set m_peer marks the session as in use; leave() and reset() move it to
 * m_retiringPeer, which frees the session for another create() or join().
 */
#include "engine/session/Session.h"

#include "engine/core/Log.h"
#include "engine/network/NetworkMC.h"
#include "engine/network/NetworkMessageNames.h"
#include "engine/network/NetworkPeer.h"
#include "engine/session/HostConnectionBounds.h"
#include "engine/session/JoinRules.h"
#include "engine/session/PayloadReader.h"
#include "engine/session/PlayerRecord.h"
#include "engine/session/PongData.h"
#include "engine/session/SessionMessageIds.h"
#include "platform/os/Clock.h"

#include <algorithm>

namespace tamsic::session {

using network::NetworkAddress;
using network::NetworkMessage;
using network::UNASSIGNED_NETWORK_ADDRESS;
using namespace tamsic::util;

namespace {

// Rebuilding the pong asks the properties callback again, so a changed property shows up within
// this time even when nobody joins or leaves.
constexpr float PONG_REFRESH_SECONDS = 10.0f;
// A peer that is done is closed gracefully and released this long after: its closing notices and the
// messages before them need the other side's answers, and a host and its own client share one thread,
// so releasing it at once would block that thread until the release gives up.
constexpr float PEER_RETIRE_SECONDS = 0.25f;
// A joining peer: the host and, when every player connects to every other, the rest of the largest
// session's players and a facilitator.
constexpr std::int32_t JOIN_CONNECTIONS = MAX_SESSION_PLAYERS + 1;

bool isLoopback(const std::string& host)
{
    return host.rfind("127.", 0) == 0;
}

} // namespace

Session::Session(std::uint32_t version)
    : m_hostAddress(UNASSIGNED_NETWORK_ADDRESS)
    , m_facilitator(UNASSIGNED_NETWORK_ADDRESS)
    , m_ownClientAddress(UNASSIGNED_NETWORK_ADDRESS)
    , m_version(version)
    , m_pongRefreshTimer(PONG_REFRESH_SECONDS)
{
    // Gives the remaining fields the same values that a finished session leaves behind.
    reset();
}

Session::~Session()
{
    // The leaving notice needs the peer, so it goes out before anything is cleared. No further
    // update() will run the retiring time down, so the peer is released here at once.
    leave();
    reset();
    m_retiringPeer.reset();
}

// The peer is remembered by plain pointer, for comparison alone. The peer holds this handler, so a
// shared pointer in it would keep the peer alive through itself.
Session::MessageHandler Session::route(const network::NetworkPeer& peer, void (Session::*handler)(const NetworkMessage&))
{
    // Only the session's current peer reaches the handlers; a retiring one is just finishing its goodbyes.
    return [this, owner = &peer, handler](const NetworkMessage& message) {
        // Retiring the peer empties m_peer, so when a handler leaves the session in the middle of
        // an update, the messages still to come in that update are dropped here.
        if (m_peer.get() == owner)
            (this->*handler)(message);
    };
}

Session::MessageHandler Session::routeCounted(
    const network::NetworkPeer& peer, void (Session::*handler)(const NetworkMessage&))
{
    // Only what a connection sends at will counts: the transport's events (the host's own dialling of
    // the facilitator, a connection's loss, which comes once) are not its doing.
    return [this, routed = route(peer, handler)](const NetworkMessage& message) {
        // The scope lasts until the routed handler returns, so the lines logged while handling the
        // message count against its sender.
        const auto scope = countAgainst(message.getSender());
        routed(message);
    };
}

// The name callback holds a reference to the address, so the address must outlive the returned
// scope. Without a limiter, which create() makes for a host, lines are logged unattributed.
LogLimiter::Scope Session::countAgainst(const NetworkAddress& connection) const
{
    if (!m_logLimiter)
        return LogLimiter::unattributed();
    // Named only when a line is counted: most messages make the host log nothing.
    return m_logLimiter->scope([&connection] { return network::connectionName(connection); });
}

// Hands the peer over to update(), which keeps it running for PEER_RETIRE_SECONDS. It reads
// m_isHost, m_players and m_hostAddress to know whom to disconnect, so it must run before they are
// cleared. A second call does nothing, which lets reset() follow leave().
void Session::retirePeer()
{
    if (!m_peer)
        return;
    if (m_isHost) {
        for (const auto& player : m_players)
            m_peer->disconnect(player->getAddress());
    } else {
        m_peer->disconnect(m_hostAddress);
    }
    // The move empties m_peer. A peer that was still retiring is replaced and loses this owner
    // right away.
    m_retiringPeer = std::move(m_peer);
    m_retiringTime = 0.0f;
}

// The checks and the peer's start come before any field is changed, so a failed create() leaves
// the session unused and ready for another try.
bool Session::create(const HostSettings& settings)
{
    if (m_peer) {
        log(LogLevel::Error, L"Session::create() - The session is already in use!");
        return false;
    }
    const std::size_t nameLength = settings.sessionName.size();
    if (nameLength < MIN_SESSION_NAME_LENGTH || nameLength > MAX_SESSION_NAME_LENGTH) {
        log(LogLevel::Error, L"Session::create() - Invalid session name!");
        return false;
    }
    if (settings.maxPlayers < MIN_SESSION_PLAYERS || settings.maxPlayers > MAX_SESSION_PLAYERS) {
        log(LogLevel::Error, L"Session::create() - Invalid max num players!");
        return false;
    }

    auto peer = std::make_shared<network::NetworkPeer>(platform::os::clockMilliseconds());
    peer->addMessageHandler(network::msg::PeerConnected, route(*peer, &Session::onPeerConnected));
    peer->addMessageHandler(msg::Session_PlayerJoinRequest, routeCounted(*peer, &Session::onPlayerJoinRequest));
    peer->addMessageHandler(msg::Session_PlayerLeaveRequest, routeCounted(*peer, &Session::onPlayerLeaveRequest));
    peer->addMessageHandler(network::msg::ConnectionLost, route(*peer, &Session::onConnectionLost));
    peer->addMessageHandler(msg::Session_GameStartRequest, routeCounted(*peer, &Session::onGameStartRequest));
    peer->addMessageHandler(msg::Session_GameMessage, routeCounted(*peer, &Session::onGameMessage));
    peer->addMessageHandler(network::msg::ConnectionRequestAccepted, route(*peer, &Session::onFacilitatorConnected));
    peer->addMessageHandler(network::msg::ConnectionRequestFailed, route(*peer, &Session::onFacilitatorConnectionFailed));
    peer->setConnectionBounds(HOST_CONNECTION_BOUNDS);
    // Asks for one connection more than the room holds: 17 for a room of 16.
    if (!peer->initialize(settings.maxPlayers + 1, settings.port, settings.password))
        return false;

    m_facilitator.port = settings.facilitatorPort;
    m_sessionName = settings.sessionName;
    m_password = settings.password;
    m_maxPlayers = settings.maxPlayers;
    m_isHost = true;
    m_connectToAllPlayers = settings.connectToAllPlayers;
    // From here on the routed handlers act; until m_peer holds this peer they drop what they get.
    m_peer = peer;
    m_hostAddress = m_peer->getInternalAddress();
    m_acceptingPlayers = true;
    m_logLimiter = std::make_unique<LogLimiter>(settings.logClock);
    // Needs m_peer and the fields set above: without a peer it returns at once, and the pong is
    // built from the name and the limits.
    updatePongMessage();
    m_pongRefreshTimer.start();
    return true;
}

// True means that the attempt has started, not that the host has admitted the player; the answer
// arrives later as a message during update().
bool Session::join(const JoinSettings& settings)
{
    if (m_peer) {
        log(LogLevel::Error, L"Session::join() - The session is already in use!");
        return false;
    }
    if (settings.host == UNASSIGNED_NETWORK_ADDRESS || (settings.host.host.empty() && settings.host.port == 0)) {
        log(LogLevel::Error, L"Session::join() - Invalid host address!");
        return false;
    }
    if (!isValidPlayerName(settings.playerName)) {
        log(LogLevel::Error, L"Session::join() - Invalid player name!");
        return false;
    }

    auto peer = std::make_shared<network::NetworkPeer>(platform::os::clockMilliseconds());
    peer->addMessageHandler(network::msg::ConnectionRequestAccepted, route(*peer, &Session::onConnectionRequestAccepted));
    peer->addMessageHandler(network::msg::ConnectionRequestFailed, route(*peer, &Session::onConnectionRequestFailed));
    peer->addMessageHandler(network::msg::ConnectionLost, route(*peer, &Session::onConnectionLost));
    peer->addMessageHandler(msg::Session_PlayerJoinResponse, route(*peer, &Session::onPlayerJoinResponse));
    peer->addMessageHandler(msg::Session_PlayerJoined, route(*peer, &Session::onPlayerJoined));
    peer->addMessageHandler(msg::Session_PlayerMessage, route(*peer, &Session::onPlayerMessage));
    peer->addMessageHandler(msg::Session_GameMessage, route(*peer, &Session::onGameMessage));
    peer->addMessageHandler(msg::Session_PlayerLeft, route(*peer, &Session::onPlayerLeft));
    peer->addMessageHandler(msg::Session_Closed, route(*peer, &Session::onSessionClosed));
    peer->addMessageHandler(msg::Session_GameStarted, route(*peer, &Session::onGameStarted));
    if (!peer->initialize(JOIN_CONNECTIONS, 0, settings.password)) {
        log(LogLevel::Error, L"Session::join() - Unable to initilize network peer!");
        return false;
    }

    m_playerName = settings.playerName;
    m_facilitator = settings.facilitator;
    m_password = settings.password;
    m_isHostPlayer = settings.isHostPlayer;
    m_peer = peer;
    NetworkAddress target = settings.host;
    // The host is later recognised by comparing senders with m_hostAddress, so the name is
    // replaced by its numeric form before it is stored.
    if (target.host == "localhost")
        target.host = "127.0.0.1";
    m_hostAddress = target;
    if (m_peer->connect(target, settings.password, settings.facilitator))
        return true;
    // The fields are already set when connect() is called, so a failure has to undo them, or the
    // session would stay in use.
    reset();
    return false;
}

void Session::setOwnClientAddress(const NetworkAddress& address)
{
    m_ownClientAddress = address;
}

// Compares the port and asks for a loopback sender instead of comparing whole addresses, so the
// host text given to setOwnClientAddress() does not matter. While no address is set, no sender
// matches.
bool Session::isOwnClient(const NetworkAddress& sender) const
{
    return m_ownClientAddress != UNASSIGNED_NETWORK_ADDRESS && sender.port == m_ownClientAddress.port
        && isLoopback(sender.host);
}

// Clients may be connected to each other as well as to the host, so handlers that change the
// session on a client ask this first.
bool Session::isFromHost(const NetworkMessage& message) const
{
    return message.getSender() == m_hostAddress;
}

// ---- Running session ----

void Session::update(float seconds)
{
    // The session owns the peers' time: one reading of the clock for the whole step.
    const std::uint32_t time = platform::os::clockMilliseconds();
    // Session time in seconds, against which the age of a guest is measured.
    m_time += seconds;
    if (m_retiringPeer) {
        const auto retiring = m_retiringPeer;
        retiring->advanceTime(time);
        retiring->update();
        m_retiringTime += seconds;
        // At 62.5 updates a second, 0.016 s each, the peer is released on the 16th: 15 steps make
        // 0.24 s, 16 make 0.256 s.
        if (m_retiringTime >= PEER_RETIRE_SECONDS)
            m_retiringPeer.reset();
    }
    // Done before the peer's update, so handlers added since the last step get this step's
    // messages, while those added during it wait for the next.
    m_gameHandlers.activatePending();
    // The close is carried out one update after it was noted, so the handler that noted it and the
    // owner's reaction still had the players and the peer.
    if (m_closed) {
        log(LogLevel::Debug, L"Session::update() - The session was closed!");
        reset();
        return;
    }
    if (m_peer) {
        // A handler may leave the session; the peer must outlive its own update.
        const auto peer = m_peer;
        peer->advanceTime(time);
        peer->update();
    }
    // Comes after the peer's update, so messages that arrived in this step are handled before a
    // guest is judged too late.
    if (m_isHost)
        closeGuestsPastGrace();
    if (m_logLimiter)
        m_logLimiter->flushDue();
    if (m_isHost && m_pongRefreshTimer.isRunning()) {
        m_pongRefreshTimer.update(seconds);
        if (m_pongRefreshTimer.isFinished()) {
            m_pongRefreshTimer.start();
            updatePongMessage();
        }
    }
    updateMasterServerConnection(seconds);
}

void Session::addMessageHandler(std::uint32_t id, MessageHandler handler)
{
    m_gameHandlers.add(id, std::move(handler));
}

// False without a peer, as before create() or join() and after leave().
bool Session::send(const NetworkAddress& to, const NetworkMessage& message, network::SendMode mode)
{
    return m_peer && m_peer->sendMessage(to, message, mode);
}

void Session::broadcast(const NetworkMessage& message, network::SendMode mode)
{
    if (m_peer)
        m_peer->broadcastMessage(message, mode);
}

// Sends the notice first, since sending needs m_peer, and then retires the peer. The players and
// the other fields stay until reset(); a second call finds no peer and returns.
void Session::leave()
{
    if (!m_peer)
        return;
    if (m_isHost) {
        NetworkMessage closed = NetworkMessage(msg::Session_Closed);
        // The reason byte. onSessionClosed() ignores a notice that lacks it.
        closed.writeInt8(0);
        broadcast(closed, SEND_MODE);
    } else if (m_peer->isConnected(m_hostAddress)) {
        // A join that never reached the host has nobody to take its leave of.
        send(m_hostAddress, NetworkMessage(msg::Session_PlayerLeaveRequest), SEND_MODE);
    }
    retirePeer();
}

void Session::broadcastPlayerLeft(const NetworkAddress& address)
{
    NetworkMessage left = NetworkMessage(msg::Session_PlayerLeft);
    // Host text and then port, the order in which PayloadReader::readAddress() takes them.
    left.writeString(address.host);
    left.writeInt32(address.port);
    broadcast(left, SEND_MODE);
}

// Clears the host player, then tells the owner, then removes the player from the list. Listeners
// therefore still find him by address or name, but getHostPlayerAddress() no longer gives his.
// lostConnection is 0 for a player who left and 1 for one whose connection broke.
void Session::dropPlayer(const std::shared_ptr<SessionPlayer>& player, std::int32_t lostConnection)
{
    // A player leaves once: what his going makes the owner log is not his connection's doing.
    const auto once = LogLimiter::unattributed();
    if (m_hostPlayer == player)
        m_hostPlayer.reset();
    playerLeft.emit(player, lostConnection);
    removeFromList(player);
}

void Session::onPlayerLeaveRequest(const NetworkMessage& message)
{
    log(LogLevel::Info, L"Session::onPlayerLeaveRequest() - A player wants to leave the session");
    const auto player = findPlayerByAddress(message.getSender());
    // A connection that has not become a player has nothing to leave; it is left to the guest
    // grace time.
    if (!player)
        return;
    dropPlayer(player, 0);
    // Closed before the broadcast, which is meant for those who stay. The local pointer keeps the
    // player usable after his removal from the list.
    closeConnection(player->getAddress());
    broadcastPlayerLeft(player->getAddress());
    updatePongMessage();
}

void Session::closeConnection(const NetworkAddress& address)
{
    if (m_peer)
        m_peer->disconnect(address);
    // Closing it ourselves, we hear no more of it.
    forgetConnection(address);
}

void Session::forgetConnection(const NetworkAddress& address)
{
    // Erasing an address that is not among the guests does nothing, so players and guests can both
    // come through here.
    m_guests.erase(address);
    if (m_logLimiter)
        m_logLimiter->release(network::connectionName(address));
}

void Session::closeGuestsPastGrace()
{
    // Collected first, because closeConnection() erases from m_guests and would invalidate the
    // iterator of a loop over it.
    std::vector<NetworkAddress> due;
    for (const auto& [address, guest] : m_guests)
        if (m_time - guest.since >= GUEST_GRACE_SECONDS)
            due.push_back(address);
    for (const NetworkAddress& address : due) {
        log(LogLevel::Info, L"Session::closeGuestsPastGrace() - closed a connection that did not join: ", address);
        closeConnection(address);
    }
}

// The client's side of broadcastPlayerLeft(). An address that matches no known player is ignored,
// so a repeated notice has no effect.
void Session::onPlayerLeft(const NetworkMessage& message)
{
    if (m_isHost || !isFromHost(message))
        return;
    PayloadReader reader(message);
    NetworkAddress address;
    if (!reader.readAddress(address)) {
        log(LogLevel::Warning, L"Session::onPlayerLeft() - ignored, malformed address");
        return;
    }
    const auto player = findPlayerByAddress(address);
    if (!player)
        return;
    log(LogLevel::Info, L"Session::onPlayerLeft() - ", getOwnExternalAddress(), L" A player has left the session: ", *player);
    dropPlayer(player, 0);
    // m_peer is tested again because a listener of playerLeft may have left the session in the
    // meantime.
    if (m_connectToAllPlayers && m_peer)
        m_peer->disconnect(address);
}

void Session::onConnectionLost(const NetworkMessage& message)
{
    const NetworkAddress& sender = message.getSender();
    PayloadReader reader(message);
    // Stays -1 when the payload is too short, since a failed read leaves the value alone.
    std::int32_t reason = -1;
    reader.readInt32(reason);
    log(LogLevel::Error, L"Session::onConnectionLost() - reason: ", reason);

    if (m_isHost) {
        if (const auto player = findPlayerByAddress(sender)) {
            log(LogLevel::Error, L"Session::onConnectionLost() - Lost connection to player: ", *player);
            // The connection is already gone, so unlike a leave request this path does not
            // disconnect the player.
            dropPlayer(player, 1);
            broadcastPlayerLeft(sender);
            updatePongMessage();
        }
        // A refused joiner changes nothing of the session; for any connection, what is still counted
        // against it is logged.
        forgetConnection(sender);
        return;
    }
    // Losing another player's connection does not remove him on a client; that waits for the
    // host's notice in onPlayerLeft().
    if (sender != m_hostAddress) {
        log(LogLevel::Error, L"Session::onConnectionLost() - ", getOwnExternalAddress(), L" lost connection to: ", sender);
        return;
    }
    log(LogLevel::Error, L"Session::onConnectionLost() - Lost connection to host!");
    // The host's closing notice came first: the owner has already been told once.
    if (m_closed)
        return;
    // Set before the signal, so that the next update() resets the session whatever the listeners
    // do in between.
    m_closed = true;
    sessionClosed.emit(reason);
}

void Session::onSessionClosed(const NetworkMessage& message)
{
    if (m_isHost || !isFromHost(message))
        return;
    PayloadReader reader(message);
    std::uint8_t reason = 0;
    if (!reader.readUInt8(reason)) {
        log(LogLevel::Warning, L"Session::onSessionClosed() - ignored, missing reason");
        return;
    }
    log(LogLevel::Info, L"Session::onSessionClosed() - The host has shut down the session!");
    // The peer is in the middle of its own update here, so the clean-up is left to the next
    // update().
    m_closed = true;
    sessionClosed.emit(reason);
}

void Session::requestGameStart()
{
    // The first test matters: with neither player known, both pointers are null and would compare
    // equal.
    if (m_localPlayer && m_localPlayer == m_hostPlayer)
        send(m_hostAddress, NetworkMessage(msg::Session_GameStartRequest), SEND_MODE);
}

void Session::onGameStartRequest(const NetworkMessage& message)
{
    // The right to start belongs to the connection of the host player; without a host player every
    // request is turned down.
    if (!m_hostPlayer || message.getSender() != m_hostPlayer->getAddress()) {
        log(LogLevel::Info, L"Session::onGameStartRequest() - A non host player is requesting to start the game!");
        return;
    }
    log(LogLevel::Info, L"Session::onGameStartRequest() - ", *m_hostPlayer, L" has requested to start the game!");
    const NetworkMessage started = NetworkMessage(msg::Session_GameStarted);
    broadcast(started, SEND_MODE);
    // The host tells its own owner directly, since onGameStarted() does nothing on a host.
    gameStarted.emit(started);
}

void Session::onGameStarted(const NetworkMessage& message)
{
    if (m_isHost || !isFromHost(message))
        return;
    log(LogLevel::Info, L"Session::onGameStarted() - Received game started event!");
    gameStarted.emit(message);
}

void Session::addBot()
{
    ++m_botCount;
    updatePongMessage();
}

void Session::removeBot()
{
    // Stops at 0, as a negative count would make room for more players than the session holds.
    if (m_botCount > 0)
        --m_botCount;
    updatePongMessage();
}

// Emits no playerLeft and sends the other players no notice, unlike dropPlayer() followed by
// broadcastPlayerLeft(); a caller that wants either has to do it itself.
void Session::removePlayer(const std::shared_ptr<SessionPlayer>& player)
{
    if (!player)
        return;
    if (m_hostPlayer == player)
        m_hostPlayer.reset();
    closeConnection(player->getAddress());
    removeFromList(player);
}

void Session::setPropertiesCallback(PropertiesCallback callback)
{
    m_propertiesCallback = std::move(callback);
}

// Rebuilds the whole pong from the current fields, so it has to be called after a change to the
// players or bots, not before it.
void Session::updatePongMessage()
{
    if (!m_peer)
        return;
    PongData pong;
    pong.version = m_version;
    pong.sessionName = m_sessionName;
    pong.maxPlayers = m_maxPlayers;
    pong.numPlayers = getPlayerCount();
    if (m_propertiesCallback)
        m_propertiesCallback(pong.properties);
    m_peer->setPongMessage(pong.toMessage());
}

// ---- Lookups and records ----

void Session::reset()
{
    m_masterServerClient.reset();
    // Has to precede the lines below, which clear the players, the host address and the host flag
    // that retirePeer() reads.
    retirePeer();
    m_players.clear();
    m_localPlayer.reset();
    m_hostPlayer.reset();
    m_password.clear();
    m_playerName.clear();
    m_sessionName.clear();
    m_hostAddress = UNASSIGNED_NETWORK_ADDRESS;
    m_facilitator = UNASSIGNED_NETWORK_ADDRESS;
    m_ownClientAddress = UNASSIGNED_NETWORK_ADDRESS;
    m_masterServerTimer = 0.0f;
    // No real count is -1, so the first count of the next session differs from it.
    m_listedPlayerCount = -1;
    m_facilitatorDialling = false;
    m_facilitatorFailureReported = false;
    m_maxPlayers = MAX_SESSION_PLAYERS;
    m_isHost = false;
    m_isHostPlayer = false;
    m_closed = false;
    m_connectToAllPlayers = false;
    m_acceptingPlayers = false;
    // The callback goes with the session and must be set again for the next one, while the
    // handlers in m_gameHandlers are kept.
    m_propertiesCallback = nullptr;
    m_botCount = 0;
    m_pongRefreshTimer.reset(PONG_REFRESH_SECONDS);
    // Guests carry a time taken from m_time, so they are cleared together with it; an old entry
    // would be measured against a clock that started again at 0.
    m_guests.clear();
    m_time = 0.0;
    m_logLimiter.reset();
}

std::shared_ptr<SessionPlayer> Session::findPlayerByAddress(const NetworkAddress& address) const
{
    for (const auto& player : m_players) {
        if (player->getAddress() == address)
            return player;
    }
    return nullptr;
}

// Names are compared exactly, so "Ann" and "ann" count as two names.
std::shared_ptr<SessionPlayer> Session::findPlayerByName(const std::wstring& name) const
{
    for (const auto& player : m_players) {
        if (player->getName() == name)
            return player;
    }
    return nullptr;
}

bool Session::isPlayerNameInUse(const std::wstring& name) const
{
    return findPlayerByName(name) != nullptr;
}

NetworkAddress Session::getHostPlayerAddress() const
{
    return m_hostPlayer ? m_hostPlayer->getAddress() : UNASSIGNED_NETWORK_ADDRESS;
}

// The unassigned address stands for "no peer", so callers need not ask for one first.
NetworkAddress Session::getLocalAddress() const
{
    return m_peer ? m_peer->getInternalAddress() : UNASSIGNED_NETWORK_ADDRESS;
}

NetworkAddress Session::getOwnExternalAddress() const
{
    if (!m_peer)
        return UNASSIGNED_NETWORK_ADDRESS;
    // Until a connection is made nobody has told us how we are seen: our own address is what we know.
    const NetworkAddress external = m_peer->getExternalAddress();
    return external != UNASSIGNED_NETWORK_ADDRESS ? external : m_peer->getInternalAddress();
}

void Session::writePlayer(const SessionPlayer& player, NetworkMessage& message) const
{
    // Goes through PlayerRecord, so the layout of a player is kept in one place for writing and
    // reading.
    PlayerRecord{player.getAddress(), player.getName(), player.isHost()}.write(message);
}

// Null when the record is short or its values are refused. The player is made but not yet in
// m_players; adding him is up to the caller.
std::shared_ptr<SessionPlayer> Session::readPlayer(PayloadReader& reader)
{
    PlayerRecord record;
    if (!record.read(reader))
        return nullptr;
    return makePlayer(record);
}

std::shared_ptr<SessionPlayer> Session::makePlayer(const PlayerRecord& record)
{
    const SessionPlayer::Role role = record.isHost ? SessionPlayer::Role::Host : SessionPlayer::Role::Player;
    return std::make_shared<SessionPlayer>(this, record.name, record.address, role);
}

void Session::removeFromList(const std::shared_ptr<SessionPlayer>& player)
{
    // Removes by identity, not by name or address; a player who is not in the list changes
    // nothing.
    m_players.erase(std::remove(m_players.begin(), m_players.end(), player), m_players.end());
}

} // namespace tamsic::session
