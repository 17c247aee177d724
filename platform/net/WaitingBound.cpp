#include "platform/net/WaitingBound.h"

#include <enet/enet.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

namespace platform::net {

const std::size_t WaitingBound::HELD_PACKET_COST = sizeof(ENetIncomingCommand) + sizeof(ENetPacket) + std::size_t{3} * 16;

namespace {

// The most packets an ENet sender writes into one datagram.
constexpr std::size_t MOST_PACKETS_PER_DATAGRAM = ENET_PROTOCOL_MAXIMUM_PACKET_COMMANDS;
// A share is brought up to date over an hour at most, so the sum cannot overflow.
constexpr std::uint32_t LONGEST_REFILL_MS = 3600 * 1000;

std::uint16_t readNetworkU16(const std::uint8_t* in) { return static_cast<std::uint16_t>((in[0] << 8) | in[1]); }

std::uint32_t readNetworkU32(const std::uint8_t* in)
{
    return (std::uint32_t{readNetworkU16(in)} << 16) | readNetworkU16(in + 2);
}

// The bytes a data command carries after its fixed part.
std::size_t commandDataLength(std::uint8_t number, const std::uint8_t* command)
{
    switch (number) {
    case ENET_PROTOCOL_COMMAND_SEND_RELIABLE:
        return readNetworkU16(command + offsetof(ENetProtocolSendReliable, dataLength));
    case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE:
        return readNetworkU16(command + offsetof(ENetProtocolSendUnreliable, dataLength));
    case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED:
        return readNetworkU16(command + offsetof(ENetProtocolSendUnsequenced, dataLength));
    case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
    case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT:
        return readNetworkU16(command + offsetof(ENetProtocolSendFragment, dataLength));
    default:
        return 0;
    }
}

// How far a reliable sequence number lies past the last one the channel delivered: ENet orders what a
// channel holds by it.
std::uint16_t ahead(const ENetChannel& channel, std::uint16_t sequence)
{
    return static_cast<std::uint16_t>(sequence - channel.incomingReliableSequenceNumber);
}

// Whether ENet takes a packet of that reliable number on the channel: one outside the windows it keeps
// is dropped before it is placed.
bool withinWindows(const ENetChannel& channel, std::uint16_t sequence)
{
    std::uint32_t window = sequence / ENET_PEER_RELIABLE_WINDOW_SIZE;
    const std::uint32_t current = channel.incomingReliableSequenceNumber / ENET_PEER_RELIABLE_WINDOW_SIZE;
    if (sequence < channel.incomingReliableSequenceNumber)
        window += ENET_PEER_RELIABLE_WINDOWS;
    return window >= current && window < current + ENET_PEER_FREE_RELIABLE_WINDOWS - 1;
}

// Where a packet goes in the order ENet keeps a channel's held packets in, from the front; a channel
// that holds none is at 0, before any packet ENet places.
std::uint32_t reliablePlace(const ENetChannel& channel, std::uint16_t sequence) { return ahead(channel, sequence); }

std::uint32_t unreliablePlace(const ENetChannel& channel, std::uint16_t reliable, std::uint16_t unreliable)
{
    return (std::uint32_t{ahead(channel, reliable)} << 16) | unreliable;
}

// ENet places a packet (or finds the first fragment of its packet) by walking back from the furthest
// packet the channel holds, those placed before it from the same datagram included: the walk ends at
// once only for a packet that goes at least as far. So a channel's furthest place is kept while its
// datagram is scanned. Unsequenced packets are held at the end of the unreliable ones, and the walks
// pass them by: behind one, every unreliable packet walks.
struct ChannelReach {
    static constexpr std::uint32_t BEHIND_UNSEQUENCED = std::numeric_limits<std::uint32_t>::max();

