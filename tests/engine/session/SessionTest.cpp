#include "SessionTestSupport.h"
#include "support/LogCapture.h"
#include "support/ScopedConnectionTimeout.h"

#include "engine/core/Log.h"
#include "engine/core/LogFile.h"
#include "engine/core/LogLimiter.h"
#include "engine/network/HashString.h"
#include "engine/network/NetworkPeer.h"
#include "engine/session/JoinRequest.h"
#include "engine/session/JoinResponse.h"
#include "engine/session/JoinRules.h"
#include "engine/session/PlayerRecord.h"
#include "engine/session/Session.h"
#include "engine/session/SessionMessageIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace tamsic::session;
using namespace sessiontest;
using tamsic::util::ConnectionList;
using tamsic::util::LogLevel;
using tamsic::util::LogLimiter;
using tamsic::network::NetworkAddress;
using tamsic::network::NetworkMessage;
using tamsic::network::NetworkPeer;
using tamsic::network::UNASSIGNED_NETWORK_ADDRESS;

namespace {


// One session with everything its signals said.
struct Peer {
    explicit Peer(std::uint32_t version = VERSION) : session(version)
    {
        connections.push_back(session.joinFailed.connect([this](std::int32_t code) { failures.push_back(code); }));
        connections.push_back(session.playerJoined.connect(
            [this](std::shared_ptr<SessionPlayer> p) { joined.push_back(p->getName()); }));
        connections.push_back(session.playerLeft.connect(
            [this](std::shared_ptr<SessionPlayer> p, std::int32_t lost) { left.emplace_back(p->getName(), lost); }));
        connections.push_back(session.sessionClosed.connect([this](std::int32_t reason) { closed.push_back(reason); }));
        connections.push_back(session.gameStarted.connect([this](const NetworkMessage&) { ++started; }));
    }

    bool join(std::int32_t port, const std::wstring& name, bool claimsHost = false, const std::string& host = "127.0.0.1")
    {
        return session.join({.host = NetworkAddress(host, port), .playerName = name, .isHostPlayer = claimsHost});
    }
    bool isJoined() const { return session.getLocalPlayer() != nullptr; }
    bool isSettled() const { return isJoined() || !failures.empty(); }

    Session session;
    std::vector<std::int32_t> failures;
    std::vector<std::wstring> joined;
    std::vector<std::pair<std::wstring, std::int32_t>> left;
    std::vector<std::int32_t> closed;
    int started = 0;
    ConnectionList connections;
};

// A host and its clients; the host leaves first when the game ends.
struct Game {
    explicit Game(std::int32_t maxPlayers = 6, std::uint32_t version = VERSION, LogLimiter::Clock logClock = {})
        : host(version)
    {
        created = host.session.create(
            {.sessionName = L"Game", .maxPlayers = maxPlayers, .logClock = std::move(logClock)});
        port = host.session.getLocalAddress().port;
    }

    ~Game()
    {
        host.session.leave();
        pumpUntil(updaters(), [this] {
            return std::all_of(clients.begin(), clients.end(), [](const auto& c) { return c->session.isIdle(); });
        });
        pumpFor(updaters(), 20); // the closing notices are answered before the peers go
    }

    std::vector<std::function<void()>> updaters()
    {
        std::vector<std::function<void()>> all{stepper(host.session)};
        for (auto& client : clients)
            all.push_back(stepper(client->session));
        return all;
    }

    Peer& addClient(const std::wstring& name, bool claimsHost = false, std::uint32_t version = VERSION)
    {
        clients.push_back(std::make_unique<Peer>(version));
        Peer& client = *clients.back();
        EXPECT_TRUE(client.join(port, name, claimsHost));
        return client;
    }

    bool settle(Peer& client) { return pumpUntil(updaters(), [&client] { return client.isSettled(); }); }

    Peer host;
    bool created = false;
    std::int32_t port = 0;
    std::vector<std::unique_ptr<Peer>> clients;
};

// A game message as a client wraps it.
NetworkMessage gameMessage(const wchar_t* text)
{
    NetworkMessage inner(TO_HOST);
    inner.writeWString(text);
    NetworkMessage wrapper(msg::Session_GameMessage);
    wrapper.writeInt32(static_cast<std::int32_t>(TO_HOST));
    wrapper.writeBytes(inner.getData(), inner.getDataSize(), tamsic::network::LengthPrefix::Int32);
    return wrapper;
}

} // namespace

