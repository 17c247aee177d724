/*
 * Fixes a player's identity at construction and writes it as text.
 */
#include "engine/session/SessionPlayer.h"

namespace tamsic::session {

// The session is kept as a raw pointer without ownership, valid only while that session lives.
SessionPlayer::SessionPlayer(Session* session, std::wstring name, network::NetworkAddress address, Role role)
    : m_session(session)
    , m_name(std::move(name))
    , m_address(std::move(address))
    , m_isHost(role == Role::Host)
{
}

std::wostream& operator<<(std::wostream& stream, const SessionPlayer& player)
{
    return stream << L"[" << player.getName() << L", " << player.getAddress() << L"]";
}

} // namespace tamsic::session
