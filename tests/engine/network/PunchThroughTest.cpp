/*
 * Runs two peers and a bare transport on loopback to check how a connection made by way of a
 * facilitator succeeds, falls back or is refused. A test starts the connections, then pumps until
 * the recorders have counted the expected accepted or failed message, and afterwards checks
 * senders, connection indices and the NAT log text. The facilitator is not one of the pumped
 * peers, so the fixture's pump has to service it before asking whether the test's condition holds.
 * Teardown relies on the same pump to see the facilitator lose its connections.
 */
#include "NetTestSupport.h"
#include "support/LogCapture.h"
#include "support/PeerGoodbyes.h"
#include "support/ScopedConnectionTimeout.h"

#include "engine/core/Log.h"
#include "platform/net/Transport.h"

#include <gtest/gtest.h>


using namespace tamsic::network;
using namespace nettest;

namespace {

// A facilitator made of the bare transport, serviced from inside the pump loops.
class PunchThroughTest : public ::testing::Test {
protected:
    // A failed ASSERT here skips the test body, but TearDown still runs on whatever has been set
    // up by then.
    void SetUp() override
    {
        tamsic::util::setLogLevel(tamsic::util::LogLevel::Trace);
        useFreshDirectory();
        // No fixed port is asked for; facilitatorAddress() reads the one in use back from the
        // transport.
        ASSERT_TRUE(m_facilitator.startup(8, 0));
        m_facilitator.setMaximumIncomingConnections(8);
        m_facilitator.setFacilitator(true);
        // The host is protected by "pw", so a joiner has to hand the same text to connect().
        ASSERT_TRUE(m_host.initialize(4, 0, "pw"));
        ASSERT_TRUE(m_joiner.initialize(4, 0, ""));
    }

    // The peers end their connections and the other side of each has seen it go before anybody goes.
    void TearDown() override
    {
        EXPECT_TRUE(testsupport::endConnection(m_host, m_joiner, {&m_host, &m_joiner}));
        m_host.disconnect(facilitatorAddress());
        m_joiner.disconnect(facilitatorAddress());
        EXPECT_TRUE(pump([&] { return m_facilitator.numberOfConnections() == 0; }));
        // The level is set through a free function and outlives the fixture, so it is put to Info
        // for the tests that follow.
        tamsic::util::setLogLevel(tamsic::util::LogLevel::Info);
    }

    // The facilitator is stepped and emptied before done() is evaluated, so a condition on it,
    // such as TearDown's connection count, sees the state after this round.
    bool pump(const std::function<bool()>& done)
    {
        return pumpUntil({&m_host, &m_joiner}, [&] {
            testsupport::stepOnWallTime(m_facilitator);
            // What arrives is thrown away: the loop just empties the queue, as nothing here looks
            // at the facilitator's messages.
            while (m_facilitator.receive()) {
            }
            return done();
        });
    }

    // Asks the live transport at the time of the call, so a test that shuts the facilitator down
    // takes the address first.
    NetworkAddress facilitatorAddress() const { return NetworkAddress("127.0.0.1", m_facilitator.getInternalAddress().port); }

    static std::string natLog() { return readNatLog(); }

    // Members are built in this order and destroyed in reverse, so the timeout is in place before
    // the transport and peers exist and is lifted after they are gone.
    const testsupport::ScopedConnectionTimeout m_timeout{10000};
    platform::net::Transport m_facilitator{testsupport::wallTime()};
    NetworkPeer m_host{testsupport::wallTime()};
    NetworkPeer m_joiner{testsupport::wallTime()};
    // The recorders take the peers declared above them, and so are destroyed before those peers.
    Recorder m_hostLog{m_host};
    Recorder m_joinerLog{m_joiner};
};

} // namespace

