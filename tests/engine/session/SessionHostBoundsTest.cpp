#include "SessionTestSupport.h"
#include "support/ScopedConnectionTimeout.h"

#include "engine/network/HashString.h"
#include "engine/network/NetworkMessage.h"
#include "engine/session/HostConnectionBounds.h"
#include "engine/session/Session.h"
#include "platform/net/WaitingBound.h"
#include "tools/masterserver/OrderFlooder.h"

#include <gtest/gtest.h>

using namespace tamsic::session;
using namespace sessiontest;
using tamsic::network::NetworkMessage;

namespace {

constexpr std::uint32_t TO_PLAYER = tamsic::network::hashString("Test_ToPlayer");
constexpr int DATAGRAMS_PER_ROUND = 8;

} // namespace

// A host may be open to the Internet. A connection that sends it packets out of order, the first one
// left out, has it hold no more of them than its waiting bound lets (and one datagram's more); when it
// sends the held ones again, each of which would make the host walk back past all it holds, those are
// not read. Meanwhile a joined player and the host exchange a message at every round of the flood.
TEST(SessionHostBounds, AConnectionFloodingOutOfOrderIsBoundedWhileAPlayerPlaysOn)
{
    // The most flooded packets the host may take of one connection: what its waiting bound holds,
    // counted with what ENet keeps for each, and one datagram's more; and a run of sequence numbers
    // twice as long, in whole datagrams.
    const std::uint64_t mostHeld = HOST_CONNECTION_BOUNDS.maxWaitingBytes / (1 + platform::net::WaitingBound::HELD_PACKET_COST) + 1
        + tools::OrderFlooder::PACKETS_PER_DATAGRAM;
    const int datagramsPerRun = static_cast<int>(2 * mostHeld / tools::OrderFlooder::PACKETS_PER_DATAGRAM + 1);

    const testsupport::ScopedConnectionTimeout timeout(10000);
    Session host(VERSION);
    ASSERT_TRUE(host.create({.sessionName = L"Game", .maxPlayers = 4}));
    const std::int32_t port = host.getLocalAddress().port;
    Session player(VERSION);
    ASSERT_TRUE(player.join({.host = loopback(port), .playerName = L"Bo"}));
    testsupport::PumpSteps all = {stepper(host), stepper(player)};
    ASSERT_TRUE(pumpUntil(all, [&] { return player.getLocalPlayer() != nullptr; }));

    tools::OrderFlooder flooder(static_cast<std::uint16_t>(port), 0, datagramsPerRun * tools::OrderFlooder::PACKETS_PER_DATAGRAM);
    all.push_back([&] { flooder.service(testsupport::wallTime()); });
    ASSERT_TRUE(pumpUntil(all, [&] { return flooder.isFlooding(); }));

    int atHost = 0;
    int atPlayer = 0;
    host.addMessageHandler(TO_HOST, [&](const NetworkMessage&) { ++atHost; });
    player.addMessageHandler(TO_PLAYER, [&](const NetworkMessage&) { ++atPlayer; });
    int rounds = 0;
    const auto floodARound = [&] {
        flooder.flood(DATAGRAMS_PER_ROUND);
        player.sendGameMessageToHost(NetworkMessage(TO_HOST), Session::SEND_MODE);
        host.broadcastGameMessage(NetworkMessage(TO_PLAYER), Session::SEND_MODE);
        ++rounds;
        return pumpUntil(all, [&] { return atHost == rounds && atPlayer == rounds; });
    };

    // One run: the host holds what its bound lets it hold and refuses the rest.
    for (int sent = 0; sent < datagramsPerRun; sent += DATAGRAMS_PER_ROUND)
        ASSERT_TRUE(floodARound()) << "round " << rounds;
    ASSERT_TRUE(pumpUntil(all, [&] { return flooder.getAcknowledged() >= mostHeld / 2; }));
    pumpFor(all, 50);
    const std::uint64_t held = flooder.getAcknowledged();
    EXPECT_LE(held, mostHeld);

    // The run again, from its start: the held packets sent again.
    for (int sent = 0; sent < datagramsPerRun / 2; sent += DATAGRAMS_PER_ROUND)
        ASSERT_TRUE(floodARound()) << "round " << rounds;
    pumpFor(all, 50);
    EXPECT_EQ(flooder.getAcknowledged(), held);
    EXPECT_EQ(host.getPlayers().size(), 1u);
}
