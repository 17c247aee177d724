/*
 * Exercises NetworkPeer with several peers in one process that talk over loopback sockets. A peer
 * sends, receives and runs its handlers only when it is updated, so tests queue an action and then
 * pump the peers involved until a recorder or a handler has seen the result. Connection events
 * arrive as messages, just like the payloads, and those for failures and losses carry their reason
 * as the first number. Which peers are pumped matters: leaving one out is how a test shows that
 * something happened without its help. Ports are left to the system, so addresses are read back
 * after initialization.
 */
#include "NetTestSupport.h"
#include "support/LoopbackPeerPair.h"
#include "support/PeerGoodbyes.h"
#include "support/ScopedConnectionTimeout.h"

#include "engine/network/ConnectionReason.h"
#include "engine/network/HashString.h"
#include "platform/net/Transport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace tamsic::network;
using namespace nettest;
using testsupport::LoopbackPeerPair;

namespace {

const std::uint32_t CHAT = hashString("Test_Chat");

// Sets the conditions that the peers share: broadcasts that stay on loopback, and a timeout that a
// test can shorten by placing another one inside it.
class NetworkPeerTest : public ::testing::Test {
protected:
    void SetUp() override { platform::net::setBroadcastTarget("127.255.255.255"); }

    // A peer that gets no turn for a while must not be dropped as lost, so the value is ten times
    // the one used where a timeout is wanted.
    const testsupport::ScopedConnectionTimeout m_timeout{10000};
};

// Reading moves the position inside the message even through a const pointer, so a reason can be
// taken only once per message unless it is rewound. A missing message gives -1 instead of a null
// access.
template <class Reason>
Reason reasonOf(const NetworkMessage* message)
{
    return static_cast<Reason>(message == nullptr ? -1 : message->readInt32());
}

} // namespace

// Takes one connection from request to goodbye and checks what each side knows about the other on
// the way.
TEST_F(NetworkPeerTest, ConnectsExchangesAndDisconnectsCleanly)
{
    LoopbackPeerPair::Settings settings;
    settings.maxConnections = 4;
    settings.hostPassword = "secret";
    // Names the id that the host's recorder should also keep, next to the connection events.
    settings.hostRecords = {CHAT};
    LoopbackPeerPair pair(settings);
    ASSERT_TRUE(pair.initialized());
    NetworkPeer& host = pair.host;
    NetworkPeer& client = pair.client;
    const Recorder& hostLog = pair.hostLog;
    const Recorder& clientLog = pair.clientLog;

    const NetworkAddress hostAddress = pair.hostAddress;
    ASSERT_TRUE(pair.connect("secret"));
    EXPECT_EQ(hostLog.count(msg::PeerConnected), 1);
    EXPECT_EQ(clientLog.count(msg::ConnectionRequestAccepted), 1);
    EXPECT_EQ(clientLog.last(msg::ConnectionRequestAccepted)->getSender(), hostAddress);
    EXPECT_EQ(clientLog.last(msg::ConnectionRequestAccepted)->getSenderTime(), 0u);

    const NetworkAddress clientAddress = hostLog.last(msg::PeerConnected)->getSender();
    // No address translation lies between the two, so the address the host sees is the one the
    // client is bound to. Each side reports the same address from its own view below.
    EXPECT_EQ(clientAddress, NetworkAddress("127.0.0.1", client.getInternalAddress().port));
    EXPECT_TRUE(client.isConnected(hostAddress));
    EXPECT_EQ(client.getConnectionIndex(hostAddress), 0);
    // An address without a connection has index -1, while the first connection has 0.
    EXPECT_EQ(client.getConnectionIndex(NetworkAddress("127.0.0.1", 9)), -1);
    EXPECT_EQ(client.getExternalAddressFor(hostAddress), clientAddress);
    EXPECT_EQ(client.getExternalAddress(), clientAddress);
    EXPECT_EQ(host.getExternalAddressFor(clientAddress), hostAddress);

    // Already connected: true, and nothing new reaches the host.
    EXPECT_TRUE(client.connect(hostAddress, "secret", UNASSIGNED_NETWORK_ADDRESS));

    NetworkMessage chat(CHAT);
    chat.writeString("hello");
    ASSERT_TRUE(client.sendMessage(hostAddress, chat, SendMode::ReliableOrdered));
    ASSERT_TRUE(pumpUntil({&host, &client}, [&] { return hostLog.count(CHAT) == 1; }));
    const NetworkMessage* received = hostLog.last(CHAT);
    EXPECT_EQ(received->readString(), "hello");
    EXPECT_EQ(received->getSender(), clientAddress);
    EXPECT_NE(received->getReceiveTime(), 0u);
    // This is checked only after the chat has arrived. The chat was sent after the second
    // connect(), so a repeated connection would have had its chance to show by now.
    EXPECT_EQ(hostLog.count(msg::PeerConnected), 1);

    client.disconnect(hostAddress);
    // On the calling side the connection ends at once, without an update. The host learns of it
    // only through the pump, as a shutdown and not as a timeout.
    EXPECT_FALSE(client.isConnected(hostAddress));
    ASSERT_TRUE(pumpUntil({&host, &client}, [&] { return hostLog.count(msg::ConnectionLost) == 1; }));
    EXPECT_EQ(reasonOf<ConnectionLoss>(hostLog.last(msg::ConnectionLost)), ConnectionLoss::PeerShutDown);
    EXPECT_FALSE(client.sendMessage(hostAddress, chat, SendMode::ReliableOrdered));
}

