#include "SessionTestSupport.h"
#include "support/ScopedConnectionTimeout.h"
#include "support/SessionGoodbyes.h"

#include "engine/network/ConnectionReason.h"
#include "engine/network/HashString.h"
#include "engine/network/NetworkMessageNames.h"
#include "engine/session/Session.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace tamsic::session;
using namespace sessiontest;
using tamsic::util::ConnectionList;
using tamsic::network::NetworkAddress;
using tamsic::network::NetworkMessage;
using tamsic::network::UNASSIGNED_NETWORK_ADDRESS;

namespace {

constexpr std::uint32_t TO_CLIENTS = tamsic::network::hashString("Test_ToClients");
constexpr std::uint32_t ECHO = tamsic::network::hashString("Test_Echo");

NetworkMessage textMessage(std::uint32_t id, const std::wstring& text)
{
    NetworkMessage message(id);
    message.writeWString(text);
    return message;
}

// A session with what its signals and game handlers saw.
struct Member {
    Member()
    {
        connections.push_back(session.playerJoined.connect(
            [this](std::shared_ptr<SessionPlayer> p) { joined.push_back(p->getName()); }));
        connections.push_back(session.playerLeft.connect(
            [this](std::shared_ptr<SessionPlayer> p, std::int32_t lost) { left.emplace_back(p->getName(), lost); }));
        connections.push_back(session.sessionClosed.connect([this](std::int32_t reason) { closed.push_back(reason); }));
        connections.push_back(session.gameStarted.connect([this](const NetworkMessage&) { ++started; }));
        session.addMessageHandler(TO_CLIENTS, [this](const NetworkMessage& m) { received.push_back(m.readWString()); });
    }

    Session session{VERSION};
    std::vector<std::wstring> joined;
    std::vector<std::pair<std::wstring, std::int32_t>> left;
    std::vector<std::int32_t> closed;
    std::vector<std::wstring> received;
    int started = 0;
    ConnectionList connections;
};

} // namespace

// A host whose own client ("Own") joined first, then three remote clients: all joined and each
// knowing the other three before the test starts.
class SessionRunningFour : public ::testing::Test {
protected:
    struct FromClient {
        std::wstring text;
        NetworkAddress sender;
        std::uint32_t senderTime;
        std::uint32_t receiveTime;
    };

    void SetUp() override
    {
        ASSERT_TRUE(m_host.session.create({.sessionName = L"Game", .maxPlayers = 6}));
        const std::int32_t port = m_host.session.getLocalAddress().port;
        m_host.session.addMessageHandler(TO_HOST, [this](const NetworkMessage& m) {
            m_atHost.push_back({m.readWString(), m.getSender(), m.getSenderTime(), m.getReceiveTime()});
        });
        m_all.push_back(stepper(m_host.session));
        for (const wchar_t* name : NAMES) {
            m_clients.push_back(std::make_unique<Member>());
            Member& client = *m_clients.back();
            m_all.push_back(stepper(client.session));
            const bool own = m_clients.size() == 1;
            ASSERT_TRUE(client.session.join({.host = loopback(port), .playerName = name, .isHostPlayer = true}));
            if (own)
                m_host.session.setOwnClientAddress(client.session.getLocalAddress());
            ASSERT_TRUE(pumpUntil(m_all, [&] { return client.session.getLocalPlayer() != nullptr; }));
        }
        ASSERT_TRUE(pumpUntil(m_all, [this] {
            for (const auto& c : m_clients)
                if (c->session.getPlayers().size() != 4)
                    return false;
            return true;
        }));
    }

    // Everybody has finished the goodbyes of the close before the sessions go.
    void TearDown() override
    {
        std::vector<Session*> clients;
        for (const auto& client : m_clients)
            clients.push_back(&client->session);
        EXPECT_TRUE(testsupport::closeAndFinishGoodbyes(m_host.session, clients, m_all));
    }

    Member& own() { return *m_clients[0]; }

    static constexpr const wchar_t* NAMES[] = {L"Own", L"Bo", L"Cy", L"Di"};
    Member m_host;
    std::vector<std::unique_ptr<Member>> m_clients;
    testsupport::PumpSteps m_all;
    std::vector<FromClient> m_atHost;
};

TEST_F(SessionRunningFour, JoinsReachEveryClientInOrderAndTheOwnClientHoldsTheHostPlayer)
{
    // The first joiner got an empty list; the others' joins reached it one by one.
    EXPECT_EQ(own().joined, (std::vector<std::wstring>{L"Own", L"Bo", L"Cy", L"Di"}));
    EXPECT_EQ(m_clients[1]->joined, (std::vector<std::wstring>{L"Bo", L"Own", L"Cy", L"Di"}));
    EXPECT_TRUE(own().session.getLocalPlayer()->isHost());
    EXPECT_EQ(m_host.session.getHostPlayer(), m_host.session.findPlayerByName(L"Own"));
    for (const auto& c : m_clients)
        EXPECT_EQ(c->session.getHostPlayerAddress(), m_host.session.findPlayerByName(L"Own")->getAddress());
}

