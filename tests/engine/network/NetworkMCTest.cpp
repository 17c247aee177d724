/*
 * Runs NetworkMC clients over loopback against real MasterServer objects, against a bare Transport
 * that answers with prepared bytes, and against ports where nobody listens. Nothing moves on its
 * own: a test gives the server and the client their turns inside a pump loop and follows the
 * connection through the status code that the client's update() returns. Some codes are reported
 * by a single update, so the loops keep the code they stopped on. The first fixture leaves the
 * servers to each test, while the second starts with a connected host client and adds a finder on
 * the same server.
 */
#include "NetTestSupport.h"
#include "support/ConnectedMasterServerClient.h"
#include "support/LogCapture.h"
#include "support/ScopedConnectionTimeout.h"

#include "engine/core/Exception.h"
#include "engine/core/Log.h"
#include "engine/network/NetworkMC.h"
#include "platform/net/DatabaseRequest.h"
#include "platform/net/Transport.h"
#include "tools/masterserver/MasterServer.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tamsic::network;
using namespace nettest;
using platform::net::DatabaseRequest;
using platform::net::DatabaseTable;

namespace {

// Holds the connection timeout and the log capture for the length of a test, since several tests
// check which messages the client logged as well as the codes it returned.
class NetworkMCTest : public ::testing::Test {
protected:
    // Polls the client (and whatever else needs a turn) until the condition holds, within the pump's bound.
    static bool poll(const std::function<bool()>& step) { return pumpUntil({}, step); }

    // A port with nobody behind it.
    static NetworkAddress deadAddress()
    {
        // Port 0 lets the system pick a free port. The number has to be read before the shutdown,
        // which gives the port up again so that connection attempts there find no listener.
        platform::net::Transport gone{testsupport::wallTime()};
        gone.startup(1, 0);
        const NetworkAddress address("127.0.0.1", gone.getInternalAddress().port);
        gone.shutdownSilently();
        return address;
    }

    // An attempt at a dead address gets no refusal, so this value decides how long the client
    // waits before it moves on. It has to stay well inside the pump's own bound.
    const testsupport::ScopedConnectionTimeout m_timeout{1000};
    testsupport::LogCapture m_log;
};

} // namespace

// Follows one client through its whole life: a dead first entry in the list, a live second one,
// then the loss of that server.
TEST_F(NetworkMCTest, FirstServerRefusesThenTheSecondAcceptsThenTheConnectionIsLost)
{
    auto server = std::make_unique<tools::MasterServer>(tools::MasterServer::Settings{});
    ASSERT_TRUE(server->start());
    NetworkMC client({deadAddress(), NetworkAddress("127.0.0.1", server->getPort())});
    // Until a server has accepted, requests throw instead of being queued, and the server address
    // is the unassigned one.
    EXPECT_THROW(client.registerGame({}), tamsic::util::Exception);
    EXPECT_THROW(client.queryGames(), tamsic::util::Exception);
    EXPECT_EQ(client.getServerAddress(), UNASSIGNED_NETWORK_ADDRESS);

    // Repeated codes are folded into one entry, so the list shows the order of the changes and
    // does not depend on how many updates each phase took. The last entry, 4, is STATUS_CONNECTED,
    // because the loop ends on it.
    std::vector<std::int32_t> codes;
    ASSERT_TRUE(poll([&] {
        server->update();
        const std::int32_t code = client.update();
        if (codes.empty() || codes.back() != code)
            codes.push_back(code);
        return code == NetworkMC::STATUS_CONNECTED;
    }));
    EXPECT_EQ(codes, (std::vector<std::int32_t>{0, 1, 4}));
    EXPECT_TRUE(m_log.contains(L"NetworkMCImpl::update() - Connection failed, index 0, 127.0.0.1:"));
    EXPECT_TRUE(m_log.contains(L"NetworkMCImpl::connectToNextHost() - Trying next server, index1"));
    EXPECT_EQ(client.getServerAddress(), NetworkAddress("127.0.0.1", server->getPort()));
    // A round trip on loopback can round down to 0, so 0 has to count as a measured ping.
    EXPECT_GE(client.getPing(), 0);

    server->stop();
    server.reset();
    std::int32_t code = 0;
    // The code is stored inside the condition because the loss is reported by one update only: the
    // next call already returns STATUS_NOT_CONNECTED.
    ASSERT_TRUE(poll([&] { return (code = client.update()) != NetworkMC::STATUS_CONNECTED; }));
    EXPECT_EQ(code, NetworkMC::STATUS_LOST);
    EXPECT_EQ(client.update(), NetworkMC::STATUS_NOT_CONNECTED);
}