TEST(SessionHandshake, JoinersAreAdmittedWithNameAndHostRoleOrRefusedWithTheReason)
{
    // One host (version 5, room for 6) and a row per joiner, in order; each row may change the host first.
    struct Row {
        const char* what;
        std::wstring name;
        std::uint32_t version = 5;
        bool claimsHost = false;
        bool isOwnClient = false;
        std::function<void(Session&)> before = nullptr;
        std::int32_t failure = -1; // -1: admitted
        std::wstring admittedAs = L"";
        bool admittedAsHost = false;
    };
    const Row rows[] = {
        {.what = "remote claim with no host player yet", .name = L"Eve", .claimsHost = true, .admittedAs = L"Eve"},
        {.what = "own client claims the host role", .name = L"Own", .claimsHost = true, .isOwnClient = true,
            .admittedAs = L"Own", .admittedAsHost = true},
        {.what = "client version 0", .name = L"Anna", .version = 0, .admittedAs = L"Anna"},
        {.what = "taken name, host claim while a host player exists", .name = L"Anna", .claimsHost = true,
            .isOwnClient = true, .admittedAs = L"Anna(2)"},
        {.what = "versions 4 and 5", .name = L"Bo", .version = 4, .failure = JOIN_INVALID_VERSION},
        {.what = "not accepting", .name = L"Bo", .before = [](Session& h) { h.setAcceptingPlayers(false); },
            .failure = JOIN_NOT_ACCEPTING},
        // The room's last connection: the joiner is connected, then refused.
        {.what = "4 players and 2 bots in 6", .name = L"Bo",
            .before = [](Session& h) { h.setAcceptingPlayers(true); h.addBot(); h.addBot(); },
            .failure = JOIN_SESSION_FULL},
    };

    Game game(6, 5);
    ASSERT_TRUE(game.created);
    Session& host = game.host.session;
    std::size_t admitted = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.before)
            row.before(host);
        Peer& joiner = game.addClient(row.name, row.claimsHost, row.version);
        if (row.isOwnClient)
            host.setOwnClientAddress(joiner.session.getLocalAddress());
        ASSERT_TRUE(game.settle(joiner));
        if (row.failure >= 0) {
            EXPECT_EQ(joiner.failures, std::vector<std::int32_t>{row.failure});
            EXPECT_TRUE(joiner.session.isClosed());
            EXPECT_EQ(host.getPlayers().size(), admitted);
            continue;
        }
        ++admitted;
        ASSERT_TRUE(joiner.isJoined());
        EXPECT_EQ(joiner.session.getLocalPlayer()->getName(), row.admittedAs);
        EXPECT_EQ(joiner.session.getLocalPlayer()->isHost(), row.admittedAsHost);
        const auto onHost = host.findPlayerByName(row.admittedAs);
        ASSERT_TRUE(onHost);
        EXPECT_EQ(onHost->isHost(), row.admittedAsHost);
        EXPECT_EQ(host.getPlayers().size(), admitted);
    }
    EXPECT_EQ(host.getHostPlayer(), host.findPlayerByName(L"Own"));
}

TEST(SessionHandshake, NamesAreRenamedUpToTenThenRefused)
{
    Game game(16);
    ASSERT_TRUE(game.created);
    for (int i = 1; i <= 10; ++i) {
        Peer& client = game.addClient(L"Anna");
        ASSERT_TRUE(game.settle(client));
        ASSERT_TRUE(client.isJoined());
        EXPECT_EQ(client.session.getLocalPlayer()->getName(), i == 1 ? L"Anna" : L"Anna(" + std::to_wstring(i) + L")");
    }
    Peer& eleventh = game.addClient(L"Anna");
    ASSERT_TRUE(game.settle(eleventh));
    EXPECT_EQ(eleventh.failures, std::vector<std::int32_t>{JOIN_NAME_IN_USE});
    // The admitted name is what everybody sees.
    EXPECT_TRUE(game.clients[0]->session.findPlayerByName(L"Anna(10)"));
}

