/*
 * Runs the master server program as a separate process and takes a public game through it from
 * registration to a joined client. The host registers through its own NetworkMC, a finder fetches
 * the list, and a joiner connects to the listed address by way of the server. pumpUntil is given
 * just the peers, so the update calls inside its conditions are what drive the two NetworkMC
 * objects.
 */
#include "ChildProcess.h"
#include "NetTestSupport.h"

#include "support/ScopedConnectionTimeout.h"
#include "support/TestPaths.h"

#include "engine/core/Log.h"
#include "engine/network/NetworkMC.h"

#include <gtest/gtest.h>

using namespace tamsic::network;
using namespace nettest;

// The whole public-game road: a host registers with the master server program, a second client
// finds it in "Games" and joins it through the program's facilitator.
TEST(MasterServerProcessTest, HostIsFoundThroughGamesAndJoinedThroughTheFacilitator)
{
    const testsupport::ScopedConnectionTimeout timeout(10000);
    useFreshDirectory();
    tamsic::util::setLogLevel(tamsic::util::LogLevel::Debug);
    // Port 0 lets the system choose a free port, which the program announces in its first line.
    ChildProcess server({QV_MASTERSERVER_EXE, "--port", "0", "--build-version", "7", "--lifetime-seconds", "120"});
    ASSERT_TRUE(server.running());
    const std::string banner = server.readLine();
    ASSERT_EQ(banner.rfind("listening on port ", 0), 0u) << banner;
    // "listening on port " is 18 characters long, so the rest is the port number.
    const NetworkAddress masterServer("127.0.0.1", std::stoi(banner.substr(18)));

    NetworkPeer host{testsupport::wallTime()};
    ASSERT_TRUE(host.initialize(4, 0, "pw"));
    Recorder hostLog(host);
    ASSERT_TRUE(host.connect(masterServer, "", UNASSIGNED_NETWORK_ADDRESS));
    NetworkMC hostClient({masterServer});
    NetworkMC finder({masterServer});
    ASSERT_TRUE(pumpUntil({&host}, [&] {
        return hostLog.count(msg::ConnectionRequestAccepted) == 1 && hostClient.update() == NetworkMC::STATUS_CONNECTED
            && finder.update() == NetworkMC::STATUS_CONNECTED;
    }));
    // The port as the master server sees it, which address translation can make differ from the
    // local one.
    const NetworkAddress hostSeen = host.getExternalAddressFor(masterServer);
    hostClient.registerGame({{"name", "Public game"}, {"port", std::to_string(hostSeen.port)}, {"version", "7"}});

    std::vector<NetworkMC::Row> games;
    finder.queryServerInfo();
    ASSERT_TRUE(pumpUntil({&host}, [&] {
        hostClient.update();
        if (finder.update() == NetworkMC::STATUS_GAMES_RECEIVED)
            games = finder.getGames();
        // Asked again while the list is empty, since a query can reach the server before the
        // registration does.
        if (games.empty())
            finder.queryGames();
        return !games.empty() && finder.getBuildVersion() == 7;
    }));
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(games[0]["name"], "Public game");

    NetworkPeer joiner{testsupport::wallTime()};
    ASSERT_TRUE(joiner.initialize(17, 0, "pw"));
    Recorder joinerLog(joiner);
    const NetworkAddress target(games[0]["address"], std::stoi(games[0]["port"]));
    ASSERT_EQ(finder.getServerAddress(), masterServer);
    ASSERT_TRUE(joiner.connect(target, "pw", finder.getServerAddress()));
    ASSERT_TRUE(pumpUntil({&host, &joiner}, [&] {
        hostClient.update();
        finder.update();
        return joinerLog.count(msg::ConnectionRequestAccepted) == 1 && hostLog.count(msg::PeerConnected) == 1;
    }));
    EXPECT_EQ(joinerLog.last(msg::ConnectionRequestAccepted)->getSender(), target);
    // Indexes 0 and 1 show that the joiner connected to the facilitator before the host.
    EXPECT_EQ(joiner.getConnectionIndex(masterServer), 0);
    EXPECT_EQ(joiner.getConnectionIndex(target), 1);
    const std::string natLog = readNatLog();
    EXPECT_NE(natLog.find("attempting nat punchthrough"), std::string::npos);
    EXPECT_EQ(natLog.find("Aborting nat punchthrough"), std::string::npos);
    tamsic::util::setLogLevel(tamsic::util::LogLevel::Info);
}