TEST_F(SessionRunningFour, ClientMessagesReachTheHostWithTheirSenderAndTimes)
{
    for (std::size_t i = 1; i < m_clients.size(); ++i)
        m_clients[i]->session.sendGameMessageToHost(textMessage(TO_HOST, NAMES[i]), Session::SEND_MODE);
    ASSERT_TRUE(pumpUntil(m_all, [&] { return m_atHost.size() == 3; }));
    for (const FromClient& message : m_atHost) {
        const auto player = m_host.session.findPlayerByName(message.text);
        ASSERT_TRUE(player);
        EXPECT_EQ(message.sender, player->getAddress());
        EXPECT_NE(message.receiveTime, 0u);
    }
}

TEST_F(SessionRunningFour, HostMessagesReachEverybodyOrOnlyTheirAddressee)
{
    m_host.session.broadcastGameMessage(textMessage(TO_CLIENTS, L"all"), Session::SEND_MODE);
    m_host.session.sendGameMessageToPlayer(*m_host.session.findPlayerByName(L"Cy"), textMessage(TO_CLIENTS, L"Cy only"),
        Session::SEND_MODE);
    ASSERT_TRUE(pumpUntil(m_all, [&] { return m_clients[2]->received.size() == 2; }));
    pumpFor(m_all, 20);
    for (std::size_t i = 0; i < m_clients.size(); ++i) {
        SCOPED_TRACE("client " + std::to_string(i));
        const std::vector<std::wstring> expected = i == 2 ? std::vector<std::wstring>{L"all", L"Cy only"}
                                                          : std::vector<std::wstring>{L"all"};
        EXPECT_EQ(m_clients[i]->received, expected);
    }
}

TEST_F(SessionRunningFour, OnlyTheHostPlayerStartsTheGame)
{
    m_clients[1]->session.requestGameStart();
    pumpFor(m_all, 20);
    EXPECT_EQ(m_host.started, 0);
    own().session.requestGameStart();
    ASSERT_TRUE(pumpUntil(m_all, [&] {
        for (const auto& c : m_clients)
            if (c->started != 1)
                return false;
        return m_host.started == 1;
    }));
}

TEST_F(SessionRunningFour, ALeavingPlayerIsAnnouncedToTheHostAndEveryClient)
{
    m_clients[3]->session.leave();
    ASSERT_TRUE(pumpUntil(m_all, [&] { return own().left.size() == 1 && m_clients[1]->left.size() == 1; }));
    EXPECT_EQ(m_host.left, (std::vector<std::pair<std::wstring, std::int32_t>>{{L"Di", 0}}));
    EXPECT_EQ(own().left, (std::vector<std::pair<std::wstring, std::int32_t>>{{L"Di", 0}}));
    EXPECT_EQ(m_host.session.getPlayers().size(), 3u);
}

// Each client hears the close once and is idle after its next update.
TEST_F(SessionRunningFour, ClosingTheSessionClosesEveryClientOnce)
{
    m_host.session.leave();
    ASSERT_TRUE(pumpUntil(m_all, [&] {
        for (const auto& c : m_clients)
            if (c->session.isClosed() == false && !c->session.isIdle())
                return false;
        return true;
    }));
    pumpFor(m_all, 20);
    for (std::size_t i = 0; i < m_clients.size(); ++i) {
        SCOPED_TRACE("client " + std::to_string(i));
        EXPECT_EQ(m_clients[i]->closed, std::vector<std::int32_t>{0});
        EXPECT_TRUE(m_clients[i]->session.isIdle());
        EXPECT_TRUE(m_clients[i]->session.getPlayers().empty());
    }
}

TEST(SessionRunning, HandlersAddedDuringAnUpdateActFromTheNext)
{
    Member host;
    ASSERT_TRUE(host.session.create({.sessionName = L"Game", .maxPlayers = 4}));
    Member client;
    ASSERT_TRUE(client.session.join({.host = loopback(host.session.getLocalAddress().port), .playerName = L"Anna"}));
    const std::vector<std::function<void()>> all{stepper(host.session), stepper(client.session)};
    ASSERT_TRUE(pumpUntil(all, [&] { return client.session.getLocalPlayer() != nullptr; }));

    std::vector<std::string> calls;
    host.session.addMessageHandler(TO_HOST, [&](const NetworkMessage& m) {
        calls.push_back("first " + std::to_string(m.readInt32()));
        if (calls.size() == 1)
            host.session.addMessageHandler(TO_HOST, [&](const NetworkMessage& again) {
                calls.push_back("late " + std::to_string(again.readInt32()));
            });
    });
    host.session.addMessageHandler(TO_HOST, [&](const NetworkMessage& m) { calls.push_back("second " + std::to_string(m.readInt32())); });

    const auto sendToHost = [&](std::int32_t value) {
        NetworkMessage message(TO_HOST);
        message.writeInt32(value);
        client.session.sendGameMessageToHost(message, Session::SEND_MODE);
    };
    // The handler added while the first message is handled never sees that message, but every later one.
    sendToHost(1);
    ASSERT_TRUE(pumpUntil(all, [&] { return calls.size() == 2; }));
    sendToHost(2);
    ASSERT_TRUE(pumpUntil(all, [&] { return calls.size() == 5; }));
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1", "second 1", "first 2", "second 2", "late 2"}));

    host.session.leave();
    ASSERT_TRUE(pumpUntil(all, [&] { return client.session.isIdle(); }));
}

