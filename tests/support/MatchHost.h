#pragma once

#include "engine/core/ConfigFile.h"
#include "engine/network/NetworkMessage.h"
#include "engine/session/Session.h"
#include "game/host/match/GameServer.h"
#include "game/host/match/ServerPlayer.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace testsupport {

// A host of a match on a free loopback port: the game server with the test's game mode, over rules
// that outlive it. Harnesses add the clients they join to it.
template <typename Mode>
class MatchHost {
public:
    MatchHost(const tamsic::util::ConfigFile& rules, std::shared_ptr<Mode> gameMode, const qv::GameServer::Settings& settings)
        : mode(gameMode), server(rules, settings, std::move(gameMode))
    {
    }

    MatchHost(const MatchHost&) = delete;
    MatchHost& operator=(const MatchHost&) = delete;

    // The server's settings with the names a match shows; the rest as the server has them.
    static qv::GameServer::Settings named(const std::wstring& gameName, const std::wstring& hostName)
    {
        qv::GameServer::Settings s;
        s.gameName = gameName;
        s.hostName = hostName;
        return s;
    }

    std::int32_t port() const { return server.getSession()->getLocalAddress().port; }

    // The host's player of that name, or none.
    qv::ServerPlayer* player(const std::wstring& name) const
    {
        for (std::size_t i = 0; i < server.getNumPlayers(); ++i)
            if (server.getPlayerAt(i)->getName() == name)
                return server.getPlayerAt(i);
        return nullptr;
    }

    // The host sends every client a message of the game mode's.
    void send(std::uint32_t id, const std::function<void(tamsic::network::NetworkMessage&)>& write = {})
    {
        tamsic::network::NetworkMessage message(id);
        if (write)
            write(message);
        server.send(message, qv::GameServer::SEND_MODE);
    }

    std::shared_ptr<Mode> mode;
    qv::GameServer server;
};

} // namespace testsupport