// A full server answers at once; the server that then accepts is the one to name and to measure.
TEST_F(NetworkMCTest, AfterAFullServerTheAcceptingOneIsTheServerAddress)
{
    // The two servers differ only in the last setting, 0 against 4, and that is what makes the
    // first one full.
    tools::MasterServer full({0, std::nullopt, 0});
    tools::MasterServer open({0, std::nullopt, 4});
    ASSERT_TRUE(full.start());
    ASSERT_TRUE(open.start());
    const NetworkAddress openAddress("127.0.0.1", open.getPort());
    NetworkMC client({NetworkAddress("127.0.0.1", full.getPort()), openAddress});
    // Both servers get a turn in each pass, because the client goes from the first to the second
    // within this one loop.
    ASSERT_TRUE(poll([&] {
        full.update();
        open.update();
        return client.update() == NetworkMC::STATUS_CONNECTED;
    }));
    EXPECT_TRUE(m_log.contains(L"NetworkMCImpl::update() - Connection failed, index 0, 127.0.0.1:"));
    EXPECT_EQ(client.getServerAddress(), openAddress);
    EXPECT_GE(client.getPing(), 0);
}

// Covers lists that cannot lead to a connection: those the constructor rejects, and one where each
// entry is dead.
TEST_F(NetworkMCTest, AllServersRefusingReportsOnceThenStaysNotConnected)
{
    // An empty list and a port above 65535 are rejected at construction, before any attempt is
    // made.
    EXPECT_THROW(NetworkMC({}), tamsic::util::Exception);
    EXPECT_THROW(NetworkMC({NetworkAddress("127.0.0.1", 70000)}), tamsic::util::Exception);

    NetworkMC client({deadAddress(), deadAddress()});
    std::int32_t code = 0;
    // Moving from the first dead entry to the second must still read as STATUS_CONNECTING,
    // otherwise this loop would stop early with another code. STATUS_ALL_FAILED comes once, after
    // the last entry.
    ASSERT_TRUE(poll([&] { return (code = client.update()) != NetworkMC::STATUS_CONNECTING; }));
    EXPECT_EQ(code, NetworkMC::STATUS_ALL_FAILED);
    EXPECT_EQ(client.update(), NetworkMC::STATUS_NOT_CONNECTED);
    EXPECT_TRUE(m_log.contains(L"NetworkMCImpl::connectToNextHost() - no more servers to try"));
}

namespace {

// A host's client connected to a master server that knows build version 42, and a finder connected
// to the same server.
class NetworkMCGamesTest : public testsupport::ConnectedMasterServerClient {
protected:
    NetworkMCGamesTest() : ConnectedMasterServerClient({0, 42, 16}) {}

    // The base set-up has to run first, as the finder connects to the server that it provides.
    void SetUp() override
    {
        ConnectedMasterServerClient::SetUp();
        ASSERT_TRUE(connect(m_finder));
    }

    // The host registers the row; the finder asks for the "Games" table until the row is in it.
    std::vector<NetworkMC::Row> registerAndFind(const NetworkMC::Row& row)
    {
        // The finder is left out of the pumped list and updated in the condition instead, because
        // STATUS_GAMES_RECEIVED is only seen by the caller of update(). A query may be answered
        // before the registration has arrived, which gives an empty table, so the finder asks
        // again until a row appears. If the time runs out, the check below fails and the result is
        // empty.
        m_client.registerGame(row);
        std::vector<NetworkMC::Row> games;
        const bool found = pumpUntil({m_master.stepper(), &m_client}, [&] {
            if (m_finder.update() == NetworkMC::STATUS_GAMES_RECEIVED)
                games = m_finder.getGames();
            if (games.empty())
                m_finder.queryGames();
            return !games.empty();
        });
        EXPECT_TRUE(found);
        return games;
    }

    // Its initializer uses m_master, which is ready by then because base classes are constructed
    // before the members of the derived class.
    NetworkMC m_finder{{m_master.address()}};
};

} // namespace

// The status tells that a reply came, not that it held rows, so callers must be ready for an empty
// list.
TEST_F(NetworkMCGamesTest, AnEmptyGamesTableStillCountsAsReceived)
{
    m_finder.queryGames();
    ASSERT_TRUE(pumpUntil({m_master.stepper()}, [&] { return m_finder.update() == NetworkMC::STATUS_GAMES_RECEIVED; }));
    EXPECT_TRUE(m_finder.getGames().empty());
}

// The host sends no address of its own, yet the row comes back with one. Texts are cut to 255
// characters: of the 300 sent in "motto", 45 are lost.
TEST_F(NetworkMCGamesTest, ARegisteredRowComesBackWithItsTextsCutAndItsAddress)
{
    const std::vector<NetworkMC::Row> games =
        registerAndFind({{"name", "Evening game"}, {"port", "4242"}, {"motto", std::string(300, 'x')}});
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(games[0].at("name"), "Evening game");
    EXPECT_EQ(games[0].at("port"), "4242");
    EXPECT_EQ(games[0].at("motto"), std::string(255, 'x'));
    EXPECT_EQ(games[0].at("address"), "127.0.0.1");
}

