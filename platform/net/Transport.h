#pragma once

#include "platform/net/CallbackRef.h"
#include "platform/net/Endpoint.h"
#include "platform/net/OutgoingPacket.h"
#include "platform/net/Packet.h"
#include "platform/net/Reliability.h"
#include "platform/net/WaitingBound.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct _ENetHost;
struct _ENetPeer;
struct _ENetEvent;
struct _ENetPacket;

namespace platform::net {

// Whether a packet goes to the one remote named with it or to every established connection.
enum class Recipients : std::uint8_t { Remote, Everyone };
// Notify closes gracefully: the remote is told once the packets queued to it are out. NotifyAtOnce
// drops what is queued to it and tells the remote now; from then on nothing it sends is taken. Silent
// drops the connection at once without a word.
enum class CloseMode : std::uint8_t { Silent, Notify, NotifyAtOnce };

// One UDP socket over ENet carrying connections (with an incoming password and a connection limit),
// offline pings with the responder's data, LAN broadcast pings and punch-through introductions.
// Every ENet connection first runs a short handshake on a channel of its own (password, connection
// limit, each side's address as the other sees it); only then does it count as established and carry
// the caller's packets. Offline traffic (pings, pongs, punch-through datagrams) shares the socket and
// is picked out of the datagram stream before ENet sees it.
// Single-threaded: everything happens inside the calls; service() does the network work.
// The transport reads no clock for its own timers (handshakes, attempts, holds, pong budgets, stalls):
// its owner hands it the time, in milliseconds of a clock that wraps at 32 bits like
// platform::os::clockMilliseconds, when it makes it and before each service, so a test can step time.
// ENet keeps its own clock for the timers inside a connection.
class Transport {
public:
    // Ordering channels a caller may use; the transport keeps one more for itself.
    static constexpr std::uint8_t USER_CHANNELS = 2;
    static constexpr std::size_t MAX_PONG_DATA = 8192;

    explicit Transport(std::uint32_t time);
    ~Transport();

    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    // Binds the port (0: any free port) on every local address, or on the one given in dotted form.
    // False when the port cannot be bound there.
    bool startup(std::uint32_t maxConnections, std::uint16_t port, const std::string& bindAddress = {});
    bool isActive() const { return m_host != nullptr; }
    // Closes every connection with a notice, waiting up to blockMs for queued reliable data to leave.
    void shutdown(std::uint32_t blockMs);
    // Drops the socket without telling anybody, as a crashed or unplugged system would.
    void shutdownSilently();

    void setMaximumIncomingConnections(std::uint32_t count) { m_maxIncoming = count; }
    // What one connection's packets may hold inside ENet before a service hands them out (held out of
    // order behind a lost datagram, or not handed out yet), set before startup; a packet held out of
    // order counts with what ENet keeps for it besides its bytes (WaitingBound::HELD_PACKET_COST). Past
    // it, ENet takes nothing more from that connection and leaves its sender to send it again later,
    // but for the packet the held ones wait for; one packet is always taken when nothing waits, if it
    // is no larger than the bound (a larger one never is). What a service has handed out and the
    // caller has not read yet is not counted: the caller bounds that by reading.
    void setMaximumWaitingBytes(std::size_t bytes) { m_waitingBound.setMaxWaitingBytes(bytes); }
    // The work reading one connection's datagrams may make in a second, in packets looked at: those
    // its datagrams carry, and those it holds out of order that ENet and the bound walk past for them.
    // A connection that spent its share is not read until the share has come back; its datagrams are
    // dropped unread meanwhile, and its sender sends them again later (see WaitingBound).
    void setMaximumWorkPerSecond(std::uint32_t packetsLookedAt) { m_waitingBound.setWorkPerSecond(packetsLookedAt); }
    void setIncomingPassword(const std::string& password) { m_password = password; }
    // Lets this transport introduce connected systems to each other for punch-through.
    void setFacilitator(bool enabled) { m_facilitator = enabled; }

    // Starts an attempt; the outcome arrives as an event. False only when none could be started
    // (inactive, unresolvable host, no free slot). The attempt fails once attemptMs have passed
    // without an answer (0: the connection timeout); the connection it makes keeps the connection timeout.
    bool connect(const std::string& host, std::uint16_t port, const std::string& password, std::uint32_t attemptMs = 0);
    // Asks the connected facilitator to introduce us to the target, then connects to it with the
    // password within attemptMs, as connect() does. False when the facilitator is not connected or
    // the target cannot be resolved.
    bool natConnect(const std::string& host, std::uint16_t port, const std::string& password, const Endpoint& facilitator,
        std::uint32_t attemptMs = 0);
    void closeConnection(const Endpoint& remote, CloseMode mode);
    // Takes nothing from an established connection for the next ms milliseconds: its datagrams are
    // dropped unread, acknowledgements included, so its sender keeps what it sent and sends it again
    // later, as it would after a loss. What it sends costs us no more than a look at its header.
    void holdBack(const Endpoint& remote, std::uint32_t ms);

