// An Internet game set up the way docs/running.md says: the shipped game rules with only the master
// server's address set, and the master-server tool on its default port.

#include "game/client/core/GameClient.h"

#include "engine/core/ConfigFile.h"
#include "engine/core/TextConversion.h"
#include "engine/session/Session.h"
#include "engine/session/SessionFinder.h"
#include "game/shared/GameNetBase.h"
#include "game/host/match/GameServer.h"
#include "game/shared/GamePorts.h"
#include "support/LogCapture.h"
#include "support/LoopbackMasterServer.h"
#include "support/LoopbackMatch.h"
#include "support/MatchHost.h"
#include "support/Pump.h"
#include "support/ScopedConnectionTimeout.h"
#include "support/SessionGoodbyes.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using tamsic::network::NetworkAddress;
using tamsic::network::UNASSIGNED_NETWORK_ADDRESS;
using tamsic::session::SessionFinder;
using testsupport::LogCapture;
using tamsic::util::LogLevel;

namespace {


// A loopback address of this process's own, so that the master server can hold the shipped port
// while other test processes do the same on theirs.
std::string ownLoopbackAddress(int last)
{
    const auto pid = static_cast<unsigned>(getpid());
    return "127." + std::to_string(1 + (pid >> 8) % 250) + "." + std::to_string(pid % 256) + "." + std::to_string(last);
}

tamsic::util::ConfigFile shippedRules()
{
    return tamsic::util::ConfigFile(std::string(QV_SOURCE_DIR) + "/data/gameRules.cfg");
}

// The master servers as the front end reads them from the rules.
std::vector<NetworkAddress> masterServersOf(const tamsic::util::ConfigFile& rules)
{
    std::vector<NetworkAddress> servers;
    for (int i = 0; i < 4; ++i) {
        const std::string address = rules.getValue("MasterServerAddress" + std::to_string(i), "");
        if (!address.empty())
            servers.emplace_back(address, rules.getValue<std::int32_t>("MasterServerPort" + std::to_string(i), 0));
    }
    return servers;
}

// A public game hosted with the rules, and the steps that keep it and a master server going.
struct PublicHost : testsupport::MatchHost<testsupport::LoopbackGameMode> {
    explicit PublicHost(const tamsic::util::ConfigFile& rules)
        : MatchHost(rules, std::make_shared<testsupport::LoopbackGameMode>(rules), settings())
    {
    }

    static qv::GameServer::Settings settings()
    {
        qv::GameServer::Settings s = named(L"Internet game", L"Host");
        s.isPublic = true;
        return s;
    }
};

bool mentions(const LogCapture& log, tamsic::util::LogLevel level, const std::wstring& part)
{
    const auto lines = log.at(level);
    return std::any_of(lines.begin(), lines.end(), [&](const std::wstring& line) { return line.find(part) != std::wstring::npos; });
}

std::size_t countMentions(const LogCapture& log, tamsic::util::LogLevel level, const std::wstring& part)
{
    const auto lines = log.at(level);
    return static_cast<std::size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const std::wstring& line) { return line.find(part) != std::wstring::npos; }));
}

std::wstring wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

} // namespace

TEST(InternetGame, ShippedRulesWithOnlyTheAddressSetListAndJoinTheGame)
{
    tamsic::util::ConfigFile rules = shippedRules();
    // The one line docs/running.md asks for; the ports are the shipped ones, and the tool's default.
    const std::int32_t punchThroughPort = qv::readPunchthroughPort(rules);
    ASSERT_EQ(rules.getValue<std::int32_t>("MasterServerPort0", 0), punchThroughPort);
    ASSERT_EQ(punchThroughPort, tools::MasterServer::DEFAULT_PORT);
    const std::string masterHost = ownLoopbackAddress(1);
    rules.setValue("MasterServerAddress0", masterHost.c_str());

    tools::MasterServer::Settings masterSettings;
    masterSettings.port = tools::MasterServer::DEFAULT_PORT;
    masterSettings.bindAddress = masterHost;
    masterSettings.buildVersion = 7;
    testsupport::LoopbackMasterServer master(masterSettings);
    ASSERT_TRUE(master.started) << "the shipped port is taken on " << masterHost;

    LogCapture log(tamsic::util::LogLevel::Info);
    PublicHost host(rules);
    SessionFinder finder(qv::GameNetBase::SESSION_VERSION);
    finder.setMasterServers(masterServersOf(rules));
    std::vector<tamsic::session::SessionInfo> listed;
    tamsic::util::ConnectionList connections;
    connections.push_back(finder.publicSessionsUpdated.connect([&](const SessionFinder::SessionList& list) { listed = list; }));
    const testsupport::PumpSteps steps{[&] { host.server.update(testsupport::MATCH_STEP); }, master.stepper(), [&] { finder.update(testsupport::MATCH_STEP); }};

    // Listed once the host has reached the facilitator; the finder asks again until it is.
    ASSERT_TRUE(testsupport::pumpUntil(steps, [&] { return master.rowCount() == 1; }));
    finder.searchPublic(SessionFinder::Search::Start);
    ASSERT_TRUE(testsupport::pumpUntil(steps, [&] { return !listed.empty(); }));
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].name, L"Internet game");
    EXPECT_EQ(listed[0].port, host.server.getSession()->getLocalAddress().port);

    // Joined the way the server list joins a listed Internet game: through the master server's facilitator.
    ASSERT_NE(finder.getFacilitatorAddress(), UNASSIGNED_NETWORK_ADDRESS);
    qv::GameClient::Settings join;
    join.host = listed[0].host;
    join.port = listed[0].port;
    join.facilitator = NetworkAddress(finder.getFacilitatorAddress().host, punchThroughPort);
    join.playerName = L"Joiner";
    qv::GameClient client(join);
    bool accepted = false;
    connections.push_back(client.joinAccepted.connect([&](const qv::GameSettingsRecord&) { accepted = true; }));
    testsupport::PumpSteps joining = steps;
    joining.emplace_back([&] { client.update(testsupport::MATCH_STEP); });
    EXPECT_TRUE(testsupport::pumpUntil(joining, [&] { return accepted; }));
    EXPECT_TRUE(log.at(LogLevel::Error).empty()) << tamsic::util::toNarrow(log.at(LogLevel::Error).front());
    EXPECT_FALSE(mentions(log, LogLevel::Warning, L"facilitator"));

    // The host closes with the client answering before either goes.
    EXPECT_TRUE(testsupport::closeAndFinishGoodbyes(*host.server.getSession(), {client.getSession().get()}, joining));
}

