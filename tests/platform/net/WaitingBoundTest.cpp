#include "platform/net/WaitingBound.h"

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

using platform::net::WaitingBound;

namespace {

// The master server's bounds.
constexpr std::size_t MAX_WAITING_BYTES = 64 * 1024;
constexpr std::uint32_t WORK_PER_SECOND = 4096;

WaitingBound masterServerBound()
{
    WaitingBound bound;
    bound.setMaxWaitingBytes(MAX_WAITING_BYTES);
    bound.setWorkPerSecond(WORK_PER_SECOND);
    return bound;
}

// An ENet peer as the transport finds it before ENet reads a datagram of its connection: its first
// channel holds one-byte packets out of order, numbered from 2, behind the packet it waits for (1).
class HeldPeer {
public:
    explicit HeldPeer(std::size_t held) : m_commands(held)
    {
        m_peer.channelCount = m_channels.size();
        m_peer.channels = m_channels.data();
        for (ENetChannel& channel : m_channels) {
            enet_list_clear(&channel.incomingReliableCommands);
            enet_list_clear(&channel.incomingUnreliableCommands);
        }
        for (std::size_t i = 0; i < held; ++i) {
            m_commands[i].reliableSequenceNumber = static_cast<enet_uint16>(2 + i);
            enet_list_insert(enet_list_end(&m_channels[0].incomingReliableCommands), &m_commands[i]);
        }
        m_peer.totalWaitingData = held;
    }
    HeldPeer(const HeldPeer&) = delete;
    HeldPeer& operator=(const HeldPeer&) = delete;

    ENetPeer& peer() { return m_peer; }

private:
    std::array<ENetChannel, 3> m_channels{};
    std::vector<ENetIncomingCommand> m_commands;
    ENetPeer m_peer{};
};

// A datagram of one-byte reliable packets on the first channel, numbered from first on, as ENet writes it.
std::vector<std::uint8_t> reliableDatagram(std::uint16_t first, int count)
{
    std::vector<std::uint8_t> datagram = {0x80, 0x00, 0x00, 0x00}; // peer 0, with a send time
    for (int i = 0; i < count; ++i) {
        const auto sequence = static_cast<std::uint16_t>(first + i);
        const std::uint8_t command[] = {static_cast<std::uint8_t>(ENET_PROTOCOL_COMMAND_SEND_RELIABLE) | ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE, 0,
            static_cast<std::uint8_t>(sequence >> 8), static_cast<std::uint8_t>(sequence), 0, 1, 0x40};
        datagram.insert(datagram.end(), std::begin(command), std::end(command));
    }
    return datagram;
}

struct Traffic {
    std::uint16_t first = 0;    // the first packet's number in each datagram
    int packets = 0;            // in each datagram
    std::uint32_t periodMs = 0; // between two datagrams
    std::uint32_t lastingMs = 0;
};

// The datagrams the bound lets ENet read, of a connection holding that many packets that sends the same
// datagram again and again on the owner's stepped time.
int taken(const WaitingBound& bound, std::size_t held, const Traffic& traffic)
{
    HeldPeer peer(held);
    WaitingBound::Account account;
    const std::vector<std::uint8_t> datagram = reliableDatagram(traffic.first, traffic.packets);
    int count = 0;
    for (std::uint32_t time = 1000; time < 1000 + traffic.lastingMs; time += traffic.periodMs)
        count += bound.admit(peer.peer(), account, datagram.data(), datagram.size(), time) ? 1 : 0;
    return count;
}

// How long a connection holding that many packets waits, after it spent its share, until the datagram
// is read; sent every 10 ms on the owner's stepped time.
std::uint32_t waitAfterSpentShare(const WaitingBound& bound, std::size_t held, const std::vector<std::uint8_t>& datagram)
{
    HeldPeer peer(held);
    WaitingBound::Account account;
    const std::vector<std::uint8_t> spender = reliableDatagram(1, 1);
    constexpr int MOST_SPENDERS = 100000;
    std::uint32_t time = 1000;
    for (int i = 0; i < MOST_SPENDERS && bound.admit(peer.peer(), account, spender.data(), spender.size(), time); ++i) {
    }
    const std::uint32_t spent = time;
    while (!bound.admit(peer.peer(), account, datagram.data(), datagram.size(), time) && time - spent < 60000)
        time += 10;
    return time - spent;
}

} // namespace

// A connection holding hundreds of packets out of order that sends the early ones again makes ENet walk
// back past all it holds for each of them, and the bound's count walks them too. Such datagrams are read
// only while the connection's share of work pays for the walks: over ten seconds of a hundred datagrams a
// second, the work read stays within a whole share and ten seconds' worth. Yet a connection holding
// nothing is charged for its packets alone, so what a game sends is always read; and each datagram an
// ENet sender writes is read once the share has come back whole, even the costliest (the packet the held
// ones wait for, and 31 held ones sent again behind it), so a connection is never left waiting.
TEST(WaitingBoundTest, TheShareBoundsTheWorkOfAConnectionAndStillReadsWhatENetSends)
{
    constexpr std::size_t HELD = 300;
    constexpr int PACKETS = 32;
    WaitingBound bound = masterServerBound();

    const int resends = taken(bound, HELD, Traffic{2, PACKETS, 10, 10000});
    EXPECT_GE(resends, 1);
    EXPECT_LE(static_cast<std::uint64_t>(resends) * PACKETS * HELD, bound.fullShare() + 10 * WORK_PER_SECOND);

    EXPECT_EQ(taken(bound, 0, Traffic{1, 4, 10, 10000}), 1000);

    const std::uint32_t wholeShareMs = static_cast<std::uint32_t>(bound.fullShare() * 1000 / WORK_PER_SECOND);
    EXPECT_LE(waitAfterSpentShare(bound, HELD, reliableDatagram(1, PACKETS)), wholeShareMs + 10);
}
