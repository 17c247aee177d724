/*
 * Turns an accepted connection into a place in the host's session. The first handler sends the
 * join request; the answer either closes the session and emits joinFailed, or creates the local
 * player and then the others, and later joins are added one at a time. m_localPlayer is the shared
 * state that orders this: while it is empty, announcements of joins are dropped, and once it is
 * set, a further answer is dropped. A refused or failed session is marked closed, and nothing here
 * opens it again.
 */
#include "engine/session/Session.h"

#include "engine/core/Log.h"
#include "engine/network/ConnectionReason.h"
#include "engine/network/NetworkPeer.h"
#include "engine/session/JoinRequest.h"
#include "engine/session/JoinResponse.h"
#include "engine/session/JoinRules.h"
#include "engine/session/PayloadReader.h"
#include "engine/session/PlayerRecord.h"

// The client side of the join handshake: asking to join once connected, and taking the answer and the
// player list that comes with it.

namespace tamsic::session {

using network::NetworkAddress;
using network::NetworkMessage;
using network::UNASSIGNED_NETWORK_ADDRESS;
using namespace tamsic::util;

// Runs for the facilitator, the host and other players alike, so it first sorts out whose
// connection this is. The request goes out on the host's connection only after m_hostAddress has
// been set to the sender.
void Session::onConnectionRequestAccepted(const NetworkMessage& message)
{
    const NetworkAddress& sender = message.getSender();
    log(LogLevel::Debug, L"Session::onPlayerConnected() - sender: ", sender, L", server address :", m_hostAddress);
    if (sender == m_facilitator) {
        log(LogLevel::Info, L"Connected to facilitator: ", m_facilitator);
        return;
    }
    // The connection index alone decides from here: 0 or 1 goes on as the host, while 2 or higher
    // is logged and sent no join request.
    const std::int32_t index = m_peer->getConnectionIndex(sender);
    if (index != 0 && index != 1) {
        log(LogLevel::Debug, L"Session::onPlayerConnected() - ", getOwnExternalAddress(), L" connected to: ", sender);
        return;
    }
    // After a punch-through this is the host's external address.
    m_hostAddress = sender;
    log(LogLevel::Debug, L"Session::onPlayerConnected() - Connected to server, sending session join request!");
    // The request only claims the host player's role. It takes effect when the host's answer
    // brings back a player record that says so, which onPlayerJoinResponse checks.
    JoinRequest request;
    request.name = m_playerName;
    request.isHostPlayer = m_isHostPlayer;
    request.version = m_version;
    send(m_hostAddress, request.toMessage(), SEND_MODE);
}

void Session::onConnectionRequestFailed(const NetworkMessage& message)
{
    const NetworkAddress& sender = message.getSender();
    if (sender == m_facilitator)
        return; // the peer falls back to a direct connection by itself
    log(LogLevel::Error, L"Session::onPlayerConnectionFailed() - ", getOwnExternalAddress(), L" failed to connected to: ", sender);
    PayloadReader reader(message);
    // The start value keeps the reason defined for a payload that holds none; the result of the
    // read is not needed then.
    std::int32_t reason = -1;
    reader.readInt32(reason);
    // Closed before the signal, so that a listener of joinFailed already sees isClosed() as true.
    m_closed = true;
    joinFailed.emit(joinFailureForConnectionReason(static_cast<network::ConnectionFailure>(reason)));
}

void Session::onPlayerJoinResponse(const NetworkMessage& message)
{
    if (m_isHost || !isFromHost(message))
        return;
    // A second admission would put the local player into the list twice and announce it again.
    if (m_localPlayer) {
        log(LogLevel::Warning, L"Session::onPlayerJoinResponse() - ignored, already joined");
        return;
    }
    JoinResponse response;
    if (!response.read(message)) {
        log(LogLevel::Error, L"Session::onPlayerJoinResponse() - ignored, malformed join response");
        return;
    }

    // A refusal leaves m_localPlayer and the player list untouched. Results without a case below
    // get no log line but still close the session and reach joinFailed.
    if (response.result != JOIN_ADMITTED) {
        switch (response.result) {
        case JOIN_NAME_IN_USE:
            log(LogLevel::Error, L"Session::onPlayerJoinResponse() - Join request failed, name already in use!");
            break;
        case JOIN_SESSION_FULL:
            log(LogLevel::Error, L"Session::onPlayerJoinResponse() - Join request failed, session is full!");
            break;
        case JOIN_NOT_ACCEPTING:
            log(LogLevel::Error, L"Session::onPlayerJoinResponse() - Join request failed, server is not accepting new players!");
            break;
        case JOIN_INVALID_VERSION:
            log(LogLevel::Error, L"Session::onPlayerJoinResponse() - Join request failed, invalid version!");
            break;
        default:
            break;
        }
        m_closed = true;
        joinFailed.emit(response.result);
        return;
    }

    // Stored before the loop below, which reads it to decide whether to dial each existing player.
    m_connectToAllPlayers = response.connectToAllPlayers;
    m_localPlayer = makePlayer(response.player);
    if (m_localPlayer->isHost())
        m_hostPlayer = m_localPlayer;
    log(LogLevel::Info, L"Session::onPlayerJoinResponse() - Join request successful: ", *m_localPlayer);
    // The local player enters the list before the others, so a record with its address among them
    // counts as known and is not added again.
    m_players.push_back(m_localPlayer);
    playerJoined.emit(m_localPlayer);
    m_maxPlayers = response.maxPlayers;

    for (const PlayerRecord& record : response.otherPlayers) {
        auto player = makePlayer(record);
        log(LogLevel::Info, L"Session::onPlayerJoinResponse() - Creating existing player: ", *player);
        // A repeated address keeps the first object, so records A, B, A add two players. The host
        // flag still counts, and m_hostPlayer then points to the object in the list, not to the
        // discarded copy.
        if (auto known = findPlayerByAddress(record.address)) {
            if (record.isHost)
                m_hostPlayer = known;
            continue;
        }
        if (record.isHost)
            m_hostPlayer = player;
        m_players.push_back(player);
        playerJoined.emit(player);
        if (m_connectToAllPlayers && m_peer) {
            log(LogLevel::Info, L"Session::onPlayerJoinResponse() - ", *m_localPlayer, L" Connecting to existing player: ", *player);
            m_peer->connect(player->getAddress(), m_password, m_hostAddress);
        }
    }
}

void Session::onPlayerJoined(const NetworkMessage& message)
{
    if (m_isHost || !m_localPlayer || !isFromHost(message))
        return;
    PayloadReader reader(message);
    auto player = readPlayer(reader);
    if (!player) {
        log(LogLevel::Warning, L"Session::onPlayerJoined() - ignored, malformed player record");
        return;
    }
    if (findPlayerByAddress(player->getAddress()))
        return;
    log(LogLevel::Info, L"Session::onPlayerJoined() - ", *m_localPlayer, L" A player has joined the session: ", *player);
    m_players.push_back(player);
    // Set before playerJoined, so that a listener asking for the host player gets the new one.
    if (player->isHost())
        m_hostPlayer = player;
    playerJoined.emit(player);
}

} // namespace tamsic::session