    // To one established connection, or to every one. False when nothing could be sent.
    bool send(const std::uint8_t* data, std::size_t length, Reliability reliability, std::uint8_t channel,
        const Endpoint& remote, Recipients recipients);
    // A packet of length bytes for the caller to fill and hand to send(); empty when inactive or above
    // the packet size limit.
    OutgoingPacket makePacket(std::size_t length, Reliability reliability) const;
    bool send(OutgoingPacket packet, std::uint8_t channel, const Endpoint& remote, Recipients recipients);

    // The owner's time from now on; it never goes back. What the calls up to the next one start
    // (attempts, holds, pings) starts at this time.
    void advanceTime(std::uint32_t time) { m_time = time; }
    std::uint32_t getTime() const { return m_time; }

    // Does the pending network work and queues what arrived; receive() then hands it out in order.
    void service();
    std::optional<Packet> receive();
    // The same network work, handing each packet to onPacket as soon as it is ready, so the bytes are
    // handled while they are still warm. When onPacket returns false the call returns at once without
    // touching the transport again (the handler may have destroyed it), and gives false.
    // A connection's data that arrives while nothing is queued goes to onPacket straight from ENet's event.
    using PacketCallback = CallbackRef<bool(Packet&&)>;
    bool service(PacketCallback onPacket);
    // Sends what was queued since the last service() without waiting for the next one.
    void flush();
    // Waits until a datagram can be read or timeoutMs passed, so a program with nothing else to do
    // neither spins nor sleeps through traffic. Returns at once when inactive.
    void waitForTraffic(std::uint32_t timeoutMs) const;

    // Who answers an offline ping: any system, or only one that takes more incoming connections.
    enum class Answerers : std::uint8_t { Anyone, OnlyAccepting };
    // An offline ping; "255.255.255.255" goes to the broadcast target setting.
    bool ping(const std::string& host, std::uint16_t port, Answerers answerers);
    // The responder data of our pongs; false (and the old data kept) above MAX_PONG_DATA bytes.
    bool setOfflinePingResponse(const std::uint8_t* data, std::size_t length);

    bool isConnected(const Endpoint& remote) const;
    // The position of an established connection among the connections in use, or -1.
    int getConnectionIndex(const Endpoint& remote) const;
    Endpoint getAddressFromIndex(int index) const;
    std::uint32_t numberOfConnections() const;
    // Mean round trip of a connection in milliseconds, or -1.
    int getAveragePing(const Endpoint& remote) const;
    // Bytes of the packets sent to this connection that are still held: reliable ones until the remote
    // acknowledged them, the others until they left. 0 for an unknown remote.
    std::size_t getQueuedBytes(const Endpoint& remote) const;
    // The same over every connection, broadcasts included.
    std::size_t getQueuedBytes() const { return m_queuedBytes; }

    // Our bound address (a local interface address when bound to all of them).
    Endpoint getInternalAddress() const;
    // Our address as the remote system sees it (unassigned remote: the first connection), or unassigned.
    Endpoint getExternalAddress(const Endpoint& remote) const;

    // Called from ENet's datagram hook for every datagram; true when it was offline traffic of ours, or
    // junk that ENet would drop anyway (then it is dropped here, before any work).
    bool interceptDatagram();

private:
    enum class State { Free, Connecting, AwaitingWelcome, AwaitingHello, Established, Closing };

    struct Slot {
        State state = State::Free;
        bool outgoing = false;
        Endpoint remote;
        Endpoint seenAs = UNASSIGNED_ENDPOINT; // our address as the remote sees it
        std::string password;                  // outgoing: what we offer
        std::uint32_t since = 0;               // when the current state began
        std::uint32_t attemptStarted = 0;      // outgoing: when we dialled
        std::uint32_t attemptMs = 0;           // outgoing: how long the attempt may take
        std::vector<Packet> early;             // data that overtook the welcome on its own channel
        std::size_t earlyBytes = 0;
        std::size_t queuedBytes = 0;           // sent by the caller, still held by ENet
        bool resting = false;                  // free, its ENet peer kept out of use since `since`
        std::uint32_t heldSince = 0;           // holdBack(): when the hold began, and for how long
        std::uint32_t heldMs = 0;
        WaitingBound::Account bound;           // what its datagrams cost against the connection bounds
    };

    struct NatAttempt {
        Endpoint target;
        Endpoint facilitator;
        std::string password;
        std::uint32_t attemptMs = 0;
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
    // Which slots a search by remote accepts: established ones, or also those still connecting.
    enum class SlotSearch : std::uint8_t { Established, EstablishedOrPending };
    int findSlot(const Endpoint& remote, SlotSearch search) const;
    static void setPeerTimeouts(_ENetPeer* peer, std::uint32_t timeoutMs);
    std::uint32_t establishedIncoming() const;
    // From here on the packet's bytes count as queued to the slot (-1: a broadcast) until ENet releases it.
    void countQueued(_ENetPacket* packet, int slot);
    // ENet's release hook of a counted packet.
    static void releaseCounted(_ENetPacket* packet);
    void onPacketReleased(int slot, std::size_t length);

