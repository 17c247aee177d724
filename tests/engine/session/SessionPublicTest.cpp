#include "SessionTestSupport.h"
#include "support/LogCapture.h"
#include "support/LoopbackMasterServer.h"
#include "support/ScopedConnectionTimeout.h"

#include "engine/network/NetworkMC.h"
#include "engine/session/Session.h"
#include "engine/session/SessionFinder.h"
#include "tools/masterserver/MasterServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace tamsic::session;
using namespace sessiontest;
using tamsic::network::NetworkAddress;
using tamsic::network::NetworkMC;

namespace {

// Session time runs fast for hosts here, so that their 10-second upkeep comes within a few steps.
constexpr float HOST_STEP = 1.0f;
constexpr float SEARCH_ROUND = 10.0f;

// The master server the public tests register with and search.
struct MasterServer : testsupport::LoopbackMasterServer {
    explicit MasterServer(std::optional<std::int32_t> buildVersion = 7)
        : LoopbackMasterServer({0, buildVersion, 64})
    {
    }
};

// A port nobody answers on, and attempts to it that give up quickly.
class DeadMasterServer {
public:
    DeadMasterServer()
    {
        MasterServer gone;
        m_address = gone.address();
    }
    const NetworkAddress& address() const { return m_address; }

private:
    testsupport::ScopedConnectionTimeout m_quickAttempts{300};
    NetworkAddress m_address;
};

} // namespace

TEST(SessionPublic, HostRegisteredListedKeptAndLost)
{
    MasterServer master;
    ASSERT_TRUE(master.started);
    Session host(VERSION);
    ASSERT_TRUE(
        host.create({.sessionName = L"Public \u00e9", .maxPlayers = 4, .facilitatorPort = master.server.getPort()}));
    host.setPropertiesCallback([](Session::Properties& properties) { properties["mode"] = "0"; });
    host.registerPublicServer({master.address()});
    const std::int32_t port = host.getLocalAddress().port;
    const auto hostStep = [&host] { host.update(HOST_STEP); };

    ASSERT_TRUE(pumpUntil({hostStep, master.stepper()}, [&] { return master.rowCount() == 1; }));

    Browser browser;
    browser.finder.setMasterServers({master.address()});
    browser.finder.searchPublic(SessionFinder::Search::Start);
    const std::vector<std::function<void()>> all{hostStep, master.stepper(), browser.stepper()};
    ASSERT_TRUE(pumpUntil(all, [&] { return !browser.publicLists.empty(); }));
    ASSERT_EQ(browser.publicLists.back().size(), 1u);
    const SessionInfo info = browser.publicLists.back()[0];
    EXPECT_TRUE(info.isPublic);
    EXPECT_EQ(info.host, "127.0.0.1");
    EXPECT_EQ(info.port, port);
    EXPECT_EQ(info.name, L"Public \u00e9");
    EXPECT_EQ(info.maxNumPlayers, 4);
    EXPECT_EQ(info.numPlayers, 0);
    EXPECT_EQ(info.version, static_cast<std::int32_t>(VERSION));
    EXPECT_EQ(info.properties.at("mode"), "0");
    EXPECT_EQ(browser.found.size(), 1u);

    // The next round lists it again: the same session, with its ping and age kept.
    browser.finder.update(SEARCH_ROUND);
    ASSERT_TRUE(pumpUntil(all, [&] { return browser.publicLists.size() == 2; }));
    ASSERT_EQ(browser.publicLists.back().size(), 1u);
    EXPECT_EQ(browser.found.size(), 1u);
    EXPECT_TRUE(browser.lost.empty());
    EXPECT_EQ(browser.finder.getBuildVersion(), 7);

    // A player joins the listed host through the master server, which introduces the two.
    Session joiner(VERSION);
    ASSERT_TRUE(joiner.join(
        {.host = NetworkAddress(info.host, info.port), .playerName = L"Far", .facilitator = master.address()}));
    std::vector<std::function<void()>> withJoiner = all;
    withJoiner.push_back(stepper(joiner));
    ASSERT_TRUE(pumpUntil(withJoiner, [&] { return joiner.getLocalPlayer() != nullptr; }));
    EXPECT_EQ(joiner.getLocalPlayer()->getName(), L"Far");
    joiner.leave();
    ASSERT_TRUE(pumpUntil(withJoiner, [&] { return host.getPlayers().empty(); }));

    // Once the host is gone its row goes, and the next list loses it.
    host.reset();
    ASSERT_TRUE(pumpUntil(all, [&] { return master.rowCount() == 0; }));
    browser.finder.update(SEARCH_ROUND);
    ASSERT_TRUE(pumpUntil(all, [&] { return browser.publicLists.size() == 3; }));
    EXPECT_TRUE(browser.publicLists.back().empty());
    ASSERT_EQ(browser.lost.size(), 1u);
    EXPECT_EQ(browser.lost[0].port, port);
}