// A joiner picks its own name; the host's log file holds each join line whole, whatever its characters.
TEST(SessionHandshake, TheHostsLogFileHoldsNonLatinNamesInItsJoinLinesWhole)
{
    const std::wstring names[] = {L"\u03A9mega", L"\u73A9\u5BB6\u4E00", L"A\U0001F600B"};
    const tamsic::util::LogLevel before = tamsic::util::getLogLevel();
    std::remove("host.log");
    std::vector<std::int32_t> ports;
    {
        const tamsic::util::LogFile file("host.log", tamsic::util::LogLevel::Info);
        Game game;
        ASSERT_TRUE(game.created);
        for (const std::wstring& name : names) {
            Peer& client = game.addClient(name);
            ASSERT_TRUE(game.settle(client));
            ASSERT_TRUE(client.isJoined());
            ports.push_back(client.session.getLocalAddress().port);
        }
    }
    tamsic::util::setLogLevel(before);

    std::ifstream in("host.log", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find('\0'), std::string::npos);
    for (std::size_t i = 0; i < std::size(names); ++i) {
        const std::string line = "Session::onPlayerJoinRequest() - A Player is requesting to join: ["
            + tamsic::util::wideToUtf8(names[i]) + ", 127.0.0.1:" + std::to_string(ports[i]) + "]\r\n";
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
}

// A joiner's name could hold line breaks, terminal escapes or a right-to-left override: the host cleans
// it before anything uses it, so its log and every list show one plain name, and a name that was
// nothing else is refused as any bad name is.
TEST(SessionHandshake, TheHostCleansAJoinersNameBeforeUsingItAndRefusesOneLeftEmpty)
{
    struct Row {
        std::wstring name;
        std::wstring admittedAs; // empty: refused
    };
    const Row rows[] = {
        {L"E\n[9][9] Fatal - X", L"E[9][9] Fatal - X"},
        {std::wstring(L"N\0U\aL\x1B[2J", 9), L"NUL[2J"},
        {L"\u202Eevil\u2066\x85", L"evil"},
        {L"\r\n\u2028", L""},
    };
    const tamsic::util::LogLevel before = tamsic::util::getLogLevel();
    std::remove("hostile.log");
    {
        const tamsic::util::LogFile file("hostile.log", tamsic::util::LogLevel::Info);
        Game game;
        ASSERT_TRUE(game.created);
        for (const Row& row : rows) {
            Peer& client = game.addClient(row.name);
            ASSERT_TRUE(game.settle(client));
            if (row.admittedAs.empty()) {
                EXPECT_EQ(client.failures, std::vector<std::int32_t>{JOIN_NAME_IN_USE});
                continue;
            }
            ASSERT_TRUE(client.isJoined());
            EXPECT_EQ(client.session.getLocalPlayer()->getName(), row.admittedAs);
            EXPECT_TRUE(game.host.session.findPlayerByName(row.admittedAs));
        }
        EXPECT_EQ(game.host.joined.size(), 3u);
    }
    tamsic::util::setLogLevel(before);

    std::ifstream in("hostile.log", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t lines = 0;
    for (std::size_t start = 0; start < text.size(); ++lines) {
        const std::size_t end = text.find("\r\n", start);
        ASSERT_NE(end, std::string::npos);
        const std::string line = text.substr(start, end - start);
        EXPECT_EQ(line.rfind("[20", 0), 0u) << line;
        EXPECT_TRUE(std::none_of(line.begin(), line.end(), [](char c) { return c >= 0 && c < 0x20; })) << line;
        start = end + 2;
    }
    EXPECT_GT(lines, 0u);
}

TEST(SessionHandshake, BadJoinArgumentsAreRefusedAndLeaveTheSessionIdle)
{
    Session session(VERSION);
    EXPECT_FALSE(session.join({.host = UNASSIGNED_NETWORK_ADDRESS, .playerName = L"Anna"}));
    EXPECT_FALSE(session.join({.host = NetworkAddress("", 0), .playerName = L"Anna"}));
    EXPECT_FALSE(session.join({.host = loopback(1000), .playerName = L""}));
    EXPECT_FALSE(session.join({.host = loopback(1000), .playerName = std::wstring(19, L'x')}));
    EXPECT_TRUE(session.isIdle());
}

TEST(SessionHandshake, BadCreateArgumentsAreRefusedAndLeaveTheSessionIdle)
{
    Session session(VERSION);
    EXPECT_FALSE(session.create({.sessionName = L"", .maxPlayers = 4}));
    EXPECT_FALSE(session.create({.sessionName = std::wstring(33, L'x'), .maxPlayers = 4}));
    EXPECT_FALSE(session.create({.sessionName = L"Game", .maxPlayers = 0}));
    EXPECT_FALSE(session.create({.sessionName = L"Game", .maxPlayers = 17}));
    EXPECT_TRUE(session.isIdle());
}

TEST(SessionHandshake, AJoinToLocalhostGoesToLoopback)
{
    Game game;
    ASSERT_TRUE(game.created);
    game.clients.push_back(std::make_unique<Peer>());
    Peer& client = *game.clients.back();
    ASSERT_TRUE(client.join(game.port, L"Anna", false, "localhost"));
    EXPECT_EQ(client.session.getHostAddress(), loopback(game.port));
    ASSERT_TRUE(game.settle(client));
    EXPECT_TRUE(client.isJoined());
}

TEST(SessionHandshake, ConnectionFailureIsReportedAsJoinFailure)
{
    // Nobody listens on a port that was just released.
    std::int32_t deadPort = 0;
    {
        Game gone;
        ASSERT_TRUE(gone.created);
        deadPort = gone.port;
    }
    Peer client;
    bool started = false;
    {
        const testsupport::ScopedConnectionTimeout quick(300);
        started = client.join(deadPort, L"Anna");
    }
    ASSERT_TRUE(started);
    ASSERT_TRUE(pumpUntil({stepper(client.session)}, [&] { return !client.failures.empty(); }));
    EXPECT_EQ(client.failures, std::vector<std::int32_t>{JOIN_CONNECTION_FAILED});
}

// A client written by hand, to send what our own sessions never send.
struct RawClient {
    RawClient(std::int32_t hostPort) : host(loopback(hostPort))
    {
        peer.addMessageHandler(msg::Session_PlayerJoinResponse, [this](const NetworkMessage& m) {
            results.push_back(static_cast<std::uint8_t>(m.readInt8()));
        });
        peer.initialize(4, 0, "");
        peer.connect(host, "", UNASSIGNED_NETWORK_ADDRESS);
    }
    void send(const NetworkMessage& message) { peer.sendMessage(host, message, Session::SEND_MODE); }
    void requestJoin(const std::wstring& name, bool claimsHost = false, std::uint32_t version = VERSION)
    {
        JoinRequest request;
        request.name = name;
        request.isHostPlayer = claimsHost;
        request.version = version;
        send(request.toMessage());
    }
    std::function<void()> stepper() { return [this] { testsupport::stepOnWallTime(peer); }; }
    // Closes the connection and lets the host answer, so that the peer then goes without waiting.
    void close(const std::vector<std::function<void()>>& updaters)
    {
        peer.disconnect(host);
        pumpFor(updaters, 20);
    }

    NetworkAddress host;
    NetworkPeer peer{testsupport::wallTime()};
    std::vector<int> results;
};

TEST(SessionHandshake, RefusedConnectionsAreReportedAsJoinFailures)
{
    Session guarded(VERSION);
    ASSERT_TRUE(guarded.create({.sessionName = L"Guarded", .password = "secret", .maxPlayers = 4}));
    Peer wrongPassword;
    ASSERT_TRUE(wrongPassword.session.join(
        {.host = loopback(guarded.getLocalAddress().port), .password = "nope", .playerName = L"Anna"}));
    const std::vector<std::function<void()>> pair{stepper(guarded), stepper(wrongPassword.session)};
    ASSERT_TRUE(pumpUntil(pair, [&] { return !wrongPassword.failures.empty(); }));
    EXPECT_EQ(wrongPassword.failures, std::vector<std::int32_t>{JOIN_INVALID_PASSWORD});
    pumpFor(pair, 20); // the refused client closes before it goes

    // One player: the host takes two connections, and both are taken.
    Session small(VERSION);
    ASSERT_TRUE(small.create({.sessionName = L"Small", .maxPlayers = 1}));
    const std::int32_t port = small.getLocalAddress().port;
    RawClient first(port);
    RawClient second(port);
    std::vector<std::function<void()>> all{stepper(small), first.stepper(), second.stepper()};
    ASSERT_TRUE(pumpUntil(all, [&] { return first.peer.isConnected(first.host) && second.peer.isConnected(second.host); }));
    Peer third;
    ASSERT_TRUE(third.join(port, L"Anna"));
    all.push_back(stepper(third.session));
    ASSERT_TRUE(pumpUntil(all, [&] { return !third.failures.empty(); }));
    EXPECT_EQ(third.failures, std::vector<std::int32_t>{JOIN_SESSION_FULL});
    pumpFor(all, 20);
    first.close(all);
    second.close(all);
}

// A host, a raw client that speaks the session's messages by hand and a stranger that never asks to
// join, both connected before the test starts. The host's log limiter counts its seconds on the test's
// clock, which stands still unless the test moves it.
class SessionHostRawRequests : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_game.created);
        m_game.host.session.addMessageHandler(TO_HOST,
            [this](const NetworkMessage& m) { m_hostMessages.push_back(m.readWString()); });
        ASSERT_TRUE(pumpUntil(m_all, [this] {
            return m_raw.peer.isConnected(m_raw.host) && m_stranger.peer.isConnected(m_stranger.host);
        }));
    }

    void TearDown() override
    {
        m_raw.close(m_all);
        m_stranger.close(m_all);
    }

    // The raw client asks to join as "Raw" and is admitted.
    void joinRaw()
    {
        m_raw.requestJoin(L"Raw");
        ASSERT_TRUE(pumpUntil(m_all, [this] { return !m_raw.results.empty(); }));
        ASSERT_EQ(m_raw.results, std::vector<int>{JOIN_ADMITTED});
    }

    Session& host() { return m_game.host.session; }

    // The clients send a join request cut short after what they sent before, and the host handles
    // them: it logs a line for each such request (the first of its kind from each client), so once
    // those lines are there, everything the clients sent before has been handled.
    void handleAllFrom(const std::vector<RawClient*>& clients, const testsupport::LogCapture& log)
    {
        const std::size_t before = log.count(LogLevel::Warning, L"malformed join request");
        for (RawClient* const client : clients) {
            NetworkMessage truncated(msg::Session_PlayerJoinRequest);
            truncated.writeInt32(4);
            client->send(truncated);
        }
        ASSERT_TRUE(pumpUntil(m_all, [&] {
            return log.count(LogLevel::Warning, L"malformed join request") == before + clients.size();
        }));
    }

    // The host's clock moves on by a second of its log limiter's, and the host takes a step.
    void nextLogSecond()
    {
        m_logTime += LogLimiter::INTERVAL_MILLISECONDS;
        host().update(STEP);
    }

    std::uint32_t m_logTime = 0;
    Game m_game{6, VERSION, [this] { return m_logTime; }};
    RawClient m_raw{m_game.port};
    RawClient m_stranger{m_game.port};
    const std::vector<std::function<void()>> m_all{stepper(m_game.host.session), m_raw.stepper(), m_stranger.stepper()};
    std::vector<std::wstring> m_hostMessages;
};

