#pragma once

#include <cstddef>
#include <cstdint>

struct _ENetPeer;

namespace platform::net {

// What one connection of a transport may make it hold and do before ENet has read its datagrams, looked
// at before ENet reads each of them.
//
// ENet bounds what a connection's packets hold while they wait by their bytes alone, yet keeps a command
// and a packet for each besides: a stream of small packets held out of order behind a lost datagram would
// hold many times the bound. What the packets a connection holds out of order cost is counted with their
// bytes, so the bound holds for them too. The datagram with the packet they wait for is taken however
// much waits, so a connection is never left waiting for a packet the bound would not take; a packet
// larger than the bound is never taken, since ENet would make room for all of it at its first fragment.
//
// ENet also walks back past the packets a connection holds to place each one it gets out of order, those
// its datagram placed before it included, and counting them walks them too: a stream of datagrams from
// such a connection, each carrying packets sent again (or its packets in descending order), would cost a
// walk for every packet. So reading a connection's datagram is charged to it in packets looked at: those
// the datagram carries, the held ones counted, and for each packet ENet places by walking back, all it
// may walk past: the held ones and the datagram's own. A connection has a share of that work that comes back at a steady rate; a
// datagram that would cost more than is left of it is dropped unread, after a look at its header and its
// packets' numbers, and its sender sends it again later, as after a loss. The share holds at least what
// the costliest datagram an ENet sender writes can cost, so each of those is taken once the share has
// come back whole. What one connection makes the transport do is bounded by its share however it sends,
// and a connection that sends only what a game sends never comes near it.
class WaitingBound {
public:
    // What ENet keeps for a packet held inside it besides the packet's bytes: the command, the packet and
    // the allocator's share of each of the three blocks, 192 bytes with the ENet of a 64-bit system.
    static const std::size_t HELD_PACKET_COST;

    // One connection's account, kept with it and started afresh with each new connection.
    struct Account {
        std::size_t countedCost = 0; // added to ENet's figure of what waits, besides the bytes
        std::size_t mostHeld = 0;    // the most packets ENet may hold for it: last counted, and placed since
        std::size_t leastHeld = 0;   // the fewest: last counted, while nothing since could have them handed out
        bool started = false;
        std::uint64_t shareMilli = 0; // work it may still make, in thousandths of a packet looked at
        std::uint32_t shareTime = 0;  // when the share was last brought up to date
    };

    // What one connection's packets may hold inside ENet while they wait; 0: ENet's own bound of the
    // bytes alone.
    void setMaxWaitingBytes(std::size_t bytes) { m_maxWaitingBytes = bytes; }
    std::size_t getMaxWaitingBytes() const { return m_maxWaitingBytes; }
    // The packets reading one connection's datagrams may look at in a second; 0: no bound.
    void setWorkPerSecond(std::uint32_t packets) { m_workPerSecond = packets; }
    bool isActive() const { return m_maxWaitingBytes > 0 || m_workPerSecond > 0; }
    // The most work a connection's share holds: a second's worth, and no less than the costliest
    // datagram an ENet sender writes.
    std::uint64_t fullShare() const;

    // Whether ENet may read the connection's datagram now, at the owner's time; when it may, what the
    // datagram costs is charged and what its held packets cost is counted into ENet's figure.
    bool admit(_ENetPeer& peer, Account& account, const std::uint8_t* data, std::size_t length, std::uint32_t time) const;

private:
    // Brings the account's share up to the time.
    void refill(Account& account, std::uint32_t time) const;
    bool affords(const Account& account, std::size_t packetsLookedAt) const;
    void charge(Account& account, std::size_t packetsLookedAt) const;
    // The held packets worth counting at most: past them the bound is spent, or a second's share.
    std::size_t mostHeldCounted() const;

    std::size_t m_maxWaitingBytes = 0;
    std::uint32_t m_workPerSecond = 0;
};

} // namespace platform::net