TEST_F(PunchThroughTest, JoinerReachesHostThroughTheFacilitatorWithItsPassword)
{
    // The host has to be known to the facilitator before a joiner can be introduced to it.
    ASSERT_TRUE(m_host.connect(facilitatorAddress(), "", UNASSIGNED_NETWORK_ADDRESS));
    ASSERT_TRUE(pump([&] { return m_hostLog.count(msg::ConnectionRequestAccepted) == 1; }));
    // The address as seen from the facilitator. On loopback nothing translates it, so it equals
    // the host's own.
    const NetworkAddress hostSeen = m_host.getExternalAddressFor(facilitatorAddress());
    EXPECT_EQ(hostSeen, loopback(m_host));

    ASSERT_TRUE(m_joiner.connect(hostSeen, "pw", facilitatorAddress()));
    // No pump has run since the call above, so the first attempt is still pending and this one is
    // refused whatever its target; it yields the "already in connection attempt!" line.
    EXPECT_FALSE(m_joiner.connect(NetworkAddress("127.0.0.1", 9), "", facilitatorAddress()));
    ASSERT_TRUE(pump([&] { return m_joinerLog.count(msg::ConnectionRequestAccepted) == 1; }));
    // The joiner is connected to two ends, yet one acceptance is recorded and it comes from the
    // host: the facilitator's own acceptance is not passed on.
    EXPECT_EQ(m_joinerLog.last(msg::ConnectionRequestAccepted)->getSender(), hostSeen);
    // The facilitator connection stays open in slot 0, which puts the host in slot 1.
    EXPECT_EQ(m_joiner.getConnectionIndex(facilitatorAddress()), 0);
    EXPECT_EQ(m_joiner.getConnectionIndex(hostSeen), 1);
    EXPECT_EQ(m_joinerLog.count(msg::ConnectionRequestFailed), 0);
    EXPECT_NE(natLog().find("[NAT] Connected to facilitator succeeded, attempting nat punchthrough"), std::string::npos);
    EXPECT_NE(natLog().find("already in connection attempt!"), std::string::npos);
}

// The host never connects to the facilitator here, so there is nobody to introduce. The joiner
// still gets through because the host's loopback address can be reached directly.
TEST_F(PunchThroughTest, TargetUnknownToTheFacilitatorFallsBackToADirectConnection)
{
    ASSERT_TRUE(m_joiner.connect(loopback(m_host), "pw", facilitatorAddress()));
    ASSERT_TRUE(pump([&] { return m_joinerLog.count(msg::ConnectionRequestAccepted) == 1; }));
    EXPECT_EQ(m_joinerLog.last(msg::ConnectionRequestAccepted)->getSender(), loopback(m_host));
    EXPECT_EQ(m_joinerLog.count(msg::ConnectionRequestFailed), 0);
    EXPECT_NE(natLog().find("[NAT] ID_NAT_TARGET_NOT_CONNECTED to: 127.0.0.1:"), std::string::npos);
}

TEST_F(PunchThroughTest, FacilitatorDownFallsBackToADirectConnection)
{
    // The joiner must first give up on the dead facilitator, so a shorter timeout keeps the wait
    // down. It ends with the test body, before TearDown.
    const testsupport::ScopedConnectionTimeout shortTimeout(1000);
    const NetworkAddress deadFacilitator = facilitatorAddress();
    m_facilitator.shutdownSilently();
    ASSERT_TRUE(m_joiner.connect(loopback(m_host), "pw", deadFacilitator));
    ASSERT_TRUE(pump([&] { return m_joinerLog.count(msg::ConnectionRequestAccepted) == 1; }));
    EXPECT_EQ(m_joinerLog.last(msg::ConnectionRequestAccepted)->getSender(), loopback(m_host));
    // Slot 0 this time: the failed facilitator attempt keeps no slot, unlike the successful route,
    // where the host gets 1.
    EXPECT_EQ(m_joiner.getConnectionIndex(loopback(m_host)), 0);
    EXPECT_NE(natLog().find("[NAT] Connected to facilitator failed, aborting nat punchthrough. attempting direct connect..."),
        std::string::npos);
}

TEST_F(PunchThroughTest, FacilitatorThatRefusesUsFallsBackToADirectConnection)
{
    // The facilitator still runs but takes nobody in, and the joiner logs the same line as for one
    // that is down.
    m_facilitator.setMaximumIncomingConnections(0);
    ASSERT_TRUE(m_joiner.connect(loopback(m_host), "pw", facilitatorAddress()));
    ASSERT_TRUE(pump([&] { return m_joinerLog.count(msg::ConnectionRequestAccepted) == 1; }));
    EXPECT_EQ(m_joinerLog.last(msg::ConnectionRequestAccepted)->getSender(), loopback(m_host));
    EXPECT_EQ(m_joinerLog.count(msg::ConnectionRequestFailed), 0);
    EXPECT_NE(natLog().find("[NAT] Connected to facilitator failed, aborting nat punchthrough. attempting direct connect..."),
        std::string::npos);
}

