#pragma once

#include "engine/core/ConfigFile.h"
#include "engine/network/NetworkAddress.h"
#include "engine/network/NetworkMessage.h"
#include "engine/session/Session.h"
#include "game/host/match/BaseGameModeServer.h"
#include "game/host/match/GameServer.h"
#include "game/shared/GameSettingsRecord.h"
#include "game/host/match/ServerPlayer.h"
#include "game/shared/GameMessages.h"
#include "support/MatchHost.h"
#include "support/Pump.h"
#include "support/SessionGoodbyes.h"
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace matchtest {

constexpr float STEP = 0.016f;

// The least a server game mode must be for the server: it records what the server asks of it and
// lets the test drive the round cycle through the common game-mode operations alone; the lobby and
// the round rules of the host's modes stay out of its way.
class TestGameMode : public qv::BaseGameModeServer {
public:
    TestGameMode() : BaseGameModeServer(rules(), {}) {}

    static const tamsic::util::ConfigFile& rules()
    {
        static const tamsic::util::ConfigFile empty;
        return empty;
    }

    bool canStart() override { return true; }
    void startGame() override
    {
        journal.push_back("startGame");
        GameMode::startGame();
    }
    void update(float dt) override
    {
        journal.push_back("update");
        GameMode::update(dt);
    }
    void endGame() override { GameMode::endGame(); }
    void onRoundStarted() override { GameMode::onRoundStarted(); }
    void onRoundEnded() override { GameMode::onRoundEnded(); }
    void startRoundCountdown() override { GameMode::startRoundCountdown(); }
    void onRoundCountdownFinished() override { GameMode::onRoundCountdownFinished(); }
    qv::GameModeType getGameModeType() const override { return qv::GameModeType::Deathmatch; }
    void createStats() override { journal.push_back("createStats"); }
    void registerHandlers(qv::GameServer& server) override
    {
        journal.push_back("registerHandlers");
        BaseGameModeServer::registerHandlers(server);
        // No joins, leaves, kills or ready changes reach the base's rules: the test plays them.
        m_connections.clear();
    }
    void getGameSettings(qv::GameSettingsRecord& record) const override { record = settings; }
    void removePlayer(qv::ServerPlayer& player) override { removed.push_back(player.getId()); }
    void onPlayerLeft(const std::shared_ptr<tamsic::session::SessionPlayer>& player, std::int32_t reason) override
    {
        left.emplace_back(player->getName(), reason);
    }
    bool isSelectableCity(std::int32_t city) const override { return city >= 0 && city <= 7; }

    // Round start to live play, as the round cycle does it.
    void startLiveRound()
    {
        GameMode::onRoundStarted();
        GameMode::onRoundCountdownFinished();
    }

    qv::GameSettingsRecord settings;
    std::vector<std::string> journal;
    std::vector<std::uint8_t> removed;
    std::vector<std::pair<std::wstring, std::int32_t>> left;
};

// The configuration of a test's host, made before it and gone after it.
struct HostConfig {
    tamsic::util::ConfigFile config;
};

struct Client;

// A game server on a free loopback port with the test game mode.
struct Host : HostConfig, testsupport::MatchHost<TestGameMode> {
    Host() : Host(std::make_shared<TestGameMode>()) {}
    explicit Host(std::shared_ptr<TestGameMode> gameMode)
        : MatchHost(config, std::move(gameMode), settings())
    {
    }
    ~Host() { close(); }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // The host closes while every client that joined it still answers, and all goodbyes are done: the
    // first of them to go, or else the host, does it, once.
    void close();
    // The clients that joined it through Client::join.
    std::vector<Client*> joined;

    static qv::GameServer::Settings settings() { return named(L"Test game", L"Host"); }

    std::shared_ptr<qv::ServerPlayer> makePlayer(const std::shared_ptr<tamsic::session::SessionPlayer>& connection,
        const std::wstring& name, qv::Player::Seat seat = qv::Player::Seat::Guest)
    {
        return std::make_shared<qv::ServerPlayer>(server, config, connection, name, seat, 0, qv::BoardSettings{});
    }

private:
    bool m_closed = false;
};

// A bot: a server player without a connection or a board.
class TestBot : public qv::ServerPlayer {
public:
    TestBot(qv::GameServer& server, const tamsic::util::ConfigFile& config, std::wstring name)
        : ServerPlayer(server, config, std::move(name), 1, Kind::Bot)
    {
    }
};

// A client session that records every game message the host sends it, in order.
struct Client {
    Client()
    {
        for (const auto& entry : qv::msg::GAME_MESSAGES)
            session.addMessageHandler(entry.id, [this, entry](const tamsic::network::NetworkMessage& message) {
                received.emplace_back(entry.name, message);
            });
    }

    bool join(Host& host, const std::wstring& name, bool ownClient = false)
    {
        host.joined.push_back(this);
        beforeGoing = [&host] { host.close(); };
        if (!session.join({.host = tamsic::network::NetworkAddress("127.0.0.1", host.port()),
                           .playerName = name,
                           .isHostPlayer = ownClient}))
            return false;
        if (ownClient)
            host.server.getSession()->setOwnClientAddress(session.getLocalAddress());
        return testsupport::pumpUntil(
            {[&host] { host.server.update(STEP); }, [this] { session.update(STEP); }},
            [&] { return host.server.getSession()->findPlayerByName(name) != nullptr && session.getLocalPlayer(); });
    }

    std::vector<std::string_view> names() const
    {
        std::vector<std::string_view> out;
        for (const auto& [name, message] : received)
            out.push_back(name);
        return out;
    }

    // The last message of that name, with its read position at the start.
    const tamsic::network::NetworkMessage* last(std::string_view name) const
    {
        for (auto it = received.rbegin(); it != received.rend(); ++it)
            if (it->first == name) {
                it->second.setReadPosition(0);
                return &it->second;
            }
        return nullptr;
    }

    void send(std::uint32_t id, const std::function<void(tamsic::network::NetworkMessage&)>& write)
    {
        tamsic::network::NetworkMessage message(id);
        write(message);
        session.sendGameMessageToHost(message, tamsic::session::Session::SEND_MODE);
    }

    ~Client()
    {
        if (beforeGoing)
            beforeGoing();
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    tamsic::session::Session session{qv::GameServer::SESSION_VERSION};
    std::vector<std::pair<std::string_view, tamsic::network::NetworkMessage>> received;
    // What the match he joined does before the first of its clients goes: none once it has been done.
    std::function<void()> beforeGoing;
};

inline void Host::close()
{
    if (m_closed || joined.empty())
        return;
    m_closed = true;
    std::vector<tamsic::session::Session*> sessions;
    testsupport::PumpSteps steps{[this] { server.update(STEP); }};
    for (Client* client : joined) {
        client->beforeGoing = nullptr;
        sessions.push_back(&client->session);
        steps.emplace_back([client] { client->session.update(STEP); });
    }
    EXPECT_TRUE(testsupport::closeAndFinishGoodbyes(*server.getSession(), sessions, steps));
}

// A host with clients on raw sessions, each joined the way the game's client joins: the session
// first, then the player enters once his side reports itself fully connected.
template <typename Mode>
struct SessionMatch : testsupport::MatchHost<Mode> {
    using testsupport::MatchHost<Mode>::MatchHost;
    using testsupport::MatchHost<Mode>::mode;
    using testsupport::MatchHost<Mode>::server;
    using testsupport::MatchHost<Mode>::player;

    ~SessionMatch() { close(); }
    SessionMatch(const SessionMatch&) = delete;
    SessionMatch& operator=(const SessionMatch&) = delete;

    // The host closes and every goodbye is done while all clients still answer, so nobody goes with a
    // goodbye unanswered; the first client to go, or else the match, does it, once.
    void close()
    {
        if (m_closed)
            return;
        m_closed = true;
        std::vector<tamsic::session::Session*> sessions;
        for (Client* client : clients) {
            client->beforeGoing = nullptr;
            sessions.push_back(&client->session);
        }
        EXPECT_TRUE(testsupport::closeAndFinishGoodbyes(*server.getSession(), sessions, steps()));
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

    // Into the session only: the host queues him and accepts the join.
    bool connect(Client& client, const std::wstring& name, bool own = false)
    {
        clients.push_back(&client);
        client.beforeGoing = [this] { close(); };
        if (!client.session.join({.host = tamsic::network::NetworkAddress("127.0.0.1", this->port()),
                                  .playerName = name,
                                  .isHostPlayer = own}))
            return false;
        if (own)
            server.getSession()->setOwnClientAddress(client.session.getLocalAddress());
        return pumpUntil([&] { return client.last("Game_PlayerJoinAccepted") != nullptr; });
    }
    // The client has set up its game: he enters the match.
    bool fullyConnect(Client& client, const std::wstring& name)
    {
        client.send(qv::msg::Game_PlayerFullyConnected, [](tamsic::network::NetworkMessage&) {});
        return pumpUntil([&] { return player(name) != nullptr; });
    }
    bool join(Client& client, const std::wstring& name, bool own = false)
    {
        return connect(client, name, own) && fullyConnect(client, name);
    }

    void ready(Client& client, bool on = true)
    {
        client.send(qv::msg::Game_PlayerChangeReadyRequest, [on](tamsic::network::NetworkMessage& m) { m.writeBool(on); });
    }
    // The host readies and asks for the start; false when the host never has him ready.
    bool requestStart(Client& own)
    {
        ready(own);
        if (!pumpUntil([&] { return server.getHostPlayer() && server.getHostPlayer()->isReady(); }))
            return false;
        own.session.requestGameStart();
        return true;
    }
    // The host readies and starts; true once the round is live.
    bool startGame(Client& own)
    {
        return requestStart(own) && pumpUntil([&] { return mode->isRoundLive() && mode->isRoundRunning(); });
    }

    std::vector<Client*> clients;

private:
    bool m_closed = false;
};

} // namespace matchtest