    // Connections: the handshake, closing, and punch-through introductions (TransportConnections.cpp).
    void handleEvent(const _ENetEvent& event);
    void handleConnect(int index, std::uint32_t data);
    void handleDisconnect(int index, std::uint32_t data);
    void handleReceive(int index, std::uint8_t channel, _ENetPacket* packet);
    void handleControl(int index, const std::uint8_t* data, std::size_t length);
    void handleHello(int index, const std::uint8_t* data, std::size_t length);
    void handlePunchRequest(int index, const Endpoint& target);
    void handlePunchGo(const Endpoint& target);
    void expireHandshakes();
    void expireSilentConnections();
    // Frees a slot whose ENet peer has been reset; a peer we dialled on is kept out of use for a while.
    void release(int index);
    // Returns resting peers to use: those rested long enough, or every one of them.
    enum class Wake : std::uint8_t { Rested, All };
    void wakeRestingPeers(Wake which);
    void refuse(int index, std::uint8_t reason);
    void close(int index, CloseMode mode);
    void sendControl(int index, const std::vector<std::uint8_t>& message);
    void queueEvent(const Endpoint& sender, std::vector<std::uint8_t> data);
    void queueEvent(const Endpoint& sender, std::uint8_t type);
    void queueEventWithEndpoint(const Endpoint& sender, std::uint8_t type, const Endpoint& endpoint);

    // Offline traffic: pings, pongs and punch datagrams (TransportOffline.cpp).
    void sendOffline(const Endpoint& to, const std::vector<std::uint8_t>& datagram);
    void handleOfflinePing(const Endpoint& from, const std::uint8_t* data, std::size_t length);
    void handleOfflinePong(const Endpoint& from, const std::uint8_t* data, std::size_t length);
    void expirePendingPongs(std::uint32_t time);
    bool isForEnet(const std::uint8_t* data, std::size_t length) const;
    // Charges a connection's datagram against its bounds; false when it is not to be read.
    bool withinConnectionBounds(const std::uint8_t* data, std::size_t length);
    // False once this second's pongs are spent.
    bool takePongBudget();
    // One ENet service call that goes on reading while datagrams wait, within the budget: ENet reads
    // one batch a call, stops early at an empty datagram and reports nothing after a batch of junk,
    // which would leave the traffic behind it waiting for the next step. A call that found the socket
    // empty costs ENet's one read and nothing more.
    int serviceEnet(_ENetEvent& event, std::uint32_t& datagramBudget);
    // Drops the datagrams too short for ENet at the head of the socket's queue, each from the budget;
    // true when another datagram waits behind them.
    bool dropShortDatagrams(std::uint32_t& datagramBudget);

    // Time this process spent away from the socket (a long load, a machine too busy to run it) is
    // not the remotes' silence: their answers wait unread, and ENet judges its timeouts before it reads
    // them. After such a stall every established connection's unanswered sends count as sent when the
    // stall ended, so a connection is judged by the time the process was there to hear it, no more.
    void allowForStall();
    static void discountStall(_ENetPeer* peer, std::uint32_t away);
    // Hands out everything queued, in order; false as soon as onPacket does.
    bool deliverQueued(PacketCallback onPacket);
    // The established connection's data packet an event carries, when it may bypass the queue (nothing
    // queued ahead of it); otherwise -1.
    int directDataSlot(const _ENetEvent& event) const;

    _ENetHost* m_host = nullptr;
    std::uint32_t m_time;
    std::vector<Slot> m_slots;
    // When the last service began (none yet when unset).
    std::optional<std::uint32_t> m_lastService;
    std::uint32_t m_maxConnections = 0;
    std::uint32_t m_maxIncoming = 0;
    WaitingBound m_waitingBound;
    std::string m_password;
    bool m_facilitator = false;
    std::vector<std::uint8_t> m_pongData;
    std::vector<NatAttempt> m_natAttempts;
    std::vector<PendingPong> m_pendingPongs;
    std::uint32_t m_pongSecond = 0;
    std::uint32_t m_pongsThisSecond = 0;
    // Handed out from m_incomingHead on; emptied (its capacity kept) once all is handed out.
    std::vector<Packet> m_incoming;
    std::size_t m_incomingHead = 0;
    // What a counted packet carries to tell its release where it was queued: one per slot, the last
    // for broadcasts. Sized at startup, so the addresses hold until the ENet host is gone.
    struct QueueCounter {
        Transport* owner = nullptr;
        int slot = -1;
    };
    std::vector<QueueCounter> m_queueCounters;
    std::size_t m_queuedBytes = 0;
    // The slot the last search found established, tried first by the next one.
    mutable int m_lastFound = -1;
};

} // namespace platform::net
