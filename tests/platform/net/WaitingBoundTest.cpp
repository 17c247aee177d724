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

// What a peer holds on its first channel before ENet reads a datagram of its connection: one-byte
// reliable packets out of order, numbered from 2, behind the packet it waits for (1); and, when there
// are unsequenced ones, an unreliable packet waiting for that reliable one with the unsequenced ones
// held behind it.
struct Held {
    std::size_t reliable = 0;
    std::size_t unsequenced = 0;
};

// An ENet peer as the transport finds it before ENet reads a datagram of its connection.
class HeldPeer {
public:
    explicit HeldPeer(Held held) : m_commands(held.reliable + (held.unsequenced > 0 ? 1 + held.unsequenced : 0))
    {
        m_peer.channelCount = m_channels.size();
        m_peer.channels = m_channels.data();
        for (ENetChannel& channel : m_channels) {
            enet_list_clear(&channel.incomingReliableCommands);
            enet_list_clear(&channel.incomingUnreliableCommands);
        }
        for (std::size_t i = 0; i < m_commands.size(); ++i) {
            ENetIncomingCommand& command = m_commands[i];
            if (i < held.reliable) {
                command.reliableSequenceNumber = static_cast<enet_uint16>(2 + i);
                enet_list_insert(enet_list_end(&m_channels[0].incomingReliableCommands), &command);
                continue;
            }
            const bool first = i == held.reliable;
            command.command.header.command = first ? ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE : ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED;
            command.reliableSequenceNumber = first ? 1 : 0;
            command.unreliableSequenceNumber = first ? 1 : 0;
            enet_list_insert(enet_list_end(&m_channels[0].incomingUnreliableCommands), &command);
        }
        m_peer.totalWaitingData = m_commands.size();
    }
    HeldPeer(const HeldPeer&) = delete;
    HeldPeer& operator=(const HeldPeer&) = delete;

    ENetPeer& peer() { return m_peer; }

private:
    std::array<ENetChannel, 3> m_channels{};
    std::vector<ENetIncomingCommand> m_commands;
    ENetPeer m_peer{};
};

// A one-byte packet on the first channel: reliable, unreliable (waiting for that reliable number) or
// unsequenced.
struct Command {
    enum class Kind : std::uint8_t { Reliable, Unreliable, Unsequenced };
    Kind kind = Kind::Reliable;
    std::uint16_t reliable = 0;
    std::uint16_t number = 0; // unreliable number, or unsequenced group
};

std::uint8_t commandByte(Command::Kind kind)
{
    switch (kind) {
    case Command::Kind::Reliable:
        return static_cast<std::uint8_t>(ENET_PROTOCOL_COMMAND_SEND_RELIABLE) | ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE;
    case Command::Kind::Unreliable:
        return ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE;
    case Command::Kind::Unsequenced:
        return static_cast<std::uint8_t>(ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED) | ENET_PROTOCOL_COMMAND_FLAG_UNSEQUENCED;
    }
    return 0;
}

std::vector<std::uint8_t> datagramOf(const std::vector<Command>& commands)
{
    std::vector<std::uint8_t> datagram = {0x80, 0x00, 0x00, 0x00}; // peer 0, with a send time
    const auto append = [&](std::uint16_t value) {
        datagram.push_back(static_cast<std::uint8_t>(value >> 8));
        datagram.push_back(static_cast<std::uint8_t>(value));
    };
    for (const Command& command : commands) {
        datagram.push_back(commandByte(command.kind));
        datagram.push_back(0);
        append(command.reliable);
        if (command.kind != Command::Kind::Reliable)
            append(command.number);
        append(1);
        datagram.push_back(0x40);
    }
    return datagram;
}

enum class Order : std::uint8_t { Ascending, Descending };

// A datagram of reliable packets numbered from first on: in ascending order as ENet writes it, or in
// descending order as only a hand-written datagram has them.
std::vector<std::uint8_t> reliableDatagram(std::uint16_t first, int count, Order order = Order::Ascending)
{
    std::vector<Command> commands;
    for (int i = 0; i < count; ++i)
        commands.push_back({Command::Kind::Reliable, static_cast<std::uint16_t>(first + (order == Order::Ascending ? i : count - 1 - i))});
    return datagramOf(commands);
}

struct Traffic {
    std::vector<std::uint8_t> datagram;
    std::uint32_t periodMs = 0; // between two datagrams
    std::uint32_t lastingMs = 0;
};

