#pragma once

#include "tests/game/match/MatchTestSupport.h"

#include "engine/core/ConfigFile.h"
#include "game/match/BaseGameModeServer.h"
#include "game/match/GameServer.h"
#include "game/match/ServerPlayer.h"
#include "support/GameDataFiles.h"
#include "support/Pump.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace modestest {

using matchtest::Client;
using matchtest::STEP;

// The data files the modes read, copied where the tests run.
inline void copyModeDataFiles()
{
    testsupport::copyGameDataFile("data/gameRules.cfg");
    testsupport::copyGameDataFile("data/dpc/mp_mission_group.dpg");
}

// A host running a mode of the test's choice, with its clients on loopback. The host's steps run
// without pause, so the match's clock moves as fast as the host can step it.
template <typename Mode>
struct ModeMatch : testsupport::MatchHost<Mode> {
    using testsupport::MatchHost<Mode>::mode;
    using testsupport::MatchHost<Mode>::server;
    using testsupport::MatchHost<Mode>::player;

    template <typename... Args>
    explicit ModeMatch(const tamsic::ConfigFile& rules, std::int32_t maxPlayers, Args&&... args)
        : testsupport::MatchHost<Mode>(rules, std::make_shared<Mode>(rules, std::forward<Args>(args)...),
                                       settings(maxPlayers))
    {
    }

    static qv::GameServer::Settings settings(std::int32_t maxPlayers)
    {
        qv::GameServer::Settings s = testsupport::MatchHost<Mode>::named(L"Modes", L"Own");
        s.maxPlayers = maxPlayers;
        return s;
    }

    testsupport::PumpSteps steps()
    {
        testsupport::PumpSteps out{[this] { server.update(STEP); }};
        for (Client* client : clients)
            out.emplace_back([client] { client->session.update(STEP); });
        return out;
    }
    bool pumpUntil(const std::function<bool()>& done) { return testsupport::pumpUntil(steps(), done); }
    void pumpFor(int rounds) { testsupport::pumpFor(steps(), rounds); }
    // Game time: the host steps the seconds given, the clients keep up.
    void advance(float seconds)
    {
        const auto count = static_cast<int>(seconds / STEP + 0.5f);
        for (int i = 0; i < count; ++i) {
            server.update(STEP);
            for (Client* client : clients)
                client->session.update(STEP);
        }
    }
    // Steps until the condition holds, at most the seconds of game time given.
    bool advanceUntil(float seconds, const std::function<bool()>& done)
    {
        const auto count = static_cast<int>(seconds / STEP + 0.5f);
        for (int i = 0; i < count && !done(); ++i) {
            server.update(STEP);
            for (Client* client : clients)
                client->session.update(STEP);
        }
        return done();
    }

    bool join(Client& client, const std::wstring& name, bool own = false)
    {
        clients.push_back(&client);
        // The modes' own messages are recorded as well.
        for (const std::span<const tamsic::network::MessageName> list :
            {std::span<const tamsic::network::MessageName>(qv::msg::DEATHMATCH_MESSAGES),
                std::span<const tamsic::network::MessageName>(qv::msg::TUTORIAL_MESSAGES)})
            for (const auto& entry : list)
                client.session.addMessageHandler(entry.id, [&client, entry](const tamsic::network::NetworkMessage& message) {
                    client.received.emplace_back(entry.name, message);
                });
        if (!client.session.join(
                tamsic::network::NetworkAddress("127.0.0.1", this->port()), "", name,
                own, tamsic::network::UNASSIGNED_NETWORK_ADDRESS))
            return false;
        if (own)
            server.getSession()->setOwnClientAddress(client.session.getLocalAddress());
        if (!pumpUntil([&] { return client.last("Game_PlayerJoinAccepted") != nullptr; }))
            return false;
        client.send(qv::msg::Game_PlayerFullyConnected, [](tamsic::network::NetworkMessage&) {});
        return pumpUntil([&] { return player(name) != nullptr; });
    }

    void ready(Client& client)
    {
        client.send(qv::msg::Game_PlayerChangeReadyRequest, [](tamsic::network::NetworkMessage& m) { m.writeBool(true); });
    }

    // The host readies and starts; true once the round is live.
    bool startGame(Client& own)
    {
        ready(own);
        if (!pumpUntil([&] { return server.getHostPlayer() && server.getHostPlayer()->isReady(); }))
            return false;
        own.session.requestGameStart();
        return advanceUntil(30.0f, [&] { return mode->isRoundLive() && mode->isRoundRunning(); });
    }

    std::vector<Client*> clients;
};

inline std::size_t count(const Client& client, std::string_view name)
{
    const auto names = client.names();
    return static_cast<std::size_t>(std::count(names.begin(), names.end(), name));
}

// Every message of that name the client received, with its read position at the start.
inline std::vector<const tamsic::network::NetworkMessage*> all(const Client& client, std::string_view name)
{
    std::vector<const tamsic::network::NetworkMessage*> out;
    for (const auto& [received, message] : client.received)
        if (received == name) {
            message.setReadPosition(0);
            out.push_back(&message);
        }
    return out;
}

} // namespace modestest