TEST_F(SessionHostRawRequests, NamesOutsideOneToEighteenCharactersAreRefused)
{
    m_raw.requestJoin(L"");
    m_stranger.requestJoin(std::wstring(1000, L'x'));
    ASSERT_TRUE(pumpUntil(m_all, [&] { return !m_raw.results.empty() && !m_stranger.results.empty(); }));
    EXPECT_EQ(m_raw.results, std::vector<int>{JOIN_NAME_IN_USE});
    EXPECT_EQ(m_stranger.results, std::vector<int>{JOIN_NAME_IN_USE});
    EXPECT_TRUE(host().getPlayers().empty());
}

TEST_F(SessionHostRawRequests, ATruncatedJoinRequestGetsNoAnswerAndChangesNothing)
{
    NetworkMessage truncated(msg::Session_PlayerJoinRequest);
    truncated.writeInt32(4);
    m_raw.send(truncated);
    pumpFor(m_all);
    EXPECT_TRUE(m_raw.results.empty());
    EXPECT_TRUE(host().getPlayers().empty());
}

TEST_F(SessionHostRawRequests, ARemoteClaimToTheHostRoleIsAdmittedOnceAsANormalPlayer)
{
    m_raw.requestJoin(L"Raw", true);
    m_raw.requestJoin(L"Raw", true);
    pumpFor(m_all);
    EXPECT_EQ(m_raw.results, std::vector<int>{JOIN_ADMITTED});
    ASSERT_EQ(host().getPlayers().size(), 1u);
    EXPECT_FALSE(host().getPlayers()[0]->isHost());
    EXPECT_FALSE(host().getHostPlayer());
}