// The host has room for one connection and asks for a password, so both kinds of refusal can be
// provoked one after the other.
TEST_F(NetworkPeerTest, RefusedConnectionsCarryTheirReason)
{
    NetworkPeer host{testsupport::wallTime()};
    ASSERT_TRUE(host.initialize(1, 0, "secret"));
    Recorder hostLog(host);
    const NetworkAddress hostAddress = loopback(host);

    NetworkPeer wrong{testsupport::wallTime()};
    ASSERT_TRUE(wrong.initialize(1, 0, ""));
    Recorder wrongLog(wrong);
    ASSERT_TRUE(wrong.connect(hostAddress, "guess", UNASSIGNED_NETWORK_ADDRESS));
    ASSERT_TRUE(pumpUntil({&host, &wrong}, [&] { return wrongLog.count(msg::ConnectionRequestFailed) == 1; }));
    // A wrong password does not use up the host's only place, as the next peer still gets in.
    EXPECT_EQ(reasonOf<ConnectionFailure>(wrongLog.last(msg::ConnectionRequestFailed)), ConnectionFailure::InvalidPassword);

    NetworkPeer first{testsupport::wallTime()};
    NetworkPeer second{testsupport::wallTime()};
    ASSERT_TRUE(first.initialize(1, 0, ""));
    ASSERT_TRUE(second.initialize(1, 0, ""));
    Recorder firstLog(first);
    Recorder secondLog(second);
    ASSERT_TRUE(first.connect(hostAddress, "secret", UNASSIGNED_NETWORK_ADDRESS));
    ASSERT_TRUE(pumpUntil({&host, &first}, [&] { return firstLog.count(msg::ConnectionRequestAccepted) == 1; }));
    // The password is right this time, so the only ground left for a refusal is the occupied
    // place.
    ASSERT_TRUE(second.connect(hostAddress, "secret", UNASSIGNED_NETWORK_ADDRESS));
    ASSERT_TRUE(pumpUntil({&host, &first, &second}, [&] { return secondLog.count(msg::ConnectionRequestFailed) == 1; }));
    EXPECT_EQ(reasonOf<ConnectionFailure>(secondLog.last(msg::ConnectionRequestFailed)), ConnectionFailure::PeerFull);
    // Refused peers never reach the host's handlers as connections: it has seen one out of three
    // attempts.
    EXPECT_EQ(hostLog.count(msg::PeerConnected), 1);
    EXPECT_FALSE(wrong.isConnected(hostAddress));
    EXPECT_TRUE(testsupport::endConnection(host, first, {&host, &first}));
}

