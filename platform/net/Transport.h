#pragma once

#include "platform/net/Endpoint.h"
#include "platform/net/Packet.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform::net {

class TransportImpl;

// How a packet travels. Reliable kinds are delivered whole and in order per channel.
enum class Reliability : std::uint8_t {
    Unreliable = 0,
    UnreliableSequenced = 1,
    Reliable = 2,
    ReliableOrdered = 3,
    ReliableSequenced = 4,
};

// One UDP socket carrying connections (with an incoming password and a connection limit), offline
// pings with the responder's data, LAN broadcast pings and punch-through introductions.
// Single-threaded: everything happens inside the calls; service() does the network work.
class Transport {
public:
    // Ordering channels a caller may use; the transport keeps one more for itself.
    static constexpr std::uint8_t kUserChannels = 2;
    static constexpr std::size_t kMaxPongData = 8192;

    Transport();
    ~Transport();

    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    // Binds every local address on the port (0: any free port). False when the port cannot be bound.
    bool startup(std::uint32_t maxConnections, std::uint16_t port);
    bool isActive() const;
    // Closes every connection with a notice, waiting up to blockMs for queued reliable data to leave.
    void shutdown(std::uint32_t blockMs);
    // Drops the socket without telling anybody, as a crashed or unplugged system would.
    void shutdownSilently();

    void setMaximumIncomingConnections(std::uint32_t count);
    void setIncomingPassword(const std::string& password);
    // Lets this transport introduce connected systems to each other for punch-through.
    void setFacilitator(bool enabled);

    // Starts an attempt; the outcome arrives as an event. False only when none could be started
    // (inactive, unresolvable host, no free slot).
    bool connect(const std::string& host, std::uint16_t port, const std::string& password);
    // Asks the connected facilitator to introduce us to the target, then connects to it with the
    // password. False when the facilitator is not connected or the target cannot be resolved.
    bool natConnect(const std::string& host, std::uint16_t port, const std::string& password, const Endpoint& facilitator);
    void closeConnection(const Endpoint& remote, bool notify);

    // To one established connection, or (broadcast) to every one. False when nothing could be sent.
    bool send(const std::uint8_t* data, std::size_t length, Reliability reliability, std::uint8_t channel,
        const Endpoint& remote, bool broadcast);

    // Does the pending network work and queues what arrived; receive() then hands it out in order.
    void service();
    std::optional<Packet> receive();

    // An offline ping; "255.255.255.255" goes to the broadcast target setting. With onlyIfAccepting
    // only systems that take more incoming connections answer.
    bool ping(const std::string& host, std::uint16_t port, bool onlyIfAccepting);
    // The responder data of our pongs; false (and the old data kept) above kMaxPongData bytes.
    bool setOfflinePingResponse(const std::uint8_t* data, std::size_t length);

    bool isConnected(const Endpoint& remote) const;
    // The slot of an established connection, or -1.
    int getConnectionIndex(const Endpoint& remote) const;
    Endpoint getAddressFromIndex(int index) const;
    std::uint32_t numberOfConnections() const;
    // Mean round trip of a connection in milliseconds, or -1.
    int getAveragePing(const Endpoint& remote) const;
    // Bytes of the packets sent to this connection that are still held: reliable ones until the remote
    // acknowledged them, the others until they left. 0 for an unknown remote.
    std::size_t getQueuedBytes(const Endpoint& remote) const;
    // The same over every connection, broadcasts included.
    std::size_t getQueuedBytes() const;

    // Our bound address (a local interface address when bound to all of them).
    Endpoint getInternalAddress() const;
    // Our address as the remote system sees it (unassigned remote: the first connection), or unassigned.
    Endpoint getExternalAddress(const Endpoint& remote) const;

private:
    std::unique_ptr<TransportImpl> m_impl;
};

} // namespace platform::net
