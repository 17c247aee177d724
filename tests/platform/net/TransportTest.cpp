#include "support/Pump.h"

#include "platform/net/NetSettings.h"
#include "platform/net/Transport.h"

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <random>

using platform::net::Packet;
using platform::net::Transport;
namespace PacketType = platform::net::PacketType;

// Stray datagrams, including ones dressed as our offline traffic and plain ENet strangers, are
// ignored; the transport still takes a proper connection afterwards.
TEST(TransportTest, StrayDatagramsAndStrangersLeaveTheTransportWorking)
{
    platform::net::setConnectionTimeout(10000);
    Transport host;
    ASSERT_TRUE(host.startup(2, 0));
    host.setMaximumIncomingConnections(2);
    const std::uint16_t port = host.getInternalAddress().port;

    ENetSocket socket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    ASSERT_NE(socket, ENET_SOCKET_NULL);
    ENetAddress target{};
    enet_address_set_host_ip(&target, "127.0.0.1");
    target.port = port;
    std::mt19937 random(3);
    for (int round = 0; round < 3000; ++round) {
        // Now and then one larger than any datagram the transport reads.
        std::vector<std::uint8_t> datagram(round % 500 == 0 ? 6000 : random() % 64);
        for (std::uint8_t& byte : datagram)
            byte = static_cast<std::uint8_t>(random());
        if (round % 2 == 0 && datagram.size() >= 5) {
            const std::uint8_t header[] = {0xFF, 0xFF, 'Q', 'V', static_cast<std::uint8_t>(1 + round % 3)};
            std::copy(std::begin(header), std::end(header), datagram.begin());
        }
        ENetBuffer buffer{datagram.data(), datagram.size()};
        enet_socket_send(socket, &target, &buffer, 1);
        if (round % 200 == 0)
            host.service();
    }
    enet_socket_destroy(socket);

    // An ENet client that does not speak our handshake gets no connection.
    ENetHost* stranger = enet_host_create(nullptr, 1, 3, 0, 0);
    ASSERT_NE(stranger, nullptr);
    enet_host_connect(stranger, &target, 3, 0);

    Transport client;
    ASSERT_TRUE(client.startup(1, 0));
    ASSERT_TRUE(client.connect("127.0.0.1", port, ""));
    int incoming = 0;
    bool accepted = false;
    ASSERT_TRUE(testsupport::pumpUntil({&host, &client}, [&] {
        ENetEvent event;
        while (enet_host_service(stranger, &event, 0) > 0) {
        }
        while (std::optional<Packet> packet = host.receive())
            incoming += packet->fromTransport && packet->data[0] == PacketType::NEW_INCOMING_CONNECTION ? 1 : 0;
        while (std::optional<Packet> packet = client.receive())
            accepted = accepted || (packet->fromTransport && packet->data[0] == PacketType::CONNECTION_ACCEPTED);
        return accepted && incoming == 1;
    }));
    EXPECT_EQ(host.numberOfConnections(), 1u);
    enet_host_destroy(stranger);
}

// A remote that floods us before it welcomes us is dropped long before its data could pile up.
TEST(TransportTest, DataPilingUpBeforeTheWelcomeEndsTheAttempt)
{
    const std::uint32_t timeout = platform::net::getConnectionTimeout();
    platform::net::setConnectionTimeout(60000); // the attempt must end for the flood, not for silence
    ENetAddress any{};
    any.host = ENET_HOST_ANY;
    ENetHost* flooder = enet_host_create(&any, 1, 3, 0, 0);
    ASSERT_NE(flooder, nullptr);
    Transport client;
    ASSERT_TRUE(client.startup(1, 0));
    ASSERT_TRUE(client.connect("127.0.0.1", flooder->address.port, ""));

    const std::vector<std::uint8_t> block(1536 * 1024, 0x5A);
    bool flooded = false;
    bool failed = false;
    ASSERT_TRUE(testsupport::pumpUntil({&client}, [&] {
        ENetEvent event;
        while (enet_host_service(flooder, &event, 0) > 0) {
            if (event.type == ENET_EVENT_TYPE_CONNECT && !flooded) {
                for (int i = 0; i < 3; ++i)
                    enet_peer_send(event.peer, 0, enet_packet_create(block.data(), block.size(), ENET_PACKET_FLAG_RELIABLE));
                flooded = true;
            } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                enet_packet_destroy(event.packet);
            }
        }
        while (std::optional<Packet> packet = client.receive())
            failed = failed || (packet->fromTransport && packet->data[0] == PacketType::CONNECTION_ATTEMPT_FAILED);
        return failed;
    }));
    platform::net::setConnectionTimeout(timeout);
    enet_host_destroy(flooder);
}

