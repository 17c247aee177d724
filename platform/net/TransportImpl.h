#pragma once

#include "platform/net/Transport.h"

#include <deque>
#include <unordered_map>
#include <vector>

struct _ENetHost;
struct _ENetPeer;
struct _ENetEvent;
struct _ENetPacket;

namespace platform::net {

// The transport over ENet. Every ENet connection first runs a short handshake on a channel of its own
// (password, connection limit, each side's address as the other sees it); only then does it count as
// established and carry the caller's packets. Offline traffic (pings, pongs, punch-through datagrams)
// shares the socket and is picked out of the datagram stream before ENet sees it.
class TransportImpl {
public:
    TransportImpl();
    ~TransportImpl();

    bool startup(std::uint32_t maxConnections, std::uint16_t port);
    bool isActive() const { return m_host != nullptr; }
    void shutdown(std::uint32_t blockMs);
    void shutdownSilently();

    void setMaximumIncomingConnections(std::uint32_t count) { m_maxIncoming = count; }
    void setIncomingPassword(const std::string& password) { m_password = password; }
    void setFacilitator(bool enabled) { m_facilitator = enabled; }

    bool connect(const std::string& host, std::uint16_t port, const std::string& password);
    bool natConnect(const std::string& host, std::uint16_t port, const std::string& password, const Endpoint& facilitator);
    void closeConnection(const Endpoint& remote, bool notify);
    bool send(const std::uint8_t* data, std::size_t length, Reliability reliability, std::uint8_t channel,
        const Endpoint& remote, bool broadcast);

    void service();
    std::optional<Packet> receive();

    bool ping(const std::string& host, std::uint16_t port, bool onlyIfAccepting);
    bool setOfflinePingResponse(const std::uint8_t* data, std::size_t length);

    bool isConnected(const Endpoint& remote) const;
    int getConnectionIndex(const Endpoint& remote) const;
    Endpoint getAddressFromIndex(int index) const;
    std::uint32_t numberOfConnections() const;
    int getAveragePing(const Endpoint& remote) const;
    std::size_t getQueuedBytes(const Endpoint& remote) const;
    std::size_t getQueuedBytes() const { return m_queuedBytes; }
    Endpoint getInternalAddress() const;
    Endpoint getExternalAddress(const Endpoint& remote) const;

    // Called by ENet for every datagram; true when it was offline traffic of ours.
    bool interceptDatagram();
    // Called by ENet when it lets go of a packet we sent.
    void onPacketReleased(const _ENetPacket* packet);

private:
    enum class State { Free, Connecting, AwaitingWelcome, AwaitingHello, Established, Closing };

    struct Slot {
        State state = State::Free;
        bool outgoing = false;
        Endpoint remote;
        Endpoint seenAs = UNASSIGNED_ENDPOINT; // our address as the remote sees it
        std::string password;                  // outgoing: what we offer
        std::uint32_t since = 0;               // when the current state began
        std::vector<Packet> early;             // data that overtook the welcome on its own channel
        std::size_t earlyBytes = 0;
        std::size_t queuedBytes = 0;           // sent by the caller, still held by ENet
    };

    struct NatAttempt {
        Endpoint target;
        Endpoint facilitator;
        std::string password;
    };

    struct PendingPong {
        Endpoint from;
        std::uint32_t pingTime = 0;
        std::vector<std::uint8_t> data;
        std::vector<bool> chunks;
        std::size_t received = 0;
        std::uint32_t started = 0;
    };

    int slotIndex(const _ENetPeer* peer) const;
    _ENetPeer* peerAt(int index) const;
    int findSlot(const Endpoint& remote, bool establishedOnly) const;
    void setPeerTimeouts(_ENetPeer* peer) const;
    std::uint32_t establishedIncoming() const;

    void handleEvent(const _ENetEvent& event);
    void handleConnect(int index, std::uint32_t data);
    void handleDisconnect(int index, std::uint32_t data);
    void handleControl(int index, const std::uint8_t* data, std::size_t length);
    void handleHello(int index, const std::uint8_t* data, std::size_t length);
    void handlePunchRequest(int index, const Endpoint& target);
    void handlePunchGo(const Endpoint& target);
    void expireHandshakes();

    void refuse(int index, std::uint8_t reason);
    void close(int index, bool notify);
    void sendControl(int index, const std::vector<std::uint8_t>& message);
    void sendOffline(const Endpoint& to, const std::vector<std::uint8_t>& datagram);
    // A packet of the caller's whose bytes count as queued to the slot (-1: a broadcast) until ENet releases it.
    _ENetPacket* makeCountedPacket(const std::uint8_t* data, std::size_t length, std::uint32_t flags, int slot);
    void queueEvent(const Endpoint& sender, std::vector<std::uint8_t> data);
    void queueEvent(const Endpoint& sender, std::uint8_t type);
    void queueEventWithEndpoint(const Endpoint& sender, std::uint8_t type, const Endpoint& endpoint);

    void handleOfflinePing(const Endpoint& from, const std::uint8_t* data, std::size_t length);
    void handleOfflinePong(const Endpoint& from, const std::uint8_t* data, std::size_t length);

    _ENetHost* m_host = nullptr;
    std::vector<Slot> m_slots;
    std::uint32_t m_maxConnections = 0;
    std::uint32_t m_maxIncoming = 0;
    std::string m_password;
    bool m_facilitator = false;
    std::vector<std::uint8_t> m_pongData;
    std::vector<NatAttempt> m_natAttempts;
    std::vector<PendingPong> m_pendingPongs;
    std::deque<Packet> m_incoming;
    std::unordered_map<const _ENetPacket*, int> m_counted; // the slot each counted packet is queued to
    std::size_t m_queuedBytes = 0;
};

} // namespace platform::net