TEST_F(NetworkPeerTest, UnansweredAttemptFailsAndVanishedPeerTimesOut)
{
    // Covers the fixture's 10000 for this test, since two of its steps have to wait until a
    // timeout has passed.
    const testsupport::ScopedConnectionTimeout shortTimeout(1000);
    NetworkPeer peer{testsupport::wallTime()};
    ASSERT_TRUE(peer.initialize(2, 0, ""));
    Recorder log(peer);

    // A bound socket that never answers.
    platform::net::Transport silent{testsupport::wallTime()};
    ASSERT_TRUE(silent.startup(1, 0));
    const NetworkAddress silentAddress("127.0.0.1", silent.getInternalAddress().port);
    silent.shutdownSilently();
    ASSERT_TRUE(peer.connect(silentAddress, "", UNASSIGNED_NETWORK_ADDRESS));
    ASSERT_TRUE(pumpUntil({&peer}, [&] { return log.count(msg::ConnectionRequestFailed) == 1; }));
    EXPECT_EQ(reasonOf<ConnectionFailure>(log.last(msg::ConnectionRequestFailed)), ConnectionFailure::ConnectionAttempt);
    // The failure names the address that was tried, which lets a caller with several attempts tell
    // them apart.
    EXPECT_EQ(log.last(msg::ConnectionRequestFailed)->getSender(), silentAddress);

    // A remote system that disappears without a word.
    auto remote = std::make_unique<NetworkPeer>(testsupport::wallTime());
    ASSERT_TRUE(remote->initialize(2, 0, ""));
    ASSERT_TRUE(remote->connect(loopback(peer), "", UNASSIGNED_NETWORK_ADDRESS));
    ASSERT_TRUE(pumpUntil({&peer, remote.get()}, [&] { return log.count(msg::PeerConnected) == 1; }));
    // A bare Transport plays the second remote, because its shutdownSilently() lets it go without
    // telling the other end.
    platform::net::Transport vanishing{testsupport::wallTime()};
    ASSERT_TRUE(vanishing.startup(1, 0));
    ASSERT_TRUE(vanishing.connect("127.0.0.1", static_cast<std::uint16_t>(loopback(peer).port), ""));
    // The transport is not a peer, so it gets its turns through the condition.
    ASSERT_TRUE(pumpUntil({&peer}, [&] {
        vanishing.service();
        return log.count(msg::PeerConnected) == 2;
    }));
    // Has to be noted while the connection message is the latest, as it is compared after the
    // loss.
    const NetworkAddress vanishedAddress = log.last(msg::PeerConnected)->getSender();
    vanishing.shutdownSilently();
    // The remote peer is pumped too while the time runs out. Without its turns it would fall
    // silent as well, and the test could not tell which of the two was dropped.
    ASSERT_TRUE(pumpUntil({&peer, remote.get()}, [&] { return log.count(msg::ConnectionLost) == 1; }));
    EXPECT_EQ(reasonOf<ConnectionLoss>(log.last(msg::ConnectionLost)), ConnectionLoss::TimedOut);
    EXPECT_EQ(log.last(msg::ConnectionLost)->getSender(), vanishedAddress);
    EXPECT_TRUE(peer.isConnected(NetworkAddress("127.0.0.1", remote->getInternalAddress().port)));
}