// The host says which address and port it could not reach, once, and keeps trying.
TEST(InternetGame, AnUnreachableFacilitatorOrMasterServerIsNamedInOneWarning)
{
    const testsupport::ScopedConnectionTimeout quick(300); // attempts to a silent address give up quickly
    const std::string masterHost = ownLoopbackAddress(2);
    tools::MasterServer::Settings masterSettings;
    masterSettings.bindAddress = masterHost;
    testsupport::LoopbackMasterServer master(masterSettings);
    ASSERT_TRUE(master.started);

    const std::string silentHost = ownLoopbackAddress(3);
    struct Case {
        const char* what;
        std::string host;
        std::int32_t masterPort;
        std::wstring tried;
        // The master-server client warns at each attempt (an outage there is rare and short);
        // the facilitator, which the host retries at every upkeep, is reported once.
        bool oncePerOutage;
    };
    const std::vector<Case> cases{
        // The master server answers on a port of its own, the facilitator port is silent.
        {"facilitator", masterHost, master.server.getPort(), wide(masterHost) + L":1338", true},
        {"master server", silentHost, 1338, wide(silentHost) + L":1338", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tamsic::util::ConfigFile rules = shippedRules();
        rules.setValue("MasterServerAddress0", c.host.c_str());
        rules.setValue("MasterServerPort0", c.masterPort);
        LogCapture log(tamsic::util::LogLevel::Debug);
        PublicHost host(rules);
        // Host time runs fast, so that the upkeep tries again within a few steps.
        const testsupport::PumpSteps steps{[&] { host.server.update(1.0f); }, master.stepper()};
        const auto attempts = [&] {
            return countMentions(log, tamsic::util::LogLevel::Debug, c.tried) + countMentions(log, LogLevel::Warning, c.tried);
        };
        ASSERT_TRUE(testsupport::pumpUntil(steps, [&] { return attempts() >= 2; }));
        if (c.oncePerOutage)
            EXPECT_EQ(countMentions(log, LogLevel::Warning, c.tried), 1u);
        else
            EXPECT_GE(countMentions(log, LogLevel::Warning, c.tried), 1u);
        EXPECT_EQ(master.rowCount(), 0u);
        EXPECT_TRUE(log.at(LogLevel::Error).empty());
    }
}

TEST(InternetGame, WithoutAMasterServerNothingIsDialledAndNoErrorLogged)
{
    const tamsic::util::ConfigFile rules = shippedRules();
    ASSERT_TRUE(masterServersOf(rules).empty());
    LogCapture log(tamsic::util::LogLevel::Trace);
    PublicHost host(rules);
    SessionFinder finder(qv::GameNetBase::SESSION_VERSION);
    finder.setMasterServers(masterServersOf(rules));
    finder.createMasterServerClient();
    testsupport::pumpFor({[&] { host.server.update(1.0f); }, [&] { finder.update(1.0f); }}, 20);

    EXPECT_TRUE(log.at(LogLevel::Error).empty()) << tamsic::util::toNarrow(log.at(LogLevel::Error).front());
    EXPECT_FALSE(mentions(log, tamsic::util::LogLevel::Trace, L"Connecting to"));
    EXPECT_FALSE(mentions(log, tamsic::util::LogLevel::Debug, L"connecting to facilitator"));
    EXPECT_TRUE(mentions(log, LogLevel::Warning, L"no master server is set"));
}