TEST_F(SessionHostRawRequests, GameMessagesComeOnlyFromPlayersAndTheGameStartOnlyFromTheHostPlayer)
{
    ASSERT_NO_FATAL_FAILURE(joinRaw());
    m_stranger.send(gameMessage(L"from a stranger"));
    m_raw.send(gameMessage(L"from a player"));
    m_raw.send(NetworkMessage(msg::Session_GameStartRequest));
    pumpFor(m_all);
    EXPECT_EQ(m_hostMessages, std::vector<std::wstring>{L"from a player"});
    EXPECT_EQ(m_game.host.started, 0);
}

// A connection that is no player floods the host with game messages, leave requests and game start
// requests: the host logs the first line of each kind from it, and the count of the rest once the
// second is over.
TEST_F(SessionHostRawRequests, AFloodFromAConnectionThatIsNoPlayerLeavesALineOfEachKindASecond)
{
    testsupport::LogCapture log;
    constexpr int FLOOD = 50;
    for (int i = 0; i < FLOOD; ++i) {
        m_stranger.send(gameMessage(L"from a stranger"));
        m_stranger.send(NetworkMessage(msg::Session_PlayerLeaveRequest));
        m_stranger.send(NetworkMessage(msg::Session_GameStartRequest));
    }
    ASSERT_NO_FATAL_FAILURE(handleAllFrom({&m_stranger}, log));
    EXPECT_EQ(log.count(LogLevel::Warning, L"Session::onGameMessage() - dropped, "), 1u);
    EXPECT_EQ(log.count(LogLevel::Info, L"Session::onPlayerLeaveRequest() - A player wants to leave the session"), 1u);
    EXPECT_EQ(log.count(LogLevel::Info,
                  L"Session::onGameStartRequest() - A non host player is requesting to start the game!"),
        1u);
    nextLogSecond();
    EXPECT_EQ(log.count(L" - 49 lines from 127.0.0.1:"), 3u);
    EXPECT_TRUE(m_hostMessages.empty());
    EXPECT_TRUE(host().getPlayers().empty());
    EXPECT_EQ(m_game.host.started, 0);
}