// The first registration is confirmed through the finder before the second is sent, so the second
// meets an existing row. The size is tested before rows[0] is touched, and a second row would make
// it 2 and let the loop run out of time.
TEST_F(NetworkMCGamesTest, RegisteringAgainUpdatesTheOneRow)
{
    ASSERT_EQ(registerAndFind({{"name", "Evening game"}}).size(), 1u);
    m_client.registerGame({{"name", "Late game"}});
    const platform::net::DatabaseTable& rows = m_master.server.getGames();
    ASSERT_TRUE(pumpUntil({m_master.stepper(), &m_client}, [&] {
        return rows.getRows().size() == 1
            && rows.getRows()[0][static_cast<std::size_t>(rows.columnIndex("name"))].bytes == "Late game";
    }));
}

// The finder can be pumped like the others here, since the test waits for a stored value and not
// for a passing status.
TEST_F(NetworkMCGamesTest, TheServerInfoTableGivesTheBuildVersion)
{
    m_finder.queryServerInfo();
    ASSERT_TRUE(pumpUntil({m_master.stepper(), &m_finder}, [&] { return m_finder.getBuildVersion() == 42; }));
}

// A stand-in server that answers with whatever bytes the test gives it.
TEST_F(NetworkMCTest, BrokenRepliesAreLoggedAndLeaveTheKnownValues)
{
    // The client is the only one to connect, so it is found at index 0 afterwards. What it sends
    // is received and thrown away.
    platform::net::Transport fake{testsupport::wallTime()};
    ASSERT_TRUE(fake.startup(2, 0));
    fake.setMaximumIncomingConnections(2);
    NetworkMC client({NetworkAddress("127.0.0.1", fake.getInternalAddress().port)});
    ASSERT_TRUE(poll([&] {
        fake.service();
        while (fake.receive()) {
        }
        return client.update() == NetworkMC::STATUS_CONNECTED;
    }));
    const platform::net::Endpoint clientEndpoint = fake.getAddressFromIndex(0);
    auto reply = [&](const DatabaseTable& table) {
        const std::vector<std::uint8_t> bytes = DatabaseRequest::encodeReply(table, SIZE_MAX);
        ASSERT_TRUE(fake.send(bytes.data(), bytes.size(), platform::net::Reliability::ReliableOrdered, 0,
                              clientEndpoint, platform::net::Recipients::Remote));
    };

    // The table has the right column but no row, so there is no version to take and the client's
    // value stays 0.
    DatabaseTable emptyInfo;
    emptyInfo.addColumn("BuildVersion", DatabaseTable::CellType::Numeric);
    reply(emptyInfo);
    // The first byte is the genuine reply id, so the client takes this for a table and fails only
    // while reading the rest.
    const std::uint8_t garbage[] = {DatabaseRequest::TABLE_REPLY, 0xFF, 0xFF, 1};
    fake.send(garbage, sizeof garbage, platform::net::Reliability::ReliableOrdered, 0, clientEndpoint,
              platform::net::Recipients::Remote);

    // The three replies travel reliably and in order, so once the games have arrived the two
    // broken ones have been handled too, and their log lines can be checked without further
    // waiting.
    DatabaseTable games;
    games.addColumn("_a", DatabaseTable::CellType::Binary);
    games.addColumn("_b", DatabaseTable::CellType::Numeric);
    games.addColumn("_c", DatabaseTable::CellType::Numeric);
    games.addColumn("name", DatabaseTable::CellType::Text);
    // The first cell has three bytes, too few for an address, so this row is dropped while the one
    // after it is kept.
    games.addRow() = {DatabaseTable::Cell::text("abc"), {}, {}, DatabaseTable::Cell::text("short address")};
    // The length 6 is given because the bytes contain zeros, which would otherwise end the string.
    // The first four, 0A 00 00 07, read as 10.0.0.7.
    games.addRow() = {DatabaseTable::Cell::text(std::string("\x0A\x00\x00\x07\x10\x00", 6)), {}, {}, DatabaseTable::Cell::text("good")};
    reply(games);

    ASSERT_TRUE(poll([&] {
        fake.service();
        return client.update() == NetworkMC::STATUS_GAMES_RECEIVED;
    }));
    EXPECT_EQ(client.getBuildVersion(), 0);
    EXPECT_TRUE(m_log.contains(L"NetworkMCImpl::update() - server info table holds no build version"));
    EXPECT_TRUE(m_log.contains(L"NetworkMCImpl::update() - Deserialization of table failed."));
    const std::vector<NetworkMC::Row> rows = client.getGames();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("name"), "good");
    EXPECT_EQ(rows[0].at("address"), "10.0.0.7");
}
