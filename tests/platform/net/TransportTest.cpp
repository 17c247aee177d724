#include "support/Pump.h"
#include "support/ScopedConnectionTimeout.h"

#include "platform/net/Transport.h"

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

using platform::net::Packet;
using platform::net::Transport;
namespace PacketType = platform::net::PacketType;

// Stray datagrams, including ones dressed as our offline traffic and plain ENet strangers, are
// ignored; the transport still takes a proper connection afterwards.
TEST(TransportTest, StrayDatagramsAndStrangersLeaveTheTransportWorking)
{
    const testsupport::ScopedConnectionTimeout timeout(10000);
    Transport host{testsupport::wallTime()};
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

    Transport client{testsupport::wallTime()};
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
    const testsupport::ScopedConnectionTimeout timeout(60000); // the attempt must end for the flood, not for silence
    ENetAddress any{};
    any.host = ENET_HOST_ANY;
    ENetHost* flooder = enet_host_create(&any, 1, 3, 0, 0);
    ASSERT_NE(flooder, nullptr);
    Transport client{testsupport::wallTime()};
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
    enet_host_destroy(flooder);
}

// The transport's own timers run on the time its owner hands it: an attempt that a remote accepts
// underneath but never welcomes stays for as long as that time stands still, and ends the moment it has
// moved on by the attempt's bound, with no wait on the wall clock.
TEST(TransportTest, AnAttemptNeverWelcomedEndsWhenTheOwnersTimeReachesItsBound)
{
    constexpr std::uint32_t ATTEMPT_MS = 5000;
    const testsupport::ScopedConnectionTimeout timeout(60000);
    ENetAddress any{};
    any.host = ENET_HOST_ANY;
    ENetHost* silent = enet_host_create(&any, 1, 3, 0, 0);
    ASSERT_NE(silent, nullptr);
    std::uint32_t time = 1000;
    Transport client{time};
    ASSERT_TRUE(client.startup(1, 0));
    ASSERT_TRUE(client.connect("127.0.0.1", silent->address.port, "", ATTEMPT_MS));

    bool acceptedUnderneath = false;
    bool failed = false;
    const auto serviceBoth = [&] {
        ENetEvent event;
        while (enet_host_service(silent, &event, 0) > 0) {
            acceptedUnderneath = acceptedUnderneath || event.type == ENET_EVENT_TYPE_CONNECT;
            if (event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
        }
        client.service();
        while (std::optional<Packet> packet = client.receive())
            failed = failed || (packet->fromTransport && packet->data[0] == PacketType::CONNECTION_ATTEMPT_FAILED);
    };
    ASSERT_TRUE(testsupport::pumpUntil({serviceBoth}, [&] { return acceptedUnderneath; }));
    testsupport::pumpFor({serviceBoth}, 20);
    EXPECT_FALSE(failed);

    time += ATTEMPT_MS - 1;
    client.advanceTime(time);
    serviceBoth();
    EXPECT_FALSE(failed);
    time += 1;
    client.advanceTime(time);
    serviceBoth();
    EXPECT_TRUE(failed);
    enet_host_destroy(silent);
}

namespace {

// A remote on a bare socket: it reads the client's connect datagrams and sends ENet commands by hand.
class HandMadeRemote {
public:
    HandMadeRemote()
    {
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        m_socket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
        if (m_socket != ENET_SOCKET_NULL && enet_socket_bind(m_socket, &address) == 0)
            enet_socket_get_address(m_socket, &m_address);
    }
    ~HandMadeRemote() { closeSocket(); }

    std::uint16_t port() const { return m_address.port; }
    void closeSocket()
    {
        if (m_socket != ENET_SOCKET_NULL)
            enet_socket_destroy(m_socket);
        m_socket = ENET_SOCKET_NULL;
    }

    // The peer a connect datagram dials on: after the header with its send time and the command header
    // comes the id the client expects replies on.
    bool readConnect(Transport& client, std::uint16_t& peer)
    {
        return testsupport::pumpUntil({&client}, [&] {
            std::uint8_t datagram[1500];
            ENetBuffer in{datagram, sizeof(datagram)};
            enet_uint32 wait = ENET_SOCKET_WAIT_RECEIVE;
            if (enet_socket_wait(m_socket, &wait, 0) != 0 || (wait & ENET_SOCKET_WAIT_RECEIVE) == 0)
                return false;
            if (enet_socket_receive(m_socket, &m_client, &in, 1) < 10
                || (datagram[4] & ENET_PROTOCOL_COMMAND_MASK) != ENET_PROTOCOL_COMMAND_CONNECT)
                return false;
            peer = static_cast<std::uint16_t>((datagram[8] << 8) | datagram[9]);
            return true;
        });
    }

    // A graceful close for the peer, as a host sends (and resends) it.
    void sendClose(std::uint16_t peer)
    {
        const std::uint32_t close = 0x51564459;
        std::uint8_t datagram[] = {static_cast<std::uint8_t>(peer >> 8), static_cast<std::uint8_t>(peer & 0xFF),
            ENET_PROTOCOL_COMMAND_DISCONNECT, 0xFF, 0, 1, static_cast<std::uint8_t>(close >> 24),
            static_cast<std::uint8_t>(close >> 16), static_cast<std::uint8_t>(close >> 8), static_cast<std::uint8_t>(close)};
        ENetBuffer out{datagram, sizeof(datagram)};
        enet_socket_send(m_socket, &m_client, &out, 1);
    }

private:
    ENetSocket m_socket = ENET_SOCKET_NULL;
    ENetAddress m_address{};
    ENetAddress m_client{};
};

bool transportEvent(Transport& transport, std::uint8_t type)
{
    bool seen = false;
    while (std::optional<Packet> packet = transport.receive())
        seen = seen || (packet->fromTransport && packet->data[0] == type);
    return seen;
}

} // namespace

// A remote resends its close until it hears the acknowledgement. Dialling it again at once must not put the
// new attempt on the peer the late copy is addressed to.
TEST(TransportTest, ALateCloseFromTheLastConnectionDoesNotEndTheNextAttempt)
{
    const testsupport::ScopedConnectionTimeout timeout(10000);
    HandMadeRemote remote;
    ASSERT_NE(remote.port(), 0);
    Transport client{testsupport::wallTime()};
    ASSERT_TRUE(client.startup(1, 0));

    ASSERT_TRUE(client.connect("127.0.0.1", remote.port(), ""));
    std::uint16_t first = 0;
    ASSERT_TRUE(remote.readConnect(client, first));
    remote.sendClose(first);
    ASSERT_TRUE(testsupport::pumpUntil({&client}, [&] { return transportEvent(client, PacketType::CONNECTION_ATTEMPT_FAILED); }));

    ASSERT_TRUE(client.connect("127.0.0.1", remote.port(), ""));
    std::uint16_t second = 0;
    ASSERT_TRUE(remote.readConnect(client, second));
    EXPECT_NE(second, first);
    remote.sendClose(first);
    remote.closeSocket();

    // The remote is back on the same port and takes the connection.
    Transport host{testsupport::wallTime()};
    ASSERT_TRUE(host.startup(2, remote.port()));
    host.setMaximumIncomingConnections(2);
    bool accepted = false;
    bool failed = false;
    ASSERT_TRUE(testsupport::pumpUntil({&host, &client}, [&] {
        transportEvent(host, PacketType::NEW_INCOMING_CONNECTION);
        while (std::optional<Packet> packet = client.receive()) {
            accepted = accepted || (packet->fromTransport && packet->data[0] == PacketType::CONNECTION_ACCEPTED);
            failed = failed || (packet->fromTransport && packet->data[0] == PacketType::CONNECTION_ATTEMPT_FAILED);
        }
        return accepted || failed;
    }));
    EXPECT_TRUE(accepted);
    EXPECT_FALSE(failed);
}

// What the caller sent is counted as queued until the remote acknowledged it, or until the connection
// that holds it is dropped.
TEST(TransportTest, QueuedBytesLastUntilAcknowledgedOrDropped)
{
    const testsupport::ScopedConnectionTimeout timeout(10000);
    Transport host{testsupport::wallTime()};
    ASSERT_TRUE(host.startup(2, 0));
    host.setMaximumIncomingConnections(2);
    Transport client{testsupport::wallTime()};
    ASSERT_TRUE(client.startup(1, 0));
    ASSERT_TRUE(client.connect("127.0.0.1", host.getInternalAddress().port, ""));
    ASSERT_TRUE(testsupport::pumpUntil({&host, &client}, [&] { return host.numberOfConnections() == 1 && client.numberOfConnections() == 1; }));
    const platform::net::Endpoint remote = host.getAddressFromIndex(0);

    const std::vector<std::uint8_t> block(100000, 0x33);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(host.send(block.data(), block.size(), platform::net::Reliability::ReliableOrdered, 0, remote,
                              platform::net::Recipients::Remote));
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

    ASSERT_TRUE(host.send(block.data(), block.size(), platform::net::Reliability::ReliableOrdered, 0, remote,
                          platform::net::Recipients::Remote));
    EXPECT_EQ(host.getQueuedBytes(), block.size());
    host.closeConnection(remote, platform::net::CloseMode::Silent);
    EXPECT_EQ(host.getQueuedBytes(), 0u);
}

// A remote that has not acknowledged what we sent when the shutdown bound runs out still learns that
// we closed, instead of waiting for its timeout.
TEST(TransportTest, ShutdownTellsARemoteThatIsBehindThatWeClosed)
{
    const testsupport::ScopedConnectionTimeout timeout(10000);
    Transport host{testsupport::wallTime()};
    ASSERT_TRUE(host.startup(2, 0));
    host.setMaximumIncomingConnections(2);
    Transport client{testsupport::wallTime()};
    ASSERT_TRUE(client.startup(1, 0));
    ASSERT_TRUE(client.connect("127.0.0.1", host.getInternalAddress().port, ""));
    ASSERT_TRUE(testsupport::pumpUntil({&host, &client}, [&] { return host.numberOfConnections() == 1 && client.numberOfConnections() == 1; }));
    while (host.receive()) {
    }

    const std::vector<std::uint8_t> block(1000, 0x21);
    ASSERT_TRUE(client.send(block.data(), block.size(), platform::net::Reliability::ReliableOrdered, 0,
        client.getAddressFromIndex(0), platform::net::Recipients::Remote));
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

// A process that services neither end of a connection for longer than the connection timeout (a long
// load, a machine too busy to run it) keeps the connection: what each end sent before the stall
// arrives and nobody is lost. A remote that really goes is still lost afterwards.
TEST(TransportTest, AStallOfTheProcessLongerThanTheTimeoutKeepsItsConnections)
{
    constexpr std::uint32_t TIMEOUT_MS = 500;
    const testsupport::ScopedConnectionTimeout timeout(TIMEOUT_MS);
    Transport host{testsupport::wallTime()};
    ASSERT_TRUE(host.startup(2, 0));
    host.setMaximumIncomingConnections(2);
    Transport client{testsupport::wallTime()};
    ASSERT_TRUE(client.startup(1, 0));
    ASSERT_TRUE(client.connect("127.0.0.1", host.getInternalAddress().port, ""));
    ASSERT_TRUE(testsupport::pumpUntil({&host, &client}, [&] { return host.numberOfConnections() == 1 && client.numberOfConnections() == 1; }));
    while (host.receive()) {
    }
    while (client.receive()) {
    }

    int received = 0;
    bool lost = false;
    const auto read = [&](Transport& transport) {
        while (std::optional<Packet> packet = transport.receive()) {
            lost = lost || (packet->fromTransport && packet->data[0] == PacketType::CONNECTION_LOST);
            received += packet->fromTransport ? 0 : 1;
        }
    };
    // Each end has a reliable packet out, unacknowledged, when the process stops servicing.
    const std::vector<std::uint8_t> block(100, 0x42);
    ASSERT_TRUE(host.send(block.data(), block.size(), platform::net::Reliability::ReliableOrdered, 0,
        host.getAddressFromIndex(0), platform::net::Recipients::Remote));
    host.service();
    ASSERT_TRUE(client.send(block.data(), block.size(), platform::net::Reliability::ReliableOrdered, 0,
        client.getAddressFromIndex(0), platform::net::Recipients::Remote));
    client.service();
    std::this_thread::sleep_for(std::chrono::milliseconds(3 * TIMEOUT_MS));

    const testsupport::PumpSteps both = {&host, &client, [&] {
        read(host);
        read(client);
    }};
    ASSERT_TRUE(testsupport::pumpUntil(both, [&] { return received == 2 || lost; }));
    // On for several timeouts after the stall: each round rests a millisecond.
    testsupport::pumpFor(both, static_cast<int>(5 * TIMEOUT_MS));
    EXPECT_FALSE(lost);
    EXPECT_EQ(host.numberOfConnections(), 1u);
    EXPECT_EQ(client.numberOfConnections(), 1u);

    client.shutdownSilently();
    ASSERT_TRUE(testsupport::pumpUntil({&host, [&] { read(host); }}, [&] { return lost; }));
    EXPECT_EQ(host.numberOfConnections(), 0u);
}

// The time a process spent away from its socket is nobody's silence, and only that time: once the
// stall is over and the remote has answered, a remote that goes is lost within the connection timeout,
// not the timeout and the stall, although the stall's answer made the round trip look as long as the
// stall and ENet would wait that long, and longer each time, before it looked again.
TEST(TransportTest, ARemoteThatGoesAfterAStallIsLostWithinTheTimeout)
{
    constexpr std::uint32_t TIMEOUT_MS = 500;
    constexpr std::uint32_t STALL_MS = 8 * TIMEOUT_MS;
    const testsupport::ScopedConnectionTimeout timeout(TIMEOUT_MS);
    Transport host{testsupport::wallTime()};
    ASSERT_TRUE(host.startup(2, 0));
    host.setMaximumIncomingConnections(2);
    Transport client{testsupport::wallTime()};
    ASSERT_TRUE(client.startup(1, 0));
    ASSERT_TRUE(client.connect("127.0.0.1", host.getInternalAddress().port, ""));
    ASSERT_TRUE(testsupport::pumpUntil({&host, &client}, [&] { return host.numberOfConnections() == 1 && client.numberOfConnections() == 1; }));
    while (host.receive()) {
    }
    while (client.receive()) {
    }
    const platform::net::Endpoint remote = host.getAddressFromIndex(0);
    const std::vector<std::uint8_t> block(100, 0x42);
    const auto hostSends = [&] {
        ASSERT_TRUE(host.send(block.data(), block.size(), platform::net::Reliability::ReliableOrdered, 0, remote,
            platform::net::Recipients::Remote));
    };
    bool lost = false;
    int received = 0;
    const testsupport::PumpSteps both = {&host, &client, [&] {
        while (std::optional<Packet> packet = host.receive())
            lost = lost || (packet->fromTransport && packet->data[0] == PacketType::CONNECTION_LOST);
        while (std::optional<Packet> packet = client.receive())
            received += packet->fromTransport ? 0 : 1;
    }};

    hostSends();
    host.service();
    std::this_thread::sleep_for(std::chrono::milliseconds(STALL_MS));
    ASSERT_TRUE(testsupport::pumpUntil(both, [&] { return received == 1 && host.getQueuedBytes(remote) == 0; }));
    ASSERT_FALSE(lost);

    // The client goes without a word while the host has something on its way to it.
    client.shutdownSilently();
    hostSends();
    const auto gone = std::chrono::steady_clock::now();
    ASSERT_TRUE(testsupport::pumpUntil(both, [&] { return lost; }));
    // A machine too busy to run the host adds its own stalls to the wait: the bound leaves room for
    // them and still falls far short of the stall the host had before.
    EXPECT_LT(std::chrono::steady_clock::now() - gone, std::chrono::milliseconds(STALL_MS / 2));
}

// A program with nothing else to do waits on the socket: the wait ends with the datagram that arrives,
// not after its timeout, and an inactive transport does not wait at all.
TEST(TransportTest, WaitingForTrafficEndsWhenADatagramArrives)
{
    using Clock = std::chrono::steady_clock;
    constexpr std::uint32_t LONG_WAIT_MS = 20000;

    Transport idle{testsupport::wallTime()};
    auto started = Clock::now();
    idle.waitForTraffic(LONG_WAIT_MS);
    EXPECT_LT(Clock::now() - started, std::chrono::milliseconds(LONG_WAIT_MS / 2));

    Transport host{testsupport::wallTime()};
    ASSERT_TRUE(host.startup(1, 0));
    ENetSocket socket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    ASSERT_NE(socket, ENET_SOCKET_NULL);
    ENetAddress target{};
    enet_address_set_host_ip(&target, "127.0.0.1");
    target.port = host.getInternalAddress().port;
    std::uint8_t datagram[4] = {1, 2, 3, 4};
    ENetBuffer buffer{datagram, sizeof datagram};
    ASSERT_EQ(enet_socket_send(socket, &target, &buffer, 1), static_cast<int>(sizeof datagram));
    started = Clock::now();
    host.waitForTraffic(LONG_WAIT_MS);
    EXPECT_LT(Clock::now() - started, std::chrono::milliseconds(LONG_WAIT_MS / 2));
    enet_socket_destroy(socket);
}

namespace {

// A host and a client connected to it on loopback; the host's settings are made before its startup.
struct HeldPair {
    explicit HeldPair(std::size_t maxWaitingBytes = 0)
    {
        if (maxWaitingBytes > 0)
            host.setMaximumWaitingBytes(maxWaitingBytes);
        started = host.startup(2, 0) && client.startup(1, 0);
        host.setMaximumIncomingConnections(2);
        started = started && client.connect("127.0.0.1", host.getInternalAddress().port, "")
            && testsupport::pumpUntil({&host, &client}, [&] { return host.numberOfConnections() == 1 && client.numberOfConnections() == 1; });
        while (host.receive()) {
        }
        while (client.receive()) {
        }
        remote = host.getAddressFromIndex(0);
    }

    // Each packet a client sends: its number, then filler to the given size.
    void clientSends(int count, std::size_t size)
    {
        for (int i = 0; i < count; ++i) {
            std::vector<std::uint8_t> packet(size, 0x5A);
            packet[0] = static_cast<std::uint8_t>(i);
            client.send(packet.data(), packet.size(), platform::net::Reliability::ReliableOrdered, 0,
                client.getAddressFromIndex(0), platform::net::Recipients::Remote);
        }
        client.service();
    }

    // The numbers of the data packets the host has received since the last call.
    std::vector<int> hostReceived()
    {
        std::vector<int> numbers;
        while (std::optional<Packet> packet = host.receive()) {
            if (!packet->fromTransport)
                numbers.push_back(packet->data[0]);
        }
        return numbers;
    }

    // Both sides' steps for that many rounds; the numbers the host received meanwhile.
    std::vector<int> receivedOver(int rounds)
    {
        std::vector<int> received;
        testsupport::pumpFor({&host, &client, [&] { appendReceived(received); }}, rounds);
        return received;
    }

    // Both sides' steps until the host has received that many packets in all, added to those given.
    bool receiveUntil(std::vector<int>& received, std::size_t count)
    {
        return testsupport::pumpUntil({&host, &client}, [&] {
            appendReceived(received);
            return received.size() >= count;
        });
    }

    const testsupport::ScopedConnectionTimeout timeout{10000};
    Transport host{testsupport::wallTime()};
    Transport client{testsupport::wallTime()};
    platform::net::Endpoint remote;
    bool started = false;

private:
    void appendReceived(std::vector<int>& received)
    {
        for (const int number : hostReceived())
            received.push_back(number);
    }
};

std::vector<int> firstNumbers(int count)
{
    std::vector<int> numbers(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        numbers[static_cast<std::size_t>(i)] = i;
    return numbers;
}

} // namespace

// A connection's round trip is its own even when a free slot comes before its own: the first of two
// clients leaves, and the second's figure is measured, not the default of the slot it freed.
TEST(TransportTest, ARoundTripIsTheConnectionsOwnBehindAFreedSlot)
{
    const testsupport::ScopedConnectionTimeout timeout(10000);
    Transport host{testsupport::wallTime()};
    ASSERT_TRUE(host.startup(2, 0));
    host.setMaximumIncomingConnections(2);
    Transport first{testsupport::wallTime()};
    Transport second{testsupport::wallTime()};
    ASSERT_TRUE(first.startup(1, 0) && second.startup(1, 0));
    const std::uint16_t port = host.getInternalAddress().port;
    ASSERT_TRUE(first.connect("127.0.0.1", port, ""));
    ASSERT_TRUE(testsupport::pumpUntil({&host, &first}, [&] { return host.numberOfConnections() == 1; }));
    ASSERT_TRUE(second.connect("127.0.0.1", port, ""));
    ASSERT_TRUE(testsupport::pumpUntil({&host, &first, &second}, [&] { return host.numberOfConnections() == 2; }));
    const platform::net::Endpoint remote = host.getAddressFromIndex(1);
    first.shutdown(0);
    ASSERT_TRUE(testsupport::pumpUntil({&host, &second}, [&] { return host.numberOfConnections() == 1; }));
    ASSERT_EQ(host.getConnectionIndex(remote), 0);

    // Acknowledged round trips bring the measured figure down from ENet's starting guess.
    constexpr int ROUND_TRIPS = 20;
    const std::uint8_t byte = 7;
    for (int i = 0; i < ROUND_TRIPS; ++i) {
        ASSERT_TRUE(host.send(&byte, 1, platform::net::Reliability::ReliableOrdered, 0, remote,
                              platform::net::Recipients::Remote));
        ASSERT_TRUE(testsupport::pumpUntil({&host, &second}, [&] { return host.getQueuedBytes(remote) == 0; }));
    }
    EXPECT_GE(host.getAveragePing(remote), 0);
    EXPECT_LT(host.getAveragePing(remote), ENET_PEER_DEFAULT_ROUND_TRIP_TIME);
    EXPECT_EQ(host.getAveragePing(platform::net::UNASSIGNED_ENDPOINT), -1);
}

// While a connection is held back nothing it sends is read, and nothing is lost either: its sender
// sends it again, and once the hold ends it all comes, in order.
TEST(TransportTest, AHeldBackConnectionIsReadOnceTheHoldEndsAndLosesNothing)
{
    HeldPair pair;
    ASSERT_TRUE(pair.started);
    pair.host.holdBack(pair.remote, 600000);
    pair.clientSends(20, 100);
    std::vector<int> received = pair.receivedOver(200);
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(pair.host.numberOfConnections(), 1u);

    pair.host.holdBack(pair.remote, 0);
    ASSERT_TRUE(pair.receiveUntil(received, 20));
    EXPECT_EQ(received, firstNumbers(20));
}

// A connection may have no more than the bound waiting here: the rest is not taken (nor acknowledged)
// until the caller has read what waits, and its sender sends it again, so all of it comes in order.
// Three times the bound takes three passes; each resend waits twice as long as the one before (ENet's
// back-off from the measured round trip), so more passes would make the test's length depend on how
// busy the machine was when the connection measured its first round trip.
TEST(TransportTest, WaitingBoundLeavesTheRestWithItsSender)
{
    constexpr std::size_t BOUND = 1000;
    constexpr std::size_t SIZE = 200;
    constexpr int COUNT = static_cast<int>(3 * BOUND / SIZE);
    HeldPair pair(BOUND);
    ASSERT_TRUE(pair.started);
    pair.clientSends(COUNT, SIZE);
    // Everything the client sent is in the host's socket; one pass takes no more than the bound (and the
    // one packet that crosses it).
    pair.host.service();
    std::vector<int> received = pair.hostReceived();
    EXPECT_FALSE(received.empty());
    EXPECT_LE(received.size(), BOUND / SIZE + 1);

    ASSERT_TRUE(pair.receiveUntil(received, static_cast<std::size_t>(COUNT)));
    EXPECT_EQ(received, firstNumbers(COUNT));
}

// A small packet costs ENet far more than its bytes to hold: those held behind a missing one count at
// what they cost, so a stream of them stays within the bound. The client's first packet is larger than
// the bound, so it is never taken; a thousand one-byte packets after it (a thousand bytes, far under
// the bound by their bytes alone) wait here out of order, and the host takes a few of them and leaves
// the rest unacknowledged with their sender.
TEST(TransportTest, SmallPacketsHeldBehindAMissingOneCountWhatTheyCostAgainstTheBound)
{
    constexpr std::size_t BOUND = 16 * 1024;
    constexpr int SMALL = 1000;
    HeldPair pair(BOUND);
    ASSERT_TRUE(pair.started);
    const platform::net::Endpoint host = pair.client.getAddressFromIndex(0);
    pair.clientSends(1, 2 * BOUND);
    pair.clientSends(SMALL, 1);
    pair.host.service();
    EXPECT_TRUE(pair.hostReceived().empty());
    // The host's acknowledgements of what it took are in the client's socket by now.
    pair.client.service();
    EXPECT_GE(pair.client.getQueuedBytes(host), 2 * BOUND + SMALL / 2);
}

// The packet that packets held out of order wait for is taken however much waits, so a connection at
// its bound is not left waiting for it. The client's first packet is dropped unread, the small ones
// after it wait here, and once the first comes again everything arrives, in order.
TEST(TransportTest, ThePacketHeldOnesWaitForIsTakenAtTheBound)
{
    constexpr std::size_t BOUND = 16 * 1024;
    constexpr int SMALL = 1000;
    HeldPair pair(BOUND);
    ASSERT_TRUE(pair.started);
    // ENet's clock is set to the same time before each of the client's sends, so the client does not
    // send the lost packet again with the ones after it, however long the machine took in between.
    const enet_uint32 sendTime = enet_time_get();
    enet_time_set(sendTime);
    pair.host.holdBack(pair.remote, 600000);
    pair.clientSends(1, 1);
    pair.host.service();
    pair.host.holdBack(pair.remote, 0);
    enet_time_set(sendTime);
    pair.clientSends(SMALL, 1);
    pair.host.service();

    std::vector<int> received;
    ASSERT_TRUE(pair.receiveUntil(received, static_cast<std::size_t>(SMALL + 1)));
    std::vector<int> expected(1, 0);
    for (int i = 0; i < SMALL; ++i)
        expected.push_back(i % 256);
    EXPECT_EQ(received, expected);
}

// A packet larger than the bound is never taken, however little waits: ENet would make room for all of
// it at its first fragment. The connection stays.
TEST(TransportTest, APacketLargerThanTheWaitingBoundIsNotTaken)
{
    constexpr std::size_t BOUND = 1000;
    HeldPair pair(BOUND);
    ASSERT_TRUE(pair.started);
    pair.clientSends(1, 4 * BOUND);
    const std::vector<int> received = pair.receivedOver(200);
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(pair.host.numberOfConnections(), 1u);
}

// Empty and one-byte datagrams ahead of a connection's data cost nothing: the pass that meets them
// reads on to the data behind them, so a stream of them cannot keep the honest traffic waiting.
TEST(TransportTest, EmptyAndOneByteDatagramsDoNotHoldUpTheDataBehindThem)
{
    constexpr int JUNK = 300;
    HeldPair pair;
    ASSERT_TRUE(pair.started);
    ENetSocket socket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    ASSERT_NE(socket, ENET_SOCKET_NULL);
    ENetAddress target{};
    enet_address_set_host_ip(&target, "127.0.0.1");
    target.port = pair.host.getInternalAddress().port;
    std::uint8_t junk = 0x80;
    for (int i = 0; i < JUNK; ++i) {
        ENetBuffer buffer{&junk, i % 3 == 2 ? 1u : 0u};
        ASSERT_EQ(enet_socket_send(socket, &target, &buffer, 1), static_cast<int>(buffer.dataLength));
    }
    enet_socket_destroy(socket);
    pair.clientSends(1, 10);

    // Each pass waits for traffic first, so a pass finds the data once it has arrived.
    int passes = 0;
    std::vector<int> received;
    ASSERT_TRUE(testsupport::pumpUntil({[&] {
        pair.host.waitForTraffic(1000);
        testsupport::stepOnWallTime(pair.host);
        ++passes;
        received = pair.hostReceived();
    }}, [&] { return !received.empty(); }));
    EXPECT_EQ(received, firstNumbers(1));
    EXPECT_LE(passes, 5);
    EXPECT_EQ(pair.host.numberOfConnections(), 1u);
}

// Closing at once drops what is still queued to the remote and tells it that we closed.
TEST(TransportTest, ClosingAtOnceDropsWhatIsQueuedAndTellsTheRemote)
{
    HeldPair pair;
    ASSERT_TRUE(pair.started);
    const std::vector<std::uint8_t> block(100000, 0x44);
    ASSERT_TRUE(pair.host.send(block.data(), block.size(), platform::net::Reliability::ReliableOrdered, 0, pair.remote,
        platform::net::Recipients::Remote));
    EXPECT_EQ(pair.host.getQueuedBytes(), block.size());
    pair.host.closeConnection(pair.remote, platform::net::CloseMode::NotifyAtOnce);
    EXPECT_EQ(pair.host.getQueuedBytes(), 0u);

    std::size_t data = 0;
    std::optional<std::uint8_t> event;
    ASSERT_TRUE(testsupport::pumpUntil({&pair.host, &pair.client}, [&] {
        while (std::optional<Packet> packet = pair.client.receive()) {
            if (packet->fromTransport)
                event = packet->data[0];
            else
                ++data;
        }
        return event.has_value();
    }));
    EXPECT_EQ(*event, PacketType::DISCONNECTION_NOTIFICATION);
    EXPECT_EQ(data, 0u);
}

// The ping's flag decides whether a system that takes no more incoming connections answers. Each
// case ends with a ping anyone answers: the pong to the first ping would have come before its pong.
TEST(TransportTest, APingAskingOnlyAcceptingSystemsGoesUnansweredByAFullOne)
{
    struct Case {
        const char* what;
        Transport::Answerers answerers;
        std::uint32_t maxIncoming;
        int pongs;
    };
    const Case cases[] = {
        {"anyone, full", Transport::Answerers::Anyone, 0, 2},
        {"only accepting, full", Transport::Answerers::OnlyAccepting, 0, 1},
        {"only accepting, open", Transport::Answerers::OnlyAccepting, 1, 2},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        Transport host{testsupport::wallTime()};
        Transport finder{testsupport::wallTime()};
        ASSERT_TRUE(host.startup(1, 0));
        ASSERT_TRUE(finder.startup(1, 0));
        host.setMaximumIncomingConnections(test.maxIncoming);
        const std::uint16_t port = host.getInternalAddress().port;
        int pings = 0;
        int pongs = 0;
        const auto count = [&] {
            while (std::optional<Packet> packet = host.receive())
                pings += packet->fromTransport && packet->data[0] == PacketType::UNCONNECTED_PING ? 1 : 0;
            while (std::optional<Packet> packet = finder.receive())
                pongs += packet->fromTransport && packet->data[0] == PacketType::UNCONNECTED_PONG ? 1 : 0;
        };
        ASSERT_TRUE(finder.ping("127.0.0.1", port, test.answerers));
        ASSERT_TRUE(testsupport::pumpUntil({&host, &finder, count}, [&] { return pings == 1; }));
        ASSERT_TRUE(finder.ping("127.0.0.1", port, Transport::Answerers::Anyone));
        ASSERT_TRUE(testsupport::pumpUntil({&host, &finder, count}, [&] { return pings == 2 && pongs >= test.pongs; }));
        // A wrong pong would come within these rounds.
        testsupport::pumpFor({&host, &finder, count}, 20);
        EXPECT_EQ(pongs, test.pongs);
    }
}