// The datagrams the bound lets ENet read, of a connection holding what is given that sends the same
// datagram again and again on the owner's stepped time.
int taken(const WaitingBound& bound, Held held, const Traffic& traffic)
{
    HeldPeer peer(held);
    WaitingBound::Account account;
    int count = 0;
    for (std::uint32_t time = 1000; time < 1000 + traffic.lastingMs; time += traffic.periodMs)
        count += bound.admit(peer.peer(), account, traffic.datagram.data(), traffic.datagram.size(), time) ? 1 : 0;
    return count;
}

// How long a connection holding that many packets waits, after it spent its share sending the first
// held one again and again, until the datagram is read; sent every 10 ms on the owner's stepped time.
std::uint32_t waitAfterSpentShare(const WaitingBound& bound, std::size_t held, const std::vector<std::uint8_t>& datagram)
{
    HeldPeer peer(Held{held});
    WaitingBound::Account account;
    const std::vector<std::uint8_t> spender = reliableDatagram(2, 1);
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

    const int resends = taken(bound, Held{HELD}, Traffic{reliableDatagram(2, PACKETS), 10, 10000});
    EXPECT_GE(resends, 1);
    EXPECT_LE(static_cast<std::uint64_t>(resends) * PACKETS * HELD, bound.fullShare() + 10 * WORK_PER_SECOND);

    EXPECT_EQ(taken(bound, Held{}, Traffic{reliableDatagram(1, 4), 10, 10000}), 1000);

    const std::uint32_t wholeShareMs = static_cast<std::uint32_t>(bound.fullShare() * 1000 / WORK_PER_SECOND);
    EXPECT_LE(waitAfterSpentShare(bound, HELD, reliableDatagram(1, PACKETS)), wholeShareMs + 10);
}

// ENet places each packet of a datagram by walking back from the furthest one its channel holds, those
// the same datagram placed before it included, and past every unsequenced packet held behind an
// unreliable one: a hand-written datagram with its packets in descending order makes it walk back past
// every packet placed before each, though nothing was held before, and unreliable packets sent behind
// unsequenced ones walk past all of those. Such datagrams are read only while the share pays for those
// walks, as ENet's walks over held packets are; the same packets in ascending order cost a look each,
// and so does a packet sent again after it was delivered, which ENet drops before any walk.
TEST(WaitingBoundTest, TheShareBoundsTheWalksPastPacketsOfTheSameDatagramAndUnsequencedOnes)
{
    const WaitingBound bound = masterServerBound();
    constexpr int BEHIND = 200;
    std::vector<Command> behindUnsequenced = {{Command::Kind::Unreliable, 1, 1}};
    for (int i = 0; i < BEHIND; ++i)
        behindUnsequenced.push_back({Command::Kind::Unsequenced, 0, static_cast<std::uint16_t>(i)});
    for (int i = 0; i < BEHIND; ++i)
        behindUnsequenced.push_back({Command::Kind::Unreliable, 1, static_cast<std::uint16_t>(2 + i)});
    std::vector<Command> pastHeldUnsequenced;
    for (int i = 0; i < 32; ++i)
        pastHeldUnsequenced.push_back({Command::Kind::Unreliable, 1, static_cast<std::uint16_t>(2 + i)});
    struct Case {
        const char* name;
        Held held;
        std::vector<std::uint8_t> datagram;
        std::uint64_t walksPerDatagram; // the steps of ENet's walks back, for each datagram read
    };
    // 580 one-byte reliable packets fill the largest datagram ENet reads.
    const Case cases[] = {
        {"100 descending", Held{}, reliableDatagram(1, 100, Order::Descending), 100 * 99 / 2},
        {"580 descending", Held{}, reliableDatagram(1, 580, Order::Descending), 580 * 579 / 2},
        {"unreliable behind unsequenced of the datagram", Held{}, datagramOf(behindUnsequenced), BEHIND * (BEHIND + 1)},
        {"unreliable behind held unsequenced", Held{0, 300}, datagramOf(pastHeldUnsequenced), 32 * 301},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int read = taken(bound, c.held, Traffic{c.datagram, 10, 10000});
        EXPECT_LE(static_cast<std::uint64_t>(read) * c.walksPerDatagram, bound.fullShare() + 10 * WORK_PER_SECOND);
    }
    EXPECT_EQ(taken(bound, Held{}, Traffic{reliableDatagram(1, 580), 1000, 10000}), 10);
    // A packet the channel delivered before, sent again ahead of new ones, is dropped unplaced: a game's
    // datagrams of 32 packets, a hundred a second, are all read.
    std::vector<Command> resentAndNew = {{Command::Kind::Reliable, 0xFFFF}};
    for (int i = 1; i < 32; ++i)
        resentAndNew.push_back({Command::Kind::Reliable, static_cast<std::uint16_t>(i)});
    EXPECT_EQ(taken(bound, Held{}, Traffic{datagramOf(resentAndNew), 10, 10000}), 1000);
}
