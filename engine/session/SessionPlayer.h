#pragma once

#include "engine/core/Signal.h"
#include "engine/network/NetworkAddress.h"
#include "engine/network/NetworkMessage.h"

#include <cstdint>
#include <ostream>
#include <string>

namespace tamsic::session {

class Session;

// One player of a session as the host admitted it; shared by the session's list and its users.
class SessionPlayer {
public:
    // The host player carries the game start, kicks and bots; every other player is a plain one.
    enum class Role : std::uint8_t { Player, Host };

    SessionPlayer(Session* session, std::wstring name, network::NetworkAddress address, Role role);
    SessionPlayer(const SessionPlayer&) = delete;
    SessionPlayer& operator=(const SessionPlayer&) = delete;

    // Raised on a client's own player for each player message the host sends it.
    util::Signal<const network::NetworkMessage&> messageReceived;

    Session* getSession() const { return m_session; }
    const std::wstring& getName() const { return m_name; }
    const network::NetworkAddress& getAddress() const { return m_address; }
    bool isHost() const { return m_isHost; }

private:
    Session* const m_session;
    const std::wstring m_name;
    const network::NetworkAddress m_address;
    const bool m_isHost;
};

// "[name, host:port]"
std::wostream& operator<<(std::wostream& stream, const SessionPlayer& player);

} // namespace tamsic::session
