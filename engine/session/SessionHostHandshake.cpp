#include "engine/session/Session.h"

#include "engine/core/Log.h"
#include "engine/core/SafeText.h"
#include "engine/session/JoinRequest.h"
#include "engine/session/JoinResponse.h"
#include "engine/session/SessionMessageIds.h"

// The host side of the join handshake, one function per state of a connection that asks to join: its
// coming, its request read, the request checked, and then refused (the connection stays open for its
// grace and holds only the note that it was refused) or admitted (a player of the session, told of the
// others, and the others told of it). A connection is answered once: its later requests are dropped
// with a line.

namespace tamsic::session {

using network::NetworkAddress;
using network::NetworkMessage;
using network::UNASSIGNED_NETWORK_ADDRESS;
using namespace tamsic::util;

void Session::onPeerConnected(const NetworkMessage& message)
{
    // A guest until its request is admitted: it may not keep its place without joining.
    m_guests.insert_or_assign(message.getSender(), Guest{.since = m_time});
}

void Session::onPlayerJoinRequest(const NetworkMessage& message)
{
    if (!m_isHost)
        return;
    const NetworkAddress& sender = message.getSender();
    JoinRequest request;
    if (!request.read(message)) {
        log(LogLevel::Warning, L"Session::onPlayerJoinRequest() - refused, malformed join request from ", sender);
        return;
    }
    // Before anything shows, logs or compares it; a name that was only such characters is no name.
    request.name = cleanPeerText(request.name);
    // One connection is one player: a repeated request would add ghost players that fill the room.
    if (findPlayerByAddress(sender)) {
        log(LogLevel::Warning, L"Session::onPlayerJoinRequest() - refused, ", sender, L" has already joined");
        return;
    }
    // A refused client closes its connection: asking again, it would have the host answer without bound.
    if (const auto guest = m_guests.find(sender); guest != m_guests.end() && guest->second.refused) {
        log(LogLevel::Warning, L"Session::onPlayerJoinRequest() - dropped, ", sender, L" was refused already");
        return;
    }
    // A connection's request is checked once, so the lines of its check are not counted against it.
    const auto once = LogLimiter::unattributed();

    const bool nameValid = isValidPlayerName(request.name);
    std::wstring name = request.name;
    if (nameValid)
        name = findFreePlayerName(request.name, [this](const std::wstring& n) { return isPlayerNameInUse(n); });
    const JoinResult result = checkJoinRequest(sender, request, name, nameValid);
    if (result != JOIN_ADMITTED) {
        refuseJoin(sender, result);
        return;
    }
    admitPlayer(sender, request, name);
}

JoinResult Session::checkJoinRequest(const NetworkAddress& sender, const JoinRequest& request, const std::wstring& name,
                                     bool nameValid) const
{
    if (nameValid)
        log(LogLevel::Info, L"Session::onPlayerJoinRequest() - A Player is requesting to join: [", name, L", ", sender, L"]");
    else
        log(LogLevel::Info, L"Session::onPlayerJoinRequest() - A Player is requesting to join with an invalid name of ",
            request.name.size(), L" characters: ", sender);
    log(LogLevel::Info, L"Session::onPlayerJoinRequest() - A Player is requesting to join: client version: ",
        request.version, L", server version: ", m_version);

    JoinCheck check;
    check.clientVersion = request.version;
    check.hostVersion = m_version;
    check.acceptingPlayers = m_acceptingPlayers;
    check.playerCount = static_cast<std::int32_t>(m_players.size());
    check.botCount = m_botCount;
    check.maxPlayers = m_maxPlayers;
    check.nameValid = nameValid;
    check.nameInUse = nameValid && isPlayerNameInUse(name);

    const JoinResult result = decideJoin(check);
    switch (result) {
    case JOIN_INVALID_VERSION:
        log(LogLevel::Warning, L"Session::onPlayerJoinRequest() - failed, invalid version");
        break;
    case JOIN_NOT_ACCEPTING:
        log(LogLevel::Warning, L"Session::onPlayerJoinRequest() - failed, not accepting players");
        break;
    case JOIN_SESSION_FULL:
        log(LogLevel::Warning, L"Session::onPlayerJoinRequest() - failed, session is full");
        break;
    case JOIN_NAME_IN_USE:
        if (nameValid)
            log(LogLevel::Warning, L"Session::onPlayerJoinRequest() - failed, player name is already in use");
        else
            log(LogLevel::Warning, L"Session::onPlayerJoinRequest() - failed, player name must have 1 to 18 characters");
        break;
    default:
        break;
    }
    return result;
}

void Session::refuseJoin(const NetworkAddress& sender, JoinResult result)
{
    JoinResponse response;
    response.result = result;
    // The refused client closes the connection; the host does once the refusal has had its time to arrive.
    m_guests.insert_or_assign(sender, Guest{.since = m_time, .refused = true});
    send(sender, response.toMessage(), SEND_MODE);
}

void Session::admitPlayer(const NetworkAddress& sender, const JoinRequest& request, const std::wstring& name)
{
    // The host role carries the game start, kicks and bots, so only this process's own client gets it.
    bool isHostPlayer = request.isHostPlayer && !m_hostPlayer;
    if (isHostPlayer && !isOwnClient(sender)) {
        log(LogLevel::Warning, L"Session::onPlayerJoinRequest() - host player claim of ", sender,
            L" refused, admitted as a normal player");
        isHostPlayer = false;
    }
    const SessionPlayer::Role role = isHostPlayer ? SessionPlayer::Role::Host : SessionPlayer::Role::Player;
    m_guests.erase(sender);
    auto player = std::make_shared<SessionPlayer>(this, name, sender, role);
    m_players.push_back(player);
    if (isHostPlayer)
        m_hostPlayer = player;

    JoinResponse response;
    response.result = JOIN_ADMITTED;
    response.connectToAllPlayers = m_connectToAllPlayers;
    response.player = {player->getAddress(), player->getName(), player->isHost()};
    response.maxPlayers = m_maxPlayers;
    for (std::size_t i = 0; i + 1 < m_players.size(); ++i) {
        const SessionPlayer& other = *m_players[i];
        response.otherPlayers.push_back({other.getAddress(), other.getName(), other.isHost()});
    }
    send(sender, response.toMessage(), SEND_MODE);

    if (!response.otherPlayers.empty()) {
        NetworkMessage joined = NetworkMessage(msg::Session_PlayerJoined);
        writePlayer(*player, joined);
        broadcast(joined, SEND_MODE);
    }
    updatePongMessage();
    playerJoined.emit(player);
}

} // namespace tamsic::session