// The whole load is queued before either side is updated, so the client has to hold 10000 messages
// and deliver them without loss, repetition or change of order.
TEST_F(NetworkPeerTest, TenThousandReliableOrderedMessagesArriveCompleteAndInOrder)
{
    LoopbackPeerPair pair;
    std::vector<std::int32_t> received;
    pair.host.addMessageHandler(CHAT, [&](const NetworkMessage& message) { received.push_back(message.readInt32()); });
    ASSERT_TRUE(pair.connect());
    NetworkPeer& client = pair.client;
    const NetworkAddress hostAddress = pair.hostAddress;

    constexpr int COUNT = 10000;
    for (int i = 0; i < COUNT; ++i) {
        // Each round needs a new message, because writing to the same one would append to the
        // payload already queued.
        NetworkMessage message(CHAT);
        message.writeInt32(i);
        message.writeString("payload");
        ASSERT_TRUE(client.sendMessage(hostAddress, message, SendMode::ReliableOrdered));
    }
    ASSERT_TRUE(pumpUntil(pair.steps(), [&] { return received.size() >= COUNT; }));
    // The loop stops at 10000 or more, so the exact count is checked separately to catch repeated
    // messages.
    ASSERT_EQ(received.size(), static_cast<std::size_t>(COUNT));
    for (int i = 0; i < COUNT; ++i)
        ASSERT_EQ(received[static_cast<std::size_t>(i)], i);
}

// A ping works without a connection. The host answers with the data it was given, and the finder's
// message has the round trip added behind that data.
TEST_F(NetworkPeerTest, PongsCarryTheResponderDataAndTheRoundTrip)
{
    NetworkPeer host{testsupport::wallTime()};
    NetworkPeer finder{testsupport::wallTime()};
    ASSERT_TRUE(host.initialize(1, 0, ""));
    ASSERT_TRUE(finder.initialize(4, 0, ""));
    Recorder hostLog(host);
    Recorder finderLog(finder);

    // The largest pong data there is, so it crosses several datagrams.
    NetworkMessage pongData(0);
    // 2048 numbers of four bytes are 8192 bytes, exactly the limit, and the block below is one
    // byte over it.
    for (int i = 0; i < 2048; ++i)
        pongData.writeInt32(i);
    host.setPongMessage(pongData);
    NetworkMessage tooLarge(0);
    tooLarge.writeBytes(std::vector<std::uint8_t>(8193).data(), 8193, LengthPrefix::None);
    host.setPongMessage(tooLarge); // refused; the data above stays

    finder.ping(loopback(host));
    ASSERT_TRUE(pumpUntil({&host, &finder}, [&] { return finderLog.count(msg::Pong) == 1; }));
    const NetworkMessage* pong = finderLog.last(msg::Pong);
    // The extra four bytes are the round trip. Had the larger block been accepted, the size would
    // be 8197.
    ASSERT_EQ(pong->getDataSize(), 8192u + 4u);
    for (int i = 0; i < 2048; ++i)
        ASSERT_EQ(pong->readInt32(), i);
    // The host's data has to be read first, since the round trip is found only at the end of it.
    const std::int32_t roundTrip = pong->readInt32();
    EXPECT_GE(roundTrip, 0);
    EXPECT_LT(roundTrip, 10000);
    EXPECT_EQ(pong->getSender(), loopback(host));
    EXPECT_EQ(hostLog.count(msg::Ping), 1);
}

// LAN discovery: the broadcast target reaches the host on loopback.
TEST_F(NetworkPeerTest, ABroadcastPingReachesTheHostOnLoopback)
{
    NetworkPeer host{testsupport::wallTime()};
    NetworkPeer finder{testsupport::wallTime()};
    ASSERT_TRUE(host.initialize(1, 0, ""));
    ASSERT_TRUE(finder.initialize(4, 0, ""));
    Recorder finderLog(finder);
    // This address stands for a broadcast and is sent to the target set in SetUp(). The port still
    // has to be the host's.
    finder.ping(NetworkAddress("255.255.255.255", loopback(host).port));
    ASSERT_TRUE(pumpUntil({&host, &finder}, [&] { return finderLog.count(msg::Pong) == 1; }));
}

