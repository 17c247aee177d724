/*
 * Checks the LAN search over real sockets: a finder sends pings to a port, a host or a bare peer
 * answers with a pong, and the finder reports sessions as found, updated or lost. Both ends run in
 * this one thread, so each wait pumps their steps in turn until a condition holds. The first test
 * follows a real Session through its life, and the second sends hand-written pongs to see which
 * ones are accepted.
 */
#include "SessionTestSupport.h"
#include "support/LogCapture.h"

#include "engine/network/NetworkPeer.h"
#include "engine/session/PongData.h"
#include "engine/session/Session.h"
#include "platform/net/NetSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace tamsic::session;
using namespace sessiontest;
using tamsic::util::ConnectionList;
using tamsic::network::NetworkAddress;
using tamsic::network::NetworkMessage;
using tamsic::network::NetworkPeer;

namespace {

// Passing this much time to the finder in one update makes the next ping round due at once, so the
// tests do not wait for it.
constexpr float PING_ROUND = 3.0f;

class SessionFinderTest : public ::testing::Test {
protected:
    // Directs broadcasts to the loopback network, so the pings stay on the machine that runs the
    // tests.
    void SetUp() override { platform::net::setBroadcastTarget("127.255.255.255"); }
};

} // namespace

TEST_F(SessionFinderTest, LanHostFoundUpdatedAndLost)
{
    auto host = std::make_unique<Session>(VERSION);
    ASSERT_TRUE(host->create({.sessionName = L"Lan Game", .maxPlayers = 4}));
    host->setPropertiesCallback([](Session::Properties& properties) { properties["mode"] = "0"; });
    // The bot is the one player that the pong is expected to report.
    host->addBot();
    const std::int32_t port = host->getLocalAddress().port;

    Browser browser;
    browser.finder.setLanPort(port);
    browser.finder.searchLan(SessionFinder::Search::Start);
    // Captures the pointer by reference and tests it on each call, because the host is destroyed
    // later in the test.
    const auto hostStep = [&host] { if (host) host->update(STEP); };
    ASSERT_TRUE(pumpUntil({hostStep, browser.stepper()}, [&] { return !browser.found.empty(); }));
    ASSERT_EQ(browser.found.size(), 1u);
    const SessionInfo& info = browser.found[0];
    EXPECT_EQ(info.port, port);
    EXPECT_EQ(info.name, L"Lan Game");
    EXPECT_EQ(info.maxNumPlayers, 4);
    EXPECT_EQ(info.numPlayers, 1);
    EXPECT_EQ(info.version, static_cast<std::int32_t>(VERSION));
    EXPECT_EQ(info.properties, (std::map<std::string, std::string>{{"mode", "0"}}));
    EXPECT_FALSE(info.isPublic);
    EXPECT_EQ(info.age, 0.0f);
    EXPECT_GE(info.ping, 0);

    // The next ping round brings an update, not a second find.
    browser.finder.update(PING_ROUND);
    ASSERT_TRUE(pumpUntil({hostStep, browser.stepper()}, [&] { return !browser.updated.empty(); }));
    EXPECT_EQ(browser.found.size(), 1u);
    EXPECT_EQ(browser.finder.getLanSessions().size(), 1u);

    // A host that stops answering is gone after two silent rounds.
    host.reset();
    browser.finder.update(PING_ROUND);
    // Gives the first silent round time to pass. One unanswered round must not remove the session
    // yet, as a single lost packet would then be enough to drop a host.
    pumpFor({browser.stepper()}, 20);
    EXPECT_TRUE(browser.lost.empty());
    browser.finder.update(PING_ROUND);
    ASSERT_EQ(browser.lost.size(), 1u);
    EXPECT_EQ(browser.lost[0].port, port);
    EXPECT_TRUE(browser.finder.getLanSessions().empty());
}

TEST_F(SessionFinderTest, PongsOfOtherVersionsAndMalformedPongsAreRefusedAndTheRestListedUnderCleanNames)
{
    // A bare peer takes the place of a host here, because it can send any pong content, including
    // content that a Session would not produce. Port 0 lets the system choose a free port, which
    // is then read back for the finder.
    NetworkPeer responder{testsupport::wallTime()};
    ASSERT_TRUE(responder.initialize(4, 0, ""));
    const std::int32_t port = responder.getInternalAddress().port;

    // Writes the fields in the order in which the finder reads them. When complete is false, the
    // property count is still announced but no property follows.
    const auto pongWith = [](std::uint32_t version, std::int32_t propertyCount, bool complete) {
        NetworkMessage m;
        m.writeInt32(static_cast<std::int32_t>(version));
        // The name contains a line break and a character that reverses the text direction. Both
        // have to be gone from the listed name, which leaves "Odd".
        m.writeWString(L"O\r\nd\u202Ed");
        m.writeInt32(4);
        m.writeInt32(1);
        m.writeInt32(propertyCount);
        for (std::int32_t i = 0; complete && i < propertyCount; ++i) {
            m.writeString("k" + std::to_string(i));
            m.writeString("v");
        }
        return m;
    };
    struct Case {
        const char* what;
        std::uint32_t finderVersion;
        NetworkMessage pong;
        const wchar_t* warning; // nullptr: accepted
    };
    // A version of 0 on either side matches every other version. In the version warning, 16777217
    // is VERSION in decimal. The last two pongs announce 1000001 and 3 properties but carry none,
    // and both have to end in the same warning.
    const Case cases[] = {
        {"same version", VERSION, pongWith(VERSION, 1, true), nullptr},
        {"host version 0", VERSION, pongWith(0, 0, true), nullptr},
        {"finder version 0", 0, pongWith(5, 0, true), nullptr},
        {"other version", VERSION, pongWith(5, 0, true), L"SessionFinder - Got pong from wrong version: 5 and im version: 16777217"},
        {"absurd property count", VERSION, pongWith(VERSION, 1000001, false), L"SessionFinder - Bad pong package"},
        {"properties missing", VERSION, pongWith(VERSION, 3, false), L"SessionFinder - Bad pong package"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        responder.setPongMessage(c.pong);
        Browser browser(c.finderVersion);
        testsupport::LogCapture log(tamsic::util::LogLevel::Warning);
        browser.finder.setLanPort(port);
        browser.finder.searchLan(SessionFinder::Search::Start);
        const auto responderStep = [&responder] { testsupport::stepOnWallTime(responder); };
        if (c.warning == nullptr) {
            ASSERT_TRUE(pumpUntil({responderStep, browser.stepper()}, [&] { return !browser.found.empty(); }));
            EXPECT_EQ(browser.found[0].name, L"Odd");
            continue;
        }
        // Waits for the warning and not for a fixed time, since the warning proves that the pong
        // has arrived. Only then do the empty lists below mean that it was refused and not just
        // late.
        ASSERT_TRUE(pumpUntil({responderStep, browser.stepper()}, [&] {
            const auto warnings = log.at(tamsic::util::LogLevel::Warning);
            return std::find(warnings.begin(), warnings.end(), c.warning) != warnings.end();
        }));
        EXPECT_TRUE(browser.found.empty());
        EXPECT_TRUE(browser.finder.getLanSessions().empty());
    }
}
