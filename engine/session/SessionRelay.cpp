/*
 * Wraps game messages before they go out through the session and unwraps those that come in.
 * Outgoing ones go to the host, to one player or to everybody, and the send mode is passed on as
 * given. An incoming game message must come from an accepted sender and unwrap properly before
 * m_gameHandlers sees it. A player message is handled on clients only, must come from the host,
 * and ends in the local player's messageReceived signal.
 */
#include "engine/session/Session.h"

#include "engine/core/Log.h"
#include "engine/session/GameMessageWrapper.h"

// Game messages wrapped in session messages, and player messages relayed by the host.

namespace tamsic::session {

using network::NetworkAddress;
using network::NetworkMessage;
using network::UNASSIGNED_NETWORK_ADDRESS;
using namespace tamsic::util;

void Session::sendGameMessageToHost(const NetworkMessage& message, network::SendMode mode)
{
    send(m_hostAddress, wrapGameMessage(message), mode);
}

void Session::sendGameMessageToPlayer(const SessionPlayer& player, const NetworkMessage& message, network::SendMode mode)
{
    send(player.getAddress(), wrapGameMessage(message), mode);
}

void Session::broadcastGameMessage(const NetworkMessage& message, network::SendMode mode)
{
    broadcast(wrapGameMessage(message), mode);
}

void Session::onGameMessage(const NetworkMessage& message)
{
    const NetworkAddress& sender = message.getSender();
    // Refused joiners keep their connection for a while; only players may reach the game's handlers.
    const bool known = findPlayerByAddress(sender) != nullptr || (!m_isHost && sender == m_hostAddress);
    // On a client the host's address passes even if no player is found under it; on the host only
    // the player lookup counts.
    if (!known) {
        log(LogLevel::Warning, L"Session::onGameMessage() - dropped, ", sender, L" is not a player of this session");
        return;
    }
    const auto inner = unwrapGameMessage(message);
    if (!inner) {
        log(LogLevel::Warning, L"Session::onGameMessage() - dropped, malformed game message from ", sender);
        return;
    }
    m_gameHandlers.dispatch(*inner);
}

void Session::onPlayerMessage(const NetworkMessage& message)
{
    if (m_isHost || !m_localPlayer || !isFromHost(message))
        return;
    // The lookup serves the log line alone: a sender without a player entry is logged by address
    // and the message is still delivered.
    const auto from = findPlayerByAddress(message.getSender());
    if (from)
        log(LogLevel::Info, L"Session::onPlayerMessage() - Player ", *m_localPlayer, L" received a message from player: ", *from);
    else
        log(LogLevel::Info, L"Session::onPlayerMessage() - Player ", *m_localPlayer, L" received a message from player: ",
            message.getSender());
    const auto inner = unwrapPlayerMessage(message);
    if (!inner) {
        log(LogLevel::Warning, L"Session::onPlayerMessage() - dropped, malformed player message");
        return;
    }
    m_localPlayer->messageReceived.emit(*inner);
}

} // namespace tamsic::session