// With a limit of one, the player fills the host. The same finder then pings twice, before and
// after the player leaves, and only the second ping may be answered.
TEST_F(NetworkPeerTest, AHostThatTakesNoMoreConnectionsLeavesPingsUnanswered)
{
    NetworkPeer host{testsupport::wallTime()};
    NetworkPeer finder{testsupport::wallTime()};
    NetworkPeer player{testsupport::wallTime()};
    ASSERT_TRUE(host.initialize(1, 0, ""));
    ASSERT_TRUE(finder.initialize(4, 0, ""));
    ASSERT_TRUE(player.initialize(1, 0, ""));
    Recorder hostLog(host);
    Recorder finderLog(finder);
    Recorder playerLog(player);
    ASSERT_TRUE(player.connect(loopback(host), "", UNASSIGNED_NETWORK_ADDRESS));
    ASSERT_TRUE(pumpUntil({&host, &player}, [&] { return playerLog.count(msg::ConnectionRequestAccepted) == 1; }));
    finder.ping(loopback(host));
    // Waits until the host has really seen the ping. Otherwise it could arrive after the player
    // has left and be answered after all.
    ASSERT_TRUE(pumpUntil({&host, &finder, &player}, [&] { return hostLog.count(msg::Ping) == 1; }));
    // The host has seen the ping; a pong sent then would arrive long before a second ping is answered.
    player.disconnect(loopback(host));
    // The place is free only once the host has noticed the departure, so the second ping must not
    // go out earlier.
    ASSERT_TRUE(pumpUntil({&host, &player}, [&] { return hostLog.count(msg::ConnectionLost) == 1; }));
    finder.ping(loopback(host));
    ASSERT_TRUE(pumpUntil({&host, &finder}, [&] { return finderLog.count(msg::Pong) == 1; }));
    pumpFor({&host, &finder}, 20); // a pong to the first ping would have come by now as well
    EXPECT_EQ(finderLog.count(msg::Pong), 1);
}

// An id has one handler, and registering another replaces the first instead of adding to it.
TEST_F(NetworkPeerTest, LaterHandlerReplacesEarlierAndUnhandledIdsAreDropped)
{
    LoopbackPeerPair pair;
    NetworkPeer& host = pair.host;
    int first = 0;
    int second = 0;
    std::vector<std::uint32_t> order;
    const std::uint32_t OTHER = hashString("Test_Other");
    const std::uint32_t DONE = hashString("Test_Done");
    host.addMessageHandler(CHAT, [&](const NetworkMessage&) { ++first; });
    host.addMessageHandler(CHAT, [&](const NetworkMessage& m) { ++second; order.push_back(m.getId()); });
    host.addMessageHandler(DONE, [&](const NetworkMessage& m) { order.push_back(m.getId()); });
    ASSERT_TRUE(pair.connect());

    // The order on the wire is kept, so the arrival of DONE proves that the message without a
    // handler has already been passed over and did not hold up those behind it.
    for (std::uint32_t id : {CHAT, OTHER, DONE})
        ASSERT_TRUE(pair.client.sendMessage(pair.hostAddress, NetworkMessage(id), SendMode::ReliableOrdered));
    ASSERT_TRUE(pumpUntil(pair.steps(), [&] { return order.size() == 2; }));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(order, (std::vector<std::uint32_t>{CHAT, DONE}));
}