// A player joining or leaving a listed game is written to its row well before the host's 10-second
// upkeep, so a browser's next list gives the count the game has; but no sooner than a second of the
// host's time after the row was last written, whatever wrote it, so players coming and going at will
// cannot make the host write to the master server more often than that.
TEST(SessionPublic, AListedCountFollowsThePlayersByTheListsNextRefresh)
{
    MasterServer master;
    ASSERT_TRUE(master.started);
    Session host(VERSION);
    ASSERT_TRUE(host.create({.sessionName = L"Public", .maxPlayers = 4, .facilitatorPort = master.server.getPort()}));
    host.registerPublicServer({master.address()});
    // The host's time runs slowly here: the upkeep's 10 seconds take thousands of rounds.
    constexpr float SLOW_HOST_STEP = 0.005f;
    constexpr float UPKEEP = 10.0f;
    constexpr float SOONEST = 1.0f;
    float hostTime = 0.0f;
    const auto hostStep = [&] {
        host.update(SLOW_HOST_STEP);
        hostTime += SLOW_HOST_STEP;
    };
    Browser browser;
    browser.finder.setMasterServers({master.address()});
    Session joiner(VERSION);
    const std::vector<std::function<void()>> all{hostStep, master.stepper(), browser.stepper(), stepper(joiner)};
    // A browser's list is fetched while the host's time stands still.
    const std::vector<std::function<void()>> listing{master.stepper(), browser.stepper(), stepper(joiner)};
    const auto nextList = [&] {
        const std::size_t lists = browser.publicLists.size();
        if (lists == 0)
            browser.finder.searchPublic(SessionFinder::Search::Start);
        else
            browser.finder.update(SEARCH_ROUND);
        return pumpUntil(listing, [&] { return browser.publicLists.size() > lists; })
                && browser.publicLists.back().size() == 1
            ? browser.publicLists.back()[0].numPlayers
            : -1;
    };
    // The host's time from the last row's sighting on the master server to the row with the count.
    // A row written in the host's upkeep leaves at its next step, the facilitator's welcome's at once;
    // the host's seconds are sums of float steps: half a step of slack.
    const auto untilListed = [&](const char* count) {
        const float since = hostTime;
        EXPECT_TRUE(pumpUntil(all, [&] { return master.listed("numPlayers") == count; })) << count;
        return hostTime - since + SLOW_HOST_STEP / 2.0f;
    };

    // The first row, written once the facilitator knows the host.
    ASSERT_TRUE(pumpUntil(all, [&] { return master.listed("numPlayers") == "0"; }));
    EXPECT_EQ(nextList(), 0);

    ASSERT_TRUE(joiner.join({.host = NetworkAddress("127.0.0.1", host.getLocalAddress().port), .playerName = L"Far",
        .facilitator = master.address()}));
    const float joining = untilListed("1");
    EXPECT_GE(joining, SOONEST);
    EXPECT_LT(hostTime, UPKEEP);
    EXPECT_EQ(nextList(), 1);

    joiner.leave();
    const float leaving = untilListed("0");
    EXPECT_GE(leaving, SOONEST);
    EXPECT_LT(leaving, UPKEEP / 2.0f);
    EXPECT_EQ(nextList(), 0);
}