// Log readers match the peer's failure and punch-through lines by their text, so each is written word for
// word, whatever the class that writes it is called. Each line is brought about once: refusals that need
// no other peer, a direct connection, and a punch-through to a target with no address, first while the
// facilitator is still to be reached and then once it is.
TEST_F(PunchThroughTest, ThePeersFailureAndPunchThroughLinesReadWordForWord)
{
    // Has to exist before the calls below, whose main log lines it collects.
    const testsupport::LogCapture mainLog;
    const NetworkMessage empty(1);
    // Never initialized, which is what makes the broadcast fail.
    NetworkPeer idle{testsupport::wallTime()};
    EXPECT_FALSE(idle.broadcastMessage(empty, SendMode::ReliableOrdered));
    EXPECT_FALSE(m_joiner.sendMessage(NetworkAddress("127.0.0.1", 9), empty, SendMode::ReliableOrdered));
    // 70000 is above the highest port, 65535. The expected NAT line shows it unchanged, not
    // wrapped to 4464.
    EXPECT_FALSE(m_joiner.connect(NetworkAddress("127.0.0.1", 70000), "", UNASSIGNED_NETWORK_ADDRESS));
    EXPECT_FALSE(m_joiner.connect(NetworkAddress("127.0.0.1", 5), "", NetworkAddress("", 1)));
    m_host.setPongMessage(empty);

    ASSERT_TRUE(m_host.connect(facilitatorAddress(), "", UNASSIGNED_NETWORK_ADDRESS));
    const NetworkAddress nameless("", 5);
    // Accepted for now, because the facilitator must be reached first; the nameless target fails
    // later, as a ConnectionRequestFailed message. The repeat below meets the pending attempt and
    // is refused at once.
    ASSERT_TRUE(m_joiner.connect(nameless, "", facilitatorAddress()));
    EXPECT_FALSE(m_joiner.connect(nameless, "", facilitatorAddress()));
    ASSERT_TRUE(pump([&] {
        return m_joinerLog.count(msg::ConnectionRequestFailed) == 1 && m_hostLog.count(msg::ConnectionRequestAccepted) == 1;
    }));
    // The facilitator is connected by now, so the target is tried within the call and the refusal
    // is its return value.
    EXPECT_FALSE(m_joiner.connect(nameless, "", facilitatorAddress()));

    struct Line {
        const char* text;
        bool inNatLog;
    };
    // Texts are searched for as substrings, so those that lead up to the facilitator's address or
    // port stop before the part that varies between runs.
    const Line lines[] = {
        {"NetworkPeerImpl::sendMessage() failed: not connected to client!", false},
        {"NetworkPeerImpl::broadcastMessage() failed: unknown error!", false},
        {"NetworkPeerImpl::connect() failed: invalid parameters!", false},
        {"NetworkPeerImp::setPongMessage() - data size: 0", false},
        {"[NAT] NetworkPeerImpl::connect(): 127.0.0.1:70000, facilitator: ", true},
        {"[NAT] NetworkPeerImpl::connect() - 2", true},
        {"[NAT] NetworkPeerImpl::connectFacilitator() - already in connection attempt!", true},
        {"[NAT] NetworkPeerImpl::connectFacilitator() - starting connection attempt: :5", true},
        {"[NAT] NetworkPeerImpl::connectFacilitator() - already connected to facilitator, connecting directly!", true},
        {"[NAT] NetworkPeerImpl::connectFacilitator() Connecting to facilitator failed: invalid parameters 1!", true},
        {"[NAT] NetworkPeerImpl::connectFacilitator() - need to connect to facilitator first: 127.0.0.1:", true},
        {"[NAT] NetworkPeerImpl::connectFacilitator() failed: invalid parameters 2!", true},
        {"[NAT] NetworkPeerImpl::connectFacilitator() Connecting to facilitator failed: invalid parameters!", true},
    };
    const std::string nat = natLog();
    for (const Line& line : lines) {
        if (line.inNatLog)
            EXPECT_NE(nat.find(line.text), std::string::npos) << line.text;
        else
            EXPECT_TRUE(mainLog.contains(tamsic::util::toWide(line.text))) << line.text;
    }
}