// A running handler stays whole when it replaces its own registration or destroys its peer: it
// goes on using what it captured (heap text, so a freed handler shows under the address sanitizer).
TEST_F(NetworkPeerTest, AHandlerMayReplaceItselfOrDestroyItsPeerWhileItRuns)
{
    // The host sits in a unique_ptr so that a handler can destroy it in the middle of an update.
    auto host = std::make_unique<NetworkPeer>(testsupport::wallTime());
    NetworkPeer client{testsupport::wallTime()};
    ASSERT_TRUE(host->initialize(2, 0, ""));
    ASSERT_TRUE(client.initialize(2, 0, ""));
    Recorder clientLog(client);
    std::vector<std::string> seen;
    const std::string first(64, 'a');
    const std::string second(64, 'b');
    // The first message runs the outer handler, which replaces itself and only then uses its
    // captured text. The second runs the inner one, which destroys the peer and with it the
    // registration, then uses its own text. Both depend on the running handler being kept alive
    // for the length of the call.
    host->addMessageHandler(CHAT, [&, text = first](const NetworkMessage&) {
        host->addMessageHandler(CHAT, [&, text2 = second](const NetworkMessage&) {
            host.reset();
            seen.push_back(text2);
        });
        seen.push_back(text);
    });
    // Taken now, because the host no longer exists when the test ends.
    const NetworkAddress hostAddress = loopback(*host);
    ASSERT_TRUE(client.connect(hostAddress, "", UNASSIGNED_NETWORK_ADDRESS));
    ASSERT_TRUE(pumpUntil({host.get(), &client}, [&] { return clientLog.count(msg::ConnectionRequestAccepted) == 1; }));

    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(client.sendMessage(hostAddress, NetworkMessage(CHAT), SendMode::ReliableOrdered));
    // Sends all three messages on their way before the host gets its next turn, so more are
    // waiting when the peer is destroyed.
    testsupport::stepOnWallTime(client);
    // The host goes during one of its own updates.
    ASSERT_TRUE(pumpUntil({[&] {
        if (host != nullptr)
            testsupport::stepOnWallTime(*host);
    }, &client}, [&] { return host == nullptr; }));
    // The third message went with the peer the second handler destroyed.
    EXPECT_EQ(seen, (std::vector<std::string>{first, second}));
}

// A reply sent from a handler leaves with the update that ran the handler: the client gets it while
// the host is never updated again.
TEST_F(NetworkPeerTest, RepliesFromHandlersLeaveWithinTheSameUpdate)
{
    LoopbackPeerPair::Settings settings;
    settings.clientRecords = {CHAT};
    LoopbackPeerPair pair(settings);
    NetworkPeer& host = pair.host;
    NetworkPeer& client = pair.client;
    const Recorder& clientLog = pair.clientLog;
    int requests = 0;
    host.addMessageHandler(CHAT, [&](const NetworkMessage& request) {
        ++requests;
        host.sendMessage(request.getSender(), NetworkMessage(CHAT), SendMode::ReliableOrdered);
    });
    ASSERT_TRUE(pair.connect());

    ASSERT_TRUE(client.sendMessage(pair.hostAddress, NetworkMessage(CHAT), SendMode::ReliableOrdered));
    // The host comes last in the list, so the client has no turn between the reply and the end of
    // the loop. From here on only the client is pumped, and a reply still waiting in the host
    // would never arrive.
    ASSERT_TRUE(pumpUntil({&client, &host}, [&] { return requests == 1; }));
    ASSERT_TRUE(pumpUntil({&client}, [&] { return clientLog.count(CHAT) == 1; }));
}