// Each connection is answered once, with the lines of its check as an honest joiner's; asking again,
// a refused joiner is neither answered nor admitted, nor is a player answered, and the host logs a line
// a second of each, with the count of the rest.
TEST_F(SessionHostRawRequests, AConnectionIsAnsweredOnceAndItsRepeatedRequestsLeaveALineASecond)
{
    testsupport::LogCapture log;
    const std::wstring checked = L"Session::onPlayerJoinRequest() - A Player is requesting to join";
    m_stranger.requestJoin(L"Late", false, VERSION + 1);
    ASSERT_TRUE(pumpUntil(m_all, [&] { return !m_stranger.results.empty(); }));
    EXPECT_EQ(log.count(LogLevel::Info, checked), 2u);
    EXPECT_EQ(log.count(LogLevel::Warning, L"Session::onPlayerJoinRequest() - failed, invalid version"), 1u);
    ASSERT_NO_FATAL_FAILURE(joinRaw());
    EXPECT_EQ(log.count(LogLevel::Info, checked), 4u);

    constexpr int REPEATS = 30;
    for (int i = 0; i < REPEATS; ++i) {
        m_stranger.requestJoin(L"Late");
        m_raw.requestJoin(L"Raw");
    }
    ASSERT_NO_FATAL_FAILURE(handleAllFrom({&m_stranger, &m_raw}, log));
    pumpFor(m_all); // an answer would have reached its client
    EXPECT_EQ(m_stranger.results, std::vector<int>{JOIN_INVALID_VERSION});
    EXPECT_EQ(m_raw.results, std::vector<int>{JOIN_ADMITTED});
    EXPECT_EQ(host().getPlayers().size(), 1u);
    EXPECT_EQ(log.count(LogLevel::Info, checked), 4u);
    EXPECT_EQ(log.count(LogLevel::Warning, L"Session::onPlayerJoinRequest() - dropped, "), 1u);
    EXPECT_EQ(log.count(LogLevel::Warning, L" has already joined"), 1u);
    nextLogSecond();
    EXPECT_EQ(log.count(L" - 29 lines from 127.0.0.1:"), 2u);
}

TEST_F(SessionHostRawRequests, ARefusedJoinerThatDropsItsConnectionChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(joinRaw());
    {
        RawClient refused(m_game.port);
        std::vector<std::function<void()>> withRefused = m_all;
        withRefused.push_back(refused.stepper());
        ASSERT_TRUE(pumpUntil(withRefused, [&] { return refused.peer.isConnected(refused.host); }));
        refused.requestJoin(L"Late", false, 4);
        ASSERT_TRUE(pumpUntil(withRefused, [&] { return !refused.results.empty(); }));
        EXPECT_EQ(refused.results, std::vector<int>{JOIN_INVALID_VERSION});
        refused.close(withRefused);
    }
    pumpFor(m_all);
    EXPECT_EQ(host().getPlayers().size(), 1u);
    EXPECT_TRUE(m_game.host.left.empty());
}