TEST(SessionPublic, RowsWithoutColumnsGetTheDefaultsOtherVersionsAreSkippedAndNamesAreCleaned)
{
    MasterServer master;
    ASSERT_TRUE(master.started);
    const std::vector<NetworkMC::Row> rows = {
        {{"maxNumPlayers", "6"}, {"port", "not a number"}},
        {{"version", "5"}, {"name", "Other"}},
        {{"port", "7"}, {"name", "Pub\nlic\xE2\x80\xAE"}},
    };
    std::vector<std::unique_ptr<NetworkMC>> registrars;
    std::vector<bool> accepted(rows.size(), false);
    for (std::size_t i = 0; i < rows.size(); ++i)
        registrars.push_back(std::make_unique<NetworkMC>(std::vector<NetworkAddress>{master.address()}));
    const auto registrarsStep = [&] {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (registrars[i]->update() == NetworkMC::STATUS_ACCEPTED) {
                registrars[i]->registerGame(rows[i]);
                accepted[i] = true;
            }
        }
    };
    ASSERT_TRUE(pumpUntil({registrarsStep, master.stepper()}, [&] { return master.rowCount() == rows.size(); }));

    testsupport::LogCapture log(tamsic::util::LogLevel::Warning);
    Browser browser;
    browser.finder.setMasterServers({master.address()});
    browser.finder.searchPublic(SessionFinder::Search::Start);
    ASSERT_TRUE(pumpUntil({registrarsStep, master.stepper(), browser.stepper()},
        [&] { return !browser.publicLists.empty(); }));
    const SessionFinder::SessionList& listed = browser.publicLists.back();
    ASSERT_EQ(listed.size(), 2u);
    const auto plain = std::find_if(listed.begin(), listed.end(), [](const SessionInfo& s) { return s.port == -1; });
    ASSERT_NE(plain, listed.end());
    EXPECT_EQ(plain->name, L"errorname");
    EXPECT_EQ(plain->host, "127.0.0.1");
    EXPECT_EQ(plain->ping, 1000000);
    EXPECT_EQ(plain->maxNumPlayers, 6);
    EXPECT_EQ(plain->numPlayers, -1);
    EXPECT_EQ(plain->version, 0);
    EXPECT_EQ(plain->age, 0.0f);
    EXPECT_EQ(plain->properties.at("address"), "127.0.0.1");
    // A listed name is cleaned as a LAN host's is.
    const auto named = std::find_if(listed.begin(), listed.end(), [](const SessionInfo& s) { return s.port == 7; });
    ASSERT_NE(named, listed.end());
    EXPECT_EQ(named->name, L"Public");

    const auto warnings = log.at(tamsic::util::LogLevel::Warning);
    EXPECT_NE(std::find(warnings.begin(), warnings.end(),
                  L"SessionFinder - SessionFinder - Got server with wrong version: 5 and im version: 16777217"),
        warnings.end());
}

TEST(SessionPublic, FailedMasterServerClientIsReplacedAndServerInfoAskedOncePerRound)
{
    Browser browser;
    {
        DeadMasterServer dead;
        browser.finder.setMasterServers({dead.address()});
        browser.finder.createMasterServerClient();
        ASSERT_TRUE(pumpUntil({browser.stepper()}, [&] { return browser.cleared == 1; }));
    }

    // The failed client is gone: a new search reaches a master server that works.
    MasterServer master(std::nullopt); // it knows no build version, so every round asks for it
    ASSERT_TRUE(master.started);
    browser.finder.setMasterServers({master.address()});
    testsupport::LogCapture log(tamsic::util::LogLevel::Trace);
    browser.finder.searchPublic(SessionFinder::Search::Start);
    const std::vector<std::function<void()>> all{master.stepper(), browser.stepper()};
    ASSERT_TRUE(pumpUntil(all, [&] { return !browser.publicLists.empty(); }));
    pumpFor(all, 40);
    const auto traces = log.at(tamsic::util::LogLevel::Trace);
    EXPECT_EQ(std::count(traces.begin(), traces.end(), L"NetworkMCImpl::update() - got server info table"), 1);
}

TEST(SessionPublic, HostReplacesAFailedMasterServerClient)
{
    DeadMasterServer dead;
    Session host(VERSION);
    ASSERT_TRUE(host.create({.sessionName = L"Public", .maxPlayers = 4}));
    int failures = 0;
    const tamsic::util::Connection counting = host.masterServerConnectionFailed.connect([&failures] { ++failures; });
    host.registerPublicServer({dead.address()});
    // A second failure can only come from the new client made after the first.
    ASSERT_TRUE(pumpUntil({stepper(host)}, [&] { return failures == 2; }));
}