// A received message keeps the packet it reads from, so it stays whole after both peers are gone.
TEST_F(NetworkPeerTest, ReceivedMessagesOutliveThePeers)
{
    // Declared outside the block, so the copies are still there when the pair and its recorders
    // have been destroyed.
    std::vector<NetworkMessage> kept;
    {
        LoopbackPeerPair::Settings settings;
        settings.hostRecords = {CHAT};
        LoopbackPeerPair pair(settings);
        ASSERT_TRUE(pair.connect());
        for (int i = 0; i < 3; ++i) {
            NetworkMessage chat(CHAT);
            chat.writeInt32(i);
            // Each message has its own letter, so one that read from another's packet would be
            // noticed.
            chat.writeString(std::string(300, static_cast<char>('a' + i)));
            ASSERT_TRUE(pair.client.sendMessage(pair.hostAddress, chat, SendMode::ReliableOrdered));
        }
        ASSERT_TRUE(pumpUntil(pair.steps(), [&] { return pair.hostLog.count(CHAT) == 3; }));
        // The recorder also holds the connection events, so only the chats are picked out. The
        // copies share the payload and keep it alive.
        for (const NetworkMessage& message : pair.hostLog.messages) {
            if (message.getId() == CHAT)
                kept.push_back(message);
        }
    }
    ASSERT_EQ(kept.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The position is shared with the recorder's message, so it is set back instead of being
        // taken as 0.
        kept[static_cast<std::size_t>(i)].setReadPosition(0);
        EXPECT_EQ(kept[static_cast<std::size_t>(i)].readInt32(), i);
        EXPECT_EQ(kept[static_cast<std::size_t>(i)].readString(), std::string(300, static_cast<char>('a' + i)));
    }
}

// An address is looked up once per connection: once the connection is lost sends fail, and they
// reach the host again over the next connection to the same address.
TEST_F(NetworkPeerTest, SendsFollowTheConnectionThroughLossAndReconnection)
{
    LoopbackPeerPair::Settings settings;
    settings.hostRecords = {CHAT};
    LoopbackPeerPair pair(settings);
    NetworkPeer& host = pair.host;
    NetworkPeer& client = pair.client;
    const Recorder& hostLog = pair.hostLog;
    const Recorder& clientLog = pair.clientLog;
    const NetworkAddress hostAddress = pair.hostAddress;
    ASSERT_TRUE(pair.connect());
    ASSERT_TRUE(client.sendMessage(hostAddress, NetworkMessage(CHAT), SendMode::ReliableOrdered));
    ASSERT_TRUE(pumpUntil({&host, &client}, [&] { return hostLog.count(CHAT) == 1; }));

    // The host ends the connection here, so the client has to drop what it remembers about the
    // address without having asked for it.
    host.disconnect(hostLog.last(msg::PeerConnected)->getSender());
    ASSERT_TRUE(pumpUntil({&host, &client}, [&] { return clientLog.count(msg::ConnectionLost) == 1; }));
    EXPECT_FALSE(client.sendMessage(hostAddress, NetworkMessage(CHAT), SendMode::ReliableOrdered));

    // Connects the same two peers again. Both recorders keep counting from before, which is why
    // the totals below are 2.
    ASSERT_TRUE(pair.connect());
    EXPECT_EQ(clientLog.count(msg::ConnectionRequestAccepted), 2);
    ASSERT_TRUE(client.sendMessage(hostAddress, NetworkMessage(CHAT), SendMode::ReliableOrdered));
    ASSERT_TRUE(pumpUntil({&host, &client}, [&] { return hostLog.count(CHAT) == 2; }));
}

// Arguments that cannot work are reported by a false return at once, not by a later message.
TEST_F(NetworkPeerTest, InitializeFailsOnABusyPortAndBadArguments)
{
    NetworkPeer first{testsupport::wallTime()};
    ASSERT_TRUE(first.initialize(1, 0, ""));
    NetworkPeer second{testsupport::wallTime()};
    // The port belongs to the first peer, which is still running.
    EXPECT_FALSE(second.initialize(1, first.getInternalAddress().port, ""));
    NetworkPeer third{testsupport::wallTime()};
    // 70000 does not fit into 16 bits. Cut down it would be 4464, a valid port that nobody asked
    // for, so the range is checked before the number is narrowed.
    EXPECT_FALSE(third.initialize(1, 70000, ""));
    EXPECT_FALSE(first.connect(NetworkAddress("127.0.0.1", 70000), "", UNASSIGNED_NETWORK_ADDRESS));
    EXPECT_FALSE(first.connect(NetworkAddress("", 1), "", UNASSIGNED_NETWORK_ADDRESS));
}