TEST(SessionHostChecks, LostConnectionOfAPlayerIsTold)
{
    Game game;
    ASSERT_TRUE(game.created);
    Peer& watcher = game.addClient(L"Watcher");
    ASSERT_TRUE(game.settle(watcher));
    auto raw = std::make_unique<RawClient>(game.port);
    std::vector<std::function<void()>> all = game.updaters();
    all.push_back([&raw] { if (raw) testsupport::stepOnWallTime(raw->peer); });
    ASSERT_TRUE(pumpUntil(all, [&] { return raw->peer.isConnected(raw->host); }));
    raw->requestJoin(L"Raw");
    ASSERT_TRUE(pumpUntil(all, [&] { return watcher.session.getPlayers().size() == 2; }));

    raw->close({}); // gone without a leave request
    ASSERT_TRUE(pumpUntil(all, [&] { return !game.host.left.empty() && !watcher.left.empty(); }));
    EXPECT_EQ(game.host.left, (std::vector<std::pair<std::wstring, std::int32_t>>{{L"Raw", 1}}));
    EXPECT_EQ(watcher.left, (std::vector<std::pair<std::wstring, std::int32_t>>{{L"Raw", 0}}));
    EXPECT_EQ(game.host.session.getPlayers().size(), 1u);
}

// Connections that do not join, refused or never asking, keep the host's places only for their grace,
// counted from their coming or their refusal: then the host closes them, and a joiner who found no
// room while they lasted finds it.
TEST(SessionHostChecks, ConnectionsThatDoNotJoinAreClosedAfterTheirGraceAndFreeTheirPlaces)
{
    // One player: the host takes two connections.
    Session small(VERSION);
    ASSERT_TRUE(small.create({.sessionName = L"Small", .maxPlayers = 1}));
    const std::int32_t port = small.getLocalAddress().port;
    double hostTime = 0.0;
    RawClient silent(port);
    RawClient refused(port);
    Peer early;
    Peer honest;
    // Long steps, so that the grace takes fewer rounds.
    constexpr float HOST_STEP = 0.05f;
    const std::vector<std::function<void()>> all{[&] {
        small.update(HOST_STEP);
        hostTime += HOST_STEP;
    }, silent.stepper(), refused.stepper(), stepper(early.session), stepper(honest.session)};
    const auto isOpen = [](RawClient& client) { return client.peer.isConnected(client.host); };
    ASSERT_TRUE(pumpUntil(all, [&] { return isOpen(silent) && isOpen(refused); }));

    // A refusal well after its coming: its grace starts again.
    constexpr double LATER = Session::GUEST_GRACE_SECONDS / 2.0;
    ASSERT_TRUE(pumpUntil(all, [&] { return hostTime >= LATER; }));
    const double asked = hostTime;
    refused.requestJoin(L"Late", false, VERSION + 1);
    ASSERT_TRUE(pumpUntil(all, [&] { return !refused.results.empty(); }));
    EXPECT_EQ(refused.results, std::vector<int>{JOIN_INVALID_VERSION});
    ASSERT_TRUE(early.join(port, L"Anna"));
    ASSERT_TRUE(pumpUntil(all, [&] { return early.isSettled(); }));
    EXPECT_EQ(early.failures, std::vector<std::int32_t>{JOIN_SESSION_FULL});
    EXPECT_LT(hostTime, Session::GUEST_GRACE_SECONDS);
    EXPECT_TRUE(isOpen(silent));

    ASSERT_TRUE(pumpUntil(all, [&] { return !isOpen(silent); }));
    EXPECT_GE(hostTime, Session::GUEST_GRACE_SECONDS);
    EXPECT_TRUE(isOpen(refused));
    ASSERT_TRUE(pumpUntil(all, [&] { return !isOpen(refused); }));
    EXPECT_GE(hostTime - asked, Session::GUEST_GRACE_SECONDS);

    ASSERT_TRUE(honest.join(port, L"Bo"));
    ASSERT_TRUE(pumpUntil(all, [&] { return honest.isSettled(); }));
    EXPECT_TRUE(honest.isJoined());
    EXPECT_EQ(small.getPlayers().size(), 1u);
    honest.session.leave();
    pumpFor(all, 20);
}