    std::uint32_t reliable = 0;
    std::uint32_t unreliable = 0;
};

ChannelReach heldReach(ENetChannel& channel)
{
    ChannelReach reach;
    if (!enet_list_empty(&channel.incomingReliableCommands)) {
        const auto& last = *reinterpret_cast<const ENetIncomingCommand*>(enet_list_previous(enet_list_end(&channel.incomingReliableCommands)));
        reach.reliable = reliablePlace(channel, last.reliableSequenceNumber);
    }
    if (!enet_list_empty(&channel.incomingUnreliableCommands)) {
        const auto& last = *reinterpret_cast<const ENetIncomingCommand*>(enet_list_previous(enet_list_end(&channel.incomingUnreliableCommands)));
        const bool unsequenced = (last.command.header.command & ENET_PROTOCOL_COMMAND_MASK) == ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED;
        reach.unreliable = unsequenced ? ChannelReach::BEHIND_UNSEQUENCED
                                       : unreliablePlace(channel, last.reliableSequenceNumber, last.unreliableSequenceNumber);
    }
    return reach;
}

// Whether placing a packet at that place makes ENet walk, and how far the channel then reaches.
bool walksTo(std::uint32_t place, std::uint32_t& furthest)
{
    const bool walks = place < furthest;
    furthest = std::max(furthest, place);
    return walks;
}

// What a connection's datagram carries that the bound and the charge for it care about.
struct DatagramScan {
    bool carriesAwaited = false;   // the reliable packet a channel's packets held out of order wait for
    bool mayHandOut = false;       // what may make ENet hand out or drop packets it holds
    std::size_t largestPacket = 0; // the whole size of the largest packet it carries a fragment of
    std::size_t commands = 0;
    std::size_t packets = 0; // the commands that carry data, each held at most once
    std::size_t walkers = 0; // the packets ENet places by walking back past others
};

// What one command on a channel of the peer adds to the scan; reach is the channel's.
void scanCommand(ENetChannel& channel, std::uint8_t number, const std::uint8_t* command, ChannelReach& reach, DatagramScan& scan)
{
    const std::uint16_t reliable = readNetworkU16(command + offsetof(ENetProtocolCommandHeader, reliableSequenceNumber));
    switch (number) {
    case ENET_PROTOCOL_COMMAND_SEND_RELIABLE:
    case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT: {
        ++scan.packets;
        // A fragment names its packet's first sequence number.
        const bool fragment = number == ENET_PROTOCOL_COMMAND_SEND_FRAGMENT;
        const std::uint16_t sequence = fragment ? readNetworkU16(command + offsetof(ENetProtocolSendFragment, startSequenceNumber)) : reliable;
        if (fragment) {
            scan.largestPacket = std::max<std::size_t>(scan.largestPacket,
                readNetworkU32(command + offsetof(ENetProtocolSendFragment, totalLength)));
        }
        scan.carriesAwaited = scan.carriesAwaited || ahead(channel, sequence) == 1;
        // The packet the channel delivered last is dropped before the walk.
        if (withinWindows(channel, sequence) && ahead(channel, sequence) != 0)
            scan.walkers += walksTo(reliablePlace(channel, sequence), reach.reliable) ? 1 : 0;
        return;
    }
    case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE:
    case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT: {
        ++scan.packets;
        scan.mayHandOut = true;
        if (number == ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT) {
            scan.largestPacket = std::max<std::size_t>(scan.largestPacket,
                readNetworkU32(command + offsetof(ENetProtocolSendFragment, totalLength)));
        }
        // The unreliable number, or an unreliable fragment's first one, follows the command header.
        const std::uint16_t unreliable = readNetworkU16(command + sizeof(ENetProtocolCommandHeader));
        // One no later than the channel delivered last is dropped before the walk.
        const bool delivered = ahead(channel, reliable) == 0 && unreliable <= channel.incomingUnreliableSequenceNumber;
        if (withinWindows(channel, reliable) && !delivered)
            scan.walkers += walksTo(unreliablePlace(channel, reliable, unreliable), reach.unreliable) ? 1 : 0;
        return;
    }
    case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED:
        ++scan.packets;
        scan.mayHandOut = true;
        // It is handed out at once unless an unreliable packet is held before it.
        if (reach.unreliable > 0)
            reach.unreliable = ChannelReach::BEHIND_UNSEQUENCED;
        return;
    default:
        return;
    }
}

DatagramScan scanDatagram(ENetPeer& peer, const std::uint8_t* data, std::size_t length)
{
    DatagramScan scan;
    const std::uint16_t header = readNetworkU16(data);
    if ((header & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) != 0)
        return scan; // nothing of ours is compressed, and ENet drops what it cannot expand
    std::array<ChannelReach, ENET_PROTOCOL_MAXIMUM_CHANNEL_COUNT> reaches;
    for (std::size_t channel = 0; channel < std::min<std::size_t>(peer.channelCount, reaches.size()); ++channel)
        reaches[channel] = heldReach(peer.channels[channel]);
    std::size_t at = (header & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) != 0 ? 4 : 2;
    while (at + sizeof(ENetProtocolCommandHeader) <= length) {
        const std::uint8_t* command = data + at;
        const auto number = static_cast<std::uint8_t>(command[0] & ENET_PROTOCOL_COMMAND_MASK);
        const std::size_t fixed = enet_protocol_command_size(number);
        if (fixed == 0 || at + fixed > length)
            break;
        ++scan.commands;
        const std::uint8_t channel = command[1];
        if (channel < peer.channelCount && channel < reaches.size())
            scanCommand(peer.channels[channel], number, command, reaches[channel], scan);
        at += fixed + commandDataLength(number, command);
    }
    scan.mayHandOut = scan.mayHandOut || scan.carriesAwaited;
    return scan;
}

// The packets a peer holds out of order, counted up to most.
std::size_t countHeld(const ENetPeer& peer, std::size_t most)
{
    std::size_t count = 0;
    const auto countList = [&](ENetList& list) {
        for (ENetListIterator it = enet_list_begin(&list); it != enet_list_end(&list) && count < most; it = enet_list_next(it))
            ++count;
    };
    for (std::size_t channel = 0; channel < peer.channelCount; ++channel) {
        countList(peer.channels[channel].incomingReliableCommands);
        countList(peer.channels[channel].incomingUnreliableCommands);
    }
    return count;
}

// Whether ENet could come to the bound while it reads a datagram of that length, were the connection to
// hold mostAfter packets by its end: when it could not, that many are counted in place of what it holds,
// and ENet takes the same either way. countedCost is what was counted for them last.
bool mayReachBound(const ENetPeer& peer, std::size_t countedCost, std::size_t mostAfter, std::size_t length, std::size_t bound)
{
    const std::size_t bytes = peer.totalWaitingData - std::min<std::size_t>(peer.totalWaitingData, countedCost);
    return bytes + mostAfter * WaitingBound::HELD_PACKET_COST + length >= bound;
}

bool holdsAny(const ENetPeer& peer)
{
    for (std::size_t channel = 0; channel < peer.channelCount; ++channel) {
        if (!enet_list_empty(&peer.channels[channel].incomingReliableCommands)
            || !enet_list_empty(&peer.channels[channel].incomingUnreliableCommands))
            return true;
    }
    return false;
}

} // namespace

// How many packets a connection holds is known only by walking them, which costs as much as ENet's own
// walks, so the account keeps bounds instead: at most what was last counted and every packet taken since,
// and at least what was last counted while nothing came that could make ENet hand any out. The packets
// are counted only when those bounds leave it open whether this datagram reaches the waiting bound.
// The datagram is priced with the most the connection can hold, and dropped before any walk when its
// share cannot pay for even that.
bool WaitingBound::admit(ENetPeer& peer, Account& account, const std::uint8_t* data, std::size_t length, std::uint32_t time) const
{
    refill(account, time);
    const DatagramScan scan = scanDatagram(peer, data, length);
    if (m_maxWaitingBytes > 0 && scan.largestPacket > m_maxWaitingBytes)
        return false;
    const std::size_t cap = mostHeldCounted();
    if (!holdsAny(peer)) {
        account.mostHeld = 0;
        account.leastHeld = 0;
    } else if (account.mostHeld == 0) {
        account.mostHeld = cap; // held before the account knew of them: as many as may count
    }
    const std::size_t mostHeld = std::min(account.mostHeld, cap);
    const bool counts = m_maxWaitingBytes > 0 && !scan.carriesAwaited && mostHeld > 0;
    const bool walks = counts && account.leastHeld < cap
        && mayReachBound(peer, account.countedCost, mostHeld + scan.packets, length, m_maxWaitingBytes);
    // A packet's walk passes at most what was held before its datagram and what the datagram placed.
    const std::size_t price = scan.commands + scan.walkers * (mostHeld + scan.packets) + (walks ? mostHeld : 0);
    if (!affords(account, price))
        return false;

    std::size_t held = std::min(account.leastHeld, cap) == cap ? cap : mostHeld;
    if (walks) {
        held = countHeld(peer, cap);
        account.leastHeld = held;
    }
    charge(account, walks ? scan.commands + scan.walkers * (held + scan.packets) + held : price);
    account.mostHeld = held + scan.packets;
    if (scan.mayHandOut)
        account.leastHeld = 0;

    if (m_maxWaitingBytes == 0)
        return true;
    const std::size_t cost = counts ? held * HELD_PACKET_COST : 0;
    peer.totalWaitingData = peer.totalWaitingData - std::min(peer.totalWaitingData, account.countedCost) + cost;
    account.countedCost = cost;
    return true;
}

std::uint64_t WaitingBound::fullShare() const
{
    // Every packet walks back past all that may be held and all its datagram placed, and the held ones
    // are counted besides.
    const std::uint64_t cap = mostHeldCounted();
    const std::uint64_t costliest = MOST_PACKETS_PER_DATAGRAM + MOST_PACKETS_PER_DATAGRAM * (cap + MOST_PACKETS_PER_DATAGRAM) + cap;
    return std::max<std::uint64_t>(m_workPerSecond, costliest);
}

void WaitingBound::refill(Account& account, std::uint32_t time) const
{
    if (m_workPerSecond == 0)
        return;
    const std::uint64_t full = fullShare() * 1000;
    if (!account.started) {
        account.started = true;
        account.shareMilli = full;
        account.shareTime = time;
        return;
    }
    const std::uint32_t elapsed = std::min(time - account.shareTime, LONGEST_REFILL_MS);
    account.shareTime = time;
    account.shareMilli = std::min(full, account.shareMilli + std::uint64_t{elapsed} * m_workPerSecond);
}

bool WaitingBound::affords(const Account& account, std::size_t packetsLookedAt) const
{
    return m_workPerSecond == 0 || account.shareMilli >= std::uint64_t{packetsLookedAt} * 1000;
}

void WaitingBound::charge(Account& account, std::size_t packetsLookedAt) const
{
    if (m_workPerSecond > 0)
        account.shareMilli -= std::min<std::uint64_t>(account.shareMilli, std::uint64_t{packetsLookedAt} * 1000);
}

std::size_t WaitingBound::mostHeldCounted() const
{
    return m_maxWaitingBytes > 0 ? m_maxWaitingBytes / HELD_PACKET_COST + 1 : std::max<std::size_t>(m_workPerSecond, 1);
}

} // namespace platform::net
