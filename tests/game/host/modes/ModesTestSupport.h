#pragma once

#include "tests/game/host/match/MatchTestSupport.h"

#include "engine/core/ConfigFile.h"
#include "game/host/match/BaseGameModeServer.h"
#include "game/host/match/GameServer.h"
#include "game/host/match/ServerPlayer.h"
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
struct ModeMatch : matchtest::SessionMatch<Mode> {
    using Base = matchtest::SessionMatch<Mode>;
    using Base::clients;
    using Base::mode;
    using Base::server;

    template <typename... Args>
    explicit ModeMatch(const tamsic::util::ConfigFile& rules, std::int32_t maxPlayers, Args&&... args)
        : Base(rules, std::make_shared<Mode>(rules, std::forward<Args>(args)...), settings(maxPlayers))
    {
    }

    static qv::GameServer::Settings settings(std::int32_t maxPlayers)
    {
        qv::GameServer::Settings s = Base::named(L"Modes", L"Own");
        s.maxPlayers = maxPlayers;
        return s;
    }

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
        // The modes' own messages are recorded as well.
        for (const std::span<const tamsic::network::MessageName> list :
            {std::span<const tamsic::network::MessageName>(qv::msg::DEATHMATCH_MESSAGES),
                std::span<const tamsic::network::MessageName>(qv::msg::TUTORIAL_MESSAGES)})
            for (const auto& entry : list)
                client.session.addMessageHandler(entry.id, [&client, entry](const tamsic::network::NetworkMessage& message) {
                    client.received.emplace_back(entry.name, message);
                });
        return Base::join(client, name, own);
    }

    // The host readies and starts; true once the round is live.
    bool startGame(Client& own)
    {
        return this->requestStart(own)
            && advanceUntil(30.0f, [&] { return mode->isRoundLive() && mode->isRoundRunning(); });
    }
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

// The shipped rules, read once for the binary.
inline const tamsic::util::ConfigFile& shippedRules()
{
    copyModeDataFiles();
    static const tamsic::util::ConfigFile rules("data/gameRules.cfg");
    return rules;
}

} // namespace modestest