TEST(SessionClientChecks, OversizedJoinResponseIsIgnoredUntilAGoodOneWhoseNamesAreCleanedAndPlayerMessagesReachTheLocalPlayer)
{
    NetworkPeer fakeHost{testsupport::wallTime()};
    ASSERT_TRUE(fakeHost.initialize(4, 0, ""));
    std::vector<NetworkAddress> requesters;
    fakeHost.addMessageHandler(msg::Session_PlayerJoinRequest, [&](const NetworkMessage& m) { requesters.push_back(m.getSender()); });
    Peer client;
    ASSERT_TRUE(client.join(fakeHost.getInternalAddress().port, L"Anna"));
    const std::vector<std::function<void()>> all{[&] { testsupport::stepOnWallTime(fakeHost); }, stepper(client.session)};
    ASSERT_TRUE(pumpUntil(all, [&] { return requesters.size() == 1; }));
    const NetworkAddress clientAddress = requesters[0];

    // More players than the room holds: refused with a log line, and the client still waits.
    testsupport::LogCapture log(tamsic::util::LogLevel::Error);
    JoinResponse response;
    response.player = {clientAddress, L"Anna", false};
    response.maxPlayers = 2;
    response.otherPlayers = {{loopback(9), L"Host", true}, {loopback(10), L"Ghost", false}};
    fakeHost.sendMessage(clientAddress, response.toMessage(), Session::SEND_MODE);
    ASSERT_TRUE(pumpUntil(all, [&] { return !log.at(tamsic::util::LogLevel::Error).empty(); }));
    EXPECT_EQ(log.at(tamsic::util::LogLevel::Error)[0], L"Session::onPlayerJoinResponse() - ignored, malformed join response");
    EXPECT_FALSE(client.isJoined());
    EXPECT_TRUE(client.failures.empty());
    EXPECT_FALSE(client.session.isClosed());

    // The names a host sends are cleaned as a host cleans a joiner's; one left empty is no record.
    response.maxPlayers = 4;
    response.player.name = L"An\nna";
    response.otherPlayers = {{loopback(9), L"Ho\u202Est", true}, {loopback(10), L"\x1B[2JGhost\r\n", false}};
    fakeHost.sendMessage(clientAddress, response.toMessage(), Session::SEND_MODE);
    ASSERT_TRUE(pumpUntil(all, [&] { return client.isJoined(); }));
    EXPECT_EQ(client.joined, (std::vector<std::wstring>{L"Anna", L"Host", L"[2JGhost"}));
    for (const PlayerRecord& record : {PlayerRecord{loopback(11), L"\u2066\x07", false}, PlayerRecord{loopback(12), L"La\x9Bte", false}}) {
        NetworkMessage joiner(msg::Session_PlayerJoined);
        record.write(joiner);
        fakeHost.sendMessage(clientAddress, joiner, Session::SEND_MODE);
    }
    ASSERT_TRUE(pumpUntil(all, [&] { return client.joined.size() == 4; }));
    EXPECT_EQ(client.joined.back(), L"Late");
    EXPECT_EQ(client.session.getPlayers().size(), 4u);
    EXPECT_EQ(client.session.getHostPlayerAddress(), loopback(9));

    // A player message reaches the local player with the wrapper's sender.
    std::vector<std::pair<std::uint32_t, std::int32_t>> received;
    NetworkAddress sender;
    const tamsic::util::Connection listening = client.session.getLocalPlayer()->messageReceived.connect(
        [&](const NetworkMessage& m) {
            received.emplace_back(m.getId(), m.readInt32());
            sender = m.getSender();
        });
    NetworkMessage playerMessage(msg::Session_PlayerMessage);
    playerMessage.writeInt32(777);
    playerMessage.writeInt32(42);
    fakeHost.sendMessage(clientAddress, playerMessage, Session::SEND_MODE);
    ASSERT_TRUE(pumpUntil(all, [&] { return !received.empty(); }));
    EXPECT_EQ(received, (std::vector<std::pair<std::uint32_t, std::int32_t>>{{777u, 42}}));
    EXPECT_EQ(sender, client.session.getHostAddress());

    client.session.leave();
    pumpFor(all, 20);
}