// What the caller sent is counted as queued until the remote acknowledged it, or until the connection
// that holds it is dropped.
TEST(TransportTest, QueuedBytesLastUntilAcknowledgedOrDropped)
{
    platform::net::setConnectionTimeout(10000);
    Transport host;
    ASSERT_TRUE(host.startup(2, 0));
    host.setMaximumIncomingConnections(2);
    Transport client;
    ASSERT_TRUE(client.startup(1, 0));
    ASSERT_TRUE(client.connect("127.0.0.1", host.getInternalAddress().port, ""));
    ASSERT_TRUE(testsupport::pumpUntil({&host, &client}, [&] { return host.numberOfConnections() == 1 && client.numberOfConnections() == 1; }));
    const platform::net::Endpoint remote = host.getAddressFromIndex(0);

    const std::vector<std::uint8_t> block(100000, 0x33);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(host.send(block.data(), block.size(), platform::net::Reliability::ReliableOrdered, 0, remote, false));
    // The client does not service, so nothing can be acknowledged yet.
    host.service();
    EXPECT_EQ(host.getQueuedBytes(remote), 3 * block.size());
    EXPECT_EQ(host.getQueuedBytes(), 3 * block.size());
    EXPECT_EQ(host.getQueuedBytes(platform::net::UNASSIGNED_ENDPOINT), 0u);

    std::size_t received = 0;
    ASSERT_TRUE(testsupport::pumpUntil({&host, &client}, [&] {
        while (std::optional<Packet> packet = client.receive())
            received += packet->fromTransport ? 0 : 1;
        return received == 3 && host.getQueuedBytes() == 0;
    }));
    EXPECT_EQ(host.getQueuedBytes(remote), 0u);

    ASSERT_TRUE(host.send(block.data(), block.size(), platform::net::Reliability::ReliableOrdered, 0, remote, false));
    EXPECT_EQ(host.getQueuedBytes(), block.size());
    host.closeConnection(remote, false);
    EXPECT_EQ(host.getQueuedBytes(), 0u);
}

// A remote that has not acknowledged what we sent when the shutdown bound runs out still learns that
// we closed, instead of waiting for its timeout.
TEST(TransportTest, ShutdownTellsARemoteThatIsBehindThatWeClosed)
{
    platform::net::setConnectionTimeout(10000);
    Transport host;
    ASSERT_TRUE(host.startup(2, 0));
    host.setMaximumIncomingConnections(2);
    Transport client;
    ASSERT_TRUE(client.startup(1, 0));
    ASSERT_TRUE(client.connect("127.0.0.1", host.getInternalAddress().port, ""));
    ASSERT_TRUE(testsupport::pumpUntil({&host, &client}, [&] { return host.numberOfConnections() == 1 && client.numberOfConnections() == 1; }));
    while (host.receive()) {
    }

    const std::vector<std::uint8_t> block(1000, 0x21);
    ASSERT_TRUE(client.send(block.data(), block.size(), platform::net::Reliability::ReliableOrdered, 0,
        client.getAddressFromIndex(0), false));
    // The host is not serviced while the client shuts down, so nothing gets acknowledged in time.
    client.shutdown(50);

    std::optional<std::uint8_t> event;
    ASSERT_TRUE(testsupport::pumpUntil({&host}, [&] {
        while (std::optional<Packet> packet = host.receive()) {
            if (packet->fromTransport)
                event = packet->data[0];
        }
        return event.has_value();
    }));
    EXPECT_EQ(*event, PacketType::DISCONNECTION_NOTIFICATION);
}