namespace {

// The host half of the two-process test: echoes every message back to its sender, and ends once
// its one player has come and gone. Bounded, so a lost parent cannot leave it running.
int runHostProcess(int portPipe)
{
    Session host(VERSION);
    if (!host.create({.sessionName = L"Apart", .maxPlayers = 4}))
        return 2;
    const std::int32_t port = host.getLocalAddress().port;
    if (write(portPipe, &port, sizeof port) != sizeof port)
        return 3;
    close(portPipe);
    host.addMessageHandler(ECHO, [&host](const NetworkMessage& m) {
        const auto player = host.findPlayerByAddress(m.getSender());
        if (player)
            host.sendGameMessageToPlayer(*player, textMessage(ECHO, L"echo " + m.readWString()), Session::SEND_MODE);
    });
    bool hadPlayer = false;
    const bool cameAndWent = pumpUntil({stepper(host)}, [&] {
        hadPlayer = hadPlayer || !host.getPlayers().empty();
        return hadPlayer && host.getPlayers().empty();
    });
    return cameAndWent ? 0 : 4;
}

// Forks a process that hosts a session; gives its pid and port, or a pid of -1 when it did not start.
std::pair<pid_t, std::int32_t> startHostProcess()
{
    int fds[2];
    if (pipe(fds) != 0)
        return {-1, 0};
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return {-1, 0};
    }
    if (child == 0) {
        close(fds[0]);
        _exit(runHostProcess(fds[1]));
    }
    close(fds[1]);
    std::int32_t port = 0;
    const ssize_t got = read(fds[0], &port, sizeof port);
    close(fds[0]);
    return {child, got == static_cast<ssize_t>(sizeof port) ? port : 0};
}

} // namespace

TEST(SessionRunning, AHostInAnotherProcessAdmitsAndEchoesAndEndsOnceItsPlayerLeft)
{
    const auto [child, port] = startHostProcess();
    ASSERT_GT(child, 0);
    ASSERT_NE(port, 0);

    {
        Member client;
        std::vector<std::wstring> echoes;
        client.session.addMessageHandler(ECHO, [&](const NetworkMessage& m) { echoes.push_back(m.readWString()); });
        ASSERT_TRUE(client.session.join({.host = loopback(port), .playerName = L"Anna"}));
        ASSERT_TRUE(pumpUntil({stepper(client.session)}, [&] { return client.session.getLocalPlayer() != nullptr; }));
        EXPECT_EQ(client.session.getLocalPlayer()->getName(), L"Anna");
        client.session.sendGameMessageToHost(textMessage(ECHO, L"hello"), Session::SEND_MODE);
        ASSERT_TRUE(pumpUntil({stepper(client.session)}, [&] { return !echoes.empty(); }));
        EXPECT_EQ(echoes, std::vector<std::wstring>{L"echo hello"});
        client.session.leave();
        pumpFor({stepper(client.session)}, 20); // lets the goodbyes be answered
    }

    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A host whose process dies says nothing: its client learns it from the timed-out connection, tells
// its owner once with the loss reason and is idle after its next update.
TEST(SessionRunning, ClientOfAHostThatDiesIsClosedWithTheTimeout)
{
    const auto [child, port] = startHostProcess();
    ASSERT_GT(child, 0);
    ASSERT_NE(port, 0);

    // The short timeout holds for the whole connection, the established one included, and no longer.
    const testsupport::ScopedConnectionTimeout shortTimeout(1000);
    Member client;
    ASSERT_TRUE(client.session.join({.host = loopback(port), .playerName = L"Anna"}));
    const bool joined = pumpUntil({stepper(client.session)}, [&] { return client.session.getLocalPlayer() != nullptr; });
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(joined);

    ASSERT_TRUE(pumpUntil({stepper(client.session)}, [&] { return !client.closed.empty(); }));
    client.session.update(STEP);
    EXPECT_EQ(client.closed, std::vector<std::int32_t>{static_cast<std::int32_t>(tamsic::network::ConnectionLoss::TimedOut)});
    EXPECT_TRUE(client.session.isIdle());
    EXPECT_TRUE(client.session.getPlayers().empty());
}
