/*
 * Runs one ENet host as a transport that both dials and accepts, and turns what arrives into a
 * queue that receive() empties. service() is the pump: it takes ENet's events, lets the handlers
 * move slots through their handshakes, drops stale attempts and flushes the replies. While it
 * runs, a thread-local pointer lets ENet's datagram hook pick out offline pings, pongs and punches
 * before ENet parses them. m_slots holds one entry per ENet peer at the same index. Connecting and
 * sending fail until startup() has succeeded.
 */
#include "platform/net/TransportImpl.h"

#include "platform/net/NetSettings.h"
#include "platform/os/Clock.h"

#include <enet/enet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace platform::net {

namespace {

constexpr std::size_t kChannels = 3;
// The last of the three channels; send() rejects channels from Transport::kUserChannels up.
constexpr std::uint8_t kControlChannel = 2;
// Slots beyond the connection limit, so a full transport can still tell a newcomer that it is full.
constexpr std::size_t kSpareSlots = 4;
// ENet refuses to create a host with more than 4095 peers, so the cap stays below that.
constexpr std::size_t kMaxSlots = 4000;
constexpr std::size_t kMaxPacketSize = 2 * 1024 * 1024;
// Bounds one service() call, so a steady stream of events cannot keep it from returning.
constexpr int kMaxEventsPerService = 4096;
constexpr std::size_t kMaxEarlyPackets = 256;
// Far more than the game sends before a welcome, far less than 256 packets of the largest size.
constexpr std::size_t kMaxEarlyBytes = 2 * kMaxPacketSize;
// When this list or the one of pending pongs is full, the oldest entry makes room for the new one.
constexpr std::size_t kMaxNatAttempts = 16;
constexpr std::size_t kMaxPendingPongs = 16;
constexpr std::uint32_t kPongReassemblyMs = 5000;
// Sender and receiver must agree on this value: a pong whose offset is not a multiple of it is
// rejected.
constexpr std::size_t kPongChunk = 1024;
constexpr int kPunchDatagrams = 3;
// The length travels as a u16 in HELLO, and this limit keeps it well within range.
constexpr std::size_t kMaxPasswordLength = 1024;

// Sent with every ENet connect, so strangers speaking plain ENet are turned away at once.
constexpr enet_uint32 kProtocolMagic = 0x51565431;
// Carried by every disconnect we send: a disconnect without it is a timeout.
constexpr enet_uint32 kGracefulClose = 0x51564459;

// Handshake and punch-through messages on the control channel.
enum Control : std::uint8_t {
    HELLO = 1,              // u16 password length, password, the endpoint we dialled (6)
    WELCOME = 2,            // the connector's endpoint as the acceptor sees it (6)
    REFUSE = 3,             // u8 reason
    PUNCH_REQUEST = 4,      // target endpoint (6)
    PUNCH_NOT_CONNECTED = 5, // target endpoint (6)
    PUNCH_INTRODUCE = 6,    // the other side's endpoint (6): open the way toward it
    PUNCH_GO = 7,           // target endpoint (6): the target expects us now
};

// Sent as the second byte of REFUSE. The receiver reports a value other than the first two as
// already connected.
enum RefuseReason : std::uint8_t { REFUSE_PASSWORD = 0, REFUSE_FULL = 1, REFUSE_ALREADY_CONNECTED = 2 };

// Offline datagrams start with bytes no ENet datagram of ours can start with (ENet's compressed flag
// and the connect peer id), then a type.
constexpr std::uint8_t kOfflineMagic[4] = {0xFF, 0xFF, 'Q', 'V'};
enum Offline : std::uint8_t {
    OFFLINE_PING = 1,  // u8 flags (1: answer only while accepting), u32 time
    OFFLINE_PONG = 2,  // u32 echoed time, u16 total data length, u16 offset, chunk
    OFFLINE_PUNCH = 3, // nothing: it only opens the way through the sender's router
};

// ENet's hook receives the host but no user pointer, so the transport is found through this
// variable. It is per thread, so transports serviced on different threads do not disturb each
// other.
thread_local TransportImpl* t_servicing = nullptr;

// Points ENet's datagram hook at the transport being serviced for the length of one call.
class ServiceScope {
public:
    // The previous pointer is kept so that a nested scope hands the hook back to the outer
    // transport when it ends.
    explicit ServiceScope(TransportImpl* transport) : m_previous(t_servicing) { t_servicing = transport; }
    ~ServiceScope() { t_servicing = m_previous; }

private:
    TransportImpl* m_previous;
};

int ENET_CALLBACK interceptDatagram(ENetHost*, ENetEvent*)
{
    // 1 tells ENet that the datagram has been consumed, 0 lets ENet read it as its own. With no
    // transport being serviced, ENet gets it.
    return t_servicing != nullptr && t_servicing->interceptDatagram() ? 1 : 0;
}

// ENet calls this from enet_packet_destroy before freeing the packet, so userData and the length
// can still be read.
void ENET_CALLBACK releaseCountedPacket(ENetPacket* packet)
{
    static_cast<TransportImpl*>(packet->userData)->onPacketReleased(packet);
}

// Each transport's constructor comes through here; call_once keeps the library from being
// initialized again, and the cleanup is registered only if initialization succeeded.
void initializeEnet()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (enet_initialize() == 0)
            std::atexit(enet_deinitialize);
    });
}

// The counter wraps after about 49.7 days, so ages are taken by unsigned subtraction, never by
// comparing times: a start of 0xFFFFFFFB and a time of 5 give 10.
std::uint32_t now() { return platform::os::clockMilliseconds(); }

// ENet keeps the address in network byte order but the port in host order, so only the address is
// swapped. Endpoint holds both in host order.
Endpoint toEndpoint(const ENetAddress& address)
{
    return Endpoint{ENET_NET_TO_HOST_32(address.host), address.port};
}

ENetAddress toEnetAddress(const Endpoint& endpoint)
{
    ENetAddress address{};
    address.host = ENET_HOST_TO_NET_32(endpoint.ip);
    address.port = endpoint.port;
    return address;
}

void appendEndpoint(std::vector<std::uint8_t>& out, const Endpoint& endpoint)
{
    std::uint8_t bytes[Endpoint::kWireSize];
    endpoint.writeTo(bytes);
    out.insert(out.end(), bytes, bytes + Endpoint::kWireSize);
}

// Low byte first, whatever the machine's own order: 0x01020304 goes out as 04 03 02 01.
void appendU32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void appendU16(std::vector<std::uint8_t>& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// The casts widen each byte before the shift, as a byte of 0x80 or more shifted by 24 in a signed
// int would run into the sign bit. There is no bounds check here, so callers test the length
// first.
std::uint32_t readU32(const std::uint8_t* in)
{
    return static_cast<std::uint32_t>(in[0]) | (static_cast<std::uint32_t>(in[1]) << 8)
        | (static_cast<std::uint32_t>(in[2]) << 16) | (static_cast<std::uint32_t>(in[3]) << 24);
}

std::uint16_t readU16(const std::uint8_t* in) { return static_cast<std::uint16_t>(in[0] | (in[1] << 8)); }

// Four bytes of magic and the type make five, which is why interceptDatagram hands the payload on
// from offset 5.
std::vector<std::uint8_t> offlineHeader(std::uint8_t type)
{
    std::vector<std::uint8_t> datagram(std::begin(kOfflineMagic), std::end(kOfflineMagic));
    datagram.push_back(type);
    return datagram;
}

// The first running IPv4 interface that is not loopback, else loopback.
std::uint32_t localInterfaceAddress()
{
    std::uint32_t found = 0x7F000001u;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return found;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // getifaddrs can list interfaces without an address, so the pointer is tested before the
        // family is read.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        if ((entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0)
            continue;
        found = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
        break;
    }
    freeifaddrs(list);
    return found;
}

} // namespace

TransportImpl::TransportImpl() { initializeEnet(); }

TransportImpl::~TransportImpl()
{
    // A bound of zero sends the disconnect notices once and does not wait for answers.
    if (isActive())
        shutdown(0);
}

// Returns false when already running or when ENet cannot create the host, for instance because the
// port is taken.
bool TransportImpl::startup(std::uint32_t maxConnections, std::uint16_t port)
{
    if (isActive())
        return false;
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = port;
    // A limit of 32 gives 36 slots, a limit of 5000 is cut to 4000.
    const std::size_t slots = std::min<std::size_t>(std::size_t{maxConnections} + kSpareSlots, kMaxSlots);
    m_host = enet_host_create(&address, slots, kChannels, 0, 0);
    if (m_host == nullptr)
        return false;
    m_host->intercept = &platform::net::interceptDatagram;
    // Caps what ENet will reassemble from a remote as well as what it will send.
    m_host->maximumPacketSize = kMaxPacketSize;
    // Without this option the system refuses datagrams to a broadcast address, which ping() may be
    // given.
    enet_socket_set_option(m_host->socket, ENET_SOCKOPT_BROADCAST, 1);
    m_slots.assign(slots, Slot{});
    m_maxConnections = maxConnections;
    return true;
}

// Says goodbye to live peers, then keeps servicing ENet until all peers are disconnected or
// blockMs has passed, and finally destroys the host. Slots already Closing have their disconnect
// under way and are left alone.
void TransportImpl::shutdown(std::uint32_t blockMs)
{
    if (!isActive())
        return;
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        const State state = m_slots[i].state;
        if (state == State::Connecting)
            enet_peer_reset(peerAt(static_cast<int>(i)));
        else if (state != State::Free && state != State::Closing)
            enet_peer_disconnect_later(peerAt(static_cast<int>(i)), kGracefulClose);
    }
    // Let queued reliable data and the disconnect notices leave, within the caller's bound.
    const std::uint32_t start = now();
    {
        ServiceScope scope(this);
        enet_host_flush(m_host);
        for (;;) {
            const bool busy = std::any_of(m_host->peers, m_host->peers + m_host->peerCount,
                [](const ENetPeer& peer) { return peer.state != ENET_PEER_STATE_DISCONNECTED; });
            if (!busy || now() - start >= blockMs)
                break;
            ENetEvent event;
            // Data that still arrives is not delivered, but the packet belongs to us once ENet
            // hands it over and has to be freed. Waiting up to 5 ms per turn avoids a busy loop.
            if (enet_host_service(m_host, &event, 5) > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
        }
    }
    shutdownSilently();
}

void TransportImpl::shutdownSilently()
{
    // Must come before m_slots is cleared: destroying the host frees the packets still queued, and
    // onPacketReleased then updates the slots and the byte counts.
    if (m_host != nullptr)
        enet_host_destroy(m_host);
    m_host = nullptr;
    m_slots.clear();
    m_natAttempts.clear();
    m_pendingPongs.clear();
    // Packets and events not yet fetched with receive() are discarded too.
    m_incoming.clear();
}

int TransportImpl::slotIndex(const ENetPeer* peer) const { return static_cast<int>(peer - m_host->peers); }

ENetPeer* TransportImpl::peerAt(int index) const { return &m_host->peers[index]; }

// Returns the first matching slot, or -1. Without establishedOnly our own unfinished dials match
// as well, but a remote still in AwaitingHello or a slot in Closing does not.
int TransportImpl::findSlot(const Endpoint& remote, bool establishedOnly) const
{
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        const Slot& slot = m_slots[i];
        if (slot.remote != remote)
            continue;
        if (slot.state == State::Established)
            return static_cast<int>(i);
        if (!establishedOnly && (slot.state == State::Connecting || slot.state == State::AwaitingWelcome))
            return static_cast<int>(i);
    }
    return -1;
}

void TransportImpl::setPeerTimeouts(ENetPeer* peer) const
{
    const std::uint32_t timeout = getConnectionTimeout();
    // The first argument, 0, selects ENet's default retry limit. With minimum and maximum equal,
    // that limit cannot end a connection earlier than the timeout.
    enet_peer_timeout(peer, 0, timeout, timeout);
    // A quarter of the timeout leaves room for several pings before a quiet connection counts as
    // lost. A timeout of 1000 gives 250, 100 is raised to 50, and 10000 is cut to ENet's default
    // of 500.
    enet_peer_ping_interval(peer, std::clamp<std::uint32_t>(timeout / 4, 50, ENET_PEER_PING_INTERVAL));
}

// Counts the connections that remotes opened to us; numberOfConnections counts both directions.
std::uint32_t TransportImpl::establishedIncoming() const
{
    return static_cast<std::uint32_t>(std::count_if(m_slots.begin(), m_slots.end(),
        [](const Slot& slot) { return slot.state == State::Established && !slot.outgoing; }));
}

std::uint32_t TransportImpl::numberOfConnections() const
{
    return static_cast<std::uint32_t>(std::count_if(m_slots.begin(), m_slots.end(),
        [](const Slot& slot) { return slot.state == State::Established; }));
}

// True means that the dial has started or that the remote is already connected or being dialled.
// The outcome arrives later as an event in the receive queue.
bool TransportImpl::connect(const std::string& host, std::uint16_t port, const std::string& password)
{
    Endpoint target;
    if (!isActive() || !resolveEndpoint(host, port, target) || password.size() > kMaxPasswordLength)
        return false;
    if (findSlot(target, false) >= 0)
        return true; // already connected or on the way
    // Unfinished dials count against the limit as well, otherwise a burst of calls could start
    // more connections than are allowed.
    const auto busy = std::count_if(m_slots.begin(), m_slots.end(), [](const Slot& slot) {
        return slot.state == State::Connecting || slot.state == State::AwaitingWelcome || slot.state == State::Established;
    });
    if (static_cast<std::uint32_t>(busy) >= m_maxConnections)
        return false;
    const ENetAddress address = toEnetAddress(target);
    ENetPeer* peer = enet_host_connect(m_host, &address, kChannels, kProtocolMagic);
    if (peer == nullptr)
        return false;
    setPeerTimeouts(peer);
    // ENet picks a free peer, and the slot at its index takes the dial. The password is kept here
    // because handleConnect sends it once ENet has connected.
    Slot& slot = m_slots[slotIndex(peer)];
    slot = Slot{};
    slot.state = State::Connecting;
    slot.outgoing = true;
    slot.remote = target;
    slot.password = password;
    slot.since = now();
    return true;
}

// Asks an established facilitator to introduce us to the target. The dial itself starts in
// handlePunchGo when the facilitator answers, so the password has to wait in m_natAttempts.
bool TransportImpl::natConnect(const std::string& host, std::uint16_t port, const std::string& password, const Endpoint& facilitator)
{
    Endpoint target;
    const int index = isActive() ? findSlot(facilitator, true) : -1;
    if (index < 0 || !resolveEndpoint(host, port, target) || password.size() > kMaxPasswordLength)
        return false;
    // A new request for the same target replaces the old one, so the latest password and
    // facilitator apply.
    std::erase_if(m_natAttempts, [&](const NatAttempt& attempt) { return attempt.target == target; });
    if (m_natAttempts.size() >= kMaxNatAttempts)
        m_natAttempts.erase(m_natAttempts.begin());
    m_natAttempts.push_back(NatAttempt{target, facilitator, password});
    std::vector<std::uint8_t> request{PUNCH_REQUEST};
    appendEndpoint(request, target);
    sendControl(index, request);
    return true;
}

void TransportImpl::closeConnection(const Endpoint& remote, bool notify)
{
    if (!isActive())
        return;
    // The loop does not stop at the first match, since one remote can hold two slots for a while,
    // such as an established connection and a second handshake not yet refused.
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        const State state = m_slots[i].state;
        if (m_slots[i].remote == remote && state != State::Free && state != State::Closing)
            close(static_cast<int>(i), notify);
    }
}

// With notify, queued data leaves first and the slot stays Closing until handleDisconnect clears
// it. Neither way queues an event, so callers that owe one queue it themselves.
void TransportImpl::close(int index, bool notify)
{
    Slot& slot = m_slots[index];
    if (notify && slot.state != State::Connecting) {
        enet_peer_disconnect_later(peerAt(index), kGracefulClose);
        slot.state = State::Closing;
        return;
    }
    // The peer is reset while the slot still exists, so the packets it frees are taken off this
    // slot's byte count before the slot is wiped.
    enet_peer_reset(peerAt(index));
    slot = Slot{};
}

// Sends to one established remote, or to all of them when broadcast is set, in which case remote
// is ignored. True means that the data was queued, not that it arrived; a broadcast returns true
// even with nobody connected.
bool TransportImpl::send(const std::uint8_t* data, std::size_t length, Reliability reliability, std::uint8_t channel,
    const Endpoint& remote, bool broadcast)
{
    if (!isActive() || channel >= Transport::kUserChannels || length > kMaxPacketSize)
        return false;
    // Reliable is the default. No flag at all means unreliable but sequenced in ENet, where late
    // packets are dropped; UNSEQUENCED gives up the order as well.
    enet_uint32 flags = ENET_PACKET_FLAG_RELIABLE;
    if (reliability == Reliability::Unreliable)
        flags = ENET_PACKET_FLAG_UNSEQUENCED;
    else if (reliability == Reliability::UnreliableSequenced)
        flags = 0;

    if (!broadcast) {
        const int index = findSlot(remote, true);
        if (index < 0)
            return false;
        ENetPacket* packet = makeCountedPacket(data, length, flags, index);
        if (packet == nullptr)
            return false;
        if (enet_peer_send(peerAt(index), channel, packet) < 0) {
            // Destroying the packet runs its free callback, which also takes its bytes off the
            // counts again.
            enet_packet_destroy(packet);
            return false;
        }
        return true;
    }

    // One packet is shared by all receivers, so it belongs to no single slot and is recorded with
    // -1.
    ENetPacket* packet = makeCountedPacket(data, length, flags, -1);
    if (packet == nullptr)
        return false;
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        if (m_slots[i].state == State::Established)
            enet_peer_send(peerAt(static_cast<int>(i)), channel, packet);
    }
    // Each successful enet_peer_send adds a reference. At zero no peer took the packet, so ENet
    // will not free it and we must.
    if (packet->referenceCount == 0)
        enet_packet_destroy(packet);
    return true;
}

// ENet copies the data, so the caller's buffer is free again on return. The bytes count as queued
// from here until ENet calls the free callback, which for reliable data is after the
// acknowledgement.
ENetPacket* TransportImpl::makeCountedPacket(const std::uint8_t* data, std::size_t length, std::uint32_t flags, int slot)
{
    ENetPacket* packet = enet_packet_create(data, length, flags);
    if (packet == nullptr)
        return nullptr;
    packet->userData = this;
    packet->freeCallback = &releaseCountedPacket;
    m_counted.emplace(packet, slot);
    m_queuedBytes += length;
    if (slot >= 0)
        m_slots[static_cast<std::size_t>(slot)].queuedBytes += length;
    return packet;
}

void TransportImpl::onPacketReleased(const ENetPacket* packet)
{
    const auto counted = m_counted.find(packet);
    if (counted == m_counted.end())
        return;
    const std::size_t length = packet->dataLength;
    // Taking the smaller value keeps the unsigned count from wrapping below zero; the slot's count
    // below needs the same guard because it may have been zeroed by a wipe.
    m_queuedBytes -= std::min(m_queuedBytes, length);
    // ENet releases a peer's packets when it resets the peer, before the slot can be reused.
    const int slot = counted->second;
    if (slot >= 0 && static_cast<std::size_t>(slot) < m_slots.size()) {
        std::size_t& queued = m_slots[static_cast<std::size_t>(slot)].queuedBytes;
        queued -= std::min(queued, length);
    }
    m_counted.erase(counted);
}

// Broadcast data is not included, as it is not booked on a slot. An unknown remote gives 0.
std::size_t TransportImpl::getQueuedBytes(const Endpoint& remote) const
{
    const int index = isActive() ? findSlot(remote, true) : -1;
    return index < 0 ? 0 : m_slots[static_cast<std::size_t>(index)].queuedBytes;
}

// Has to be called regularly: events, replies to offline pings and handshake timeouts are handled
// here. The scope must enclose enet_host_service, because the datagram hook fires inside it.
void TransportImpl::service()
{
    if (!isActive())
        return;
    ServiceScope scope(this);
    ENetEvent event;
    for (int i = 0; i < kMaxEventsPerService && isActive(); ++i) {
        if (enet_host_service(m_host, &event, 0) <= 0)
            break;
        handleEvent(event);
    }
    if (!isActive())
        return;
    expireHandshakes();
    // Sends the replies that the handlers just queued now instead of at the next call.
    enet_host_flush(m_host);
}

std::optional<Packet> TransportImpl::receive()
{
    if (m_incoming.empty())
        return std::nullopt;
    Packet packet = std::move(m_incoming.front());
    m_incoming.pop_front();
    return packet;
}

void TransportImpl::handleEvent(const ENetEvent& event)
{
    const int index = slotIndex(event.peer);
    switch (event.type) {
    case ENET_EVENT_TYPE_CONNECT:
        handleConnect(index, event.data);
        break;
    case ENET_EVENT_TYPE_DISCONNECT:
        handleDisconnect(index, event.data);
        break;
    case ENET_EVENT_TYPE_RECEIVE: {
        // The packet is ours until it is destroyed at the end of this case, so the branches copy
        // what they keep. That also holds when close() has wiped the slot in between.
        const std::uint8_t* data = event.packet->data;
        const std::size_t length = event.packet->dataLength;
        Slot& slot = m_slots[index];
        if (event.channelID == kControlChannel && length > 0) {
            handleControl(index, data, length);
        } else if (slot.state == State::Established) {
            m_incoming.push_back(Packet{slot.remote, {data, data + length}, false});
        } else if (slot.state == State::AwaitingWelcome) {
            // A reliable stream must not lose a packet: a remote that floods us before welcoming us is dropped.
            if (slot.early.size() < kMaxEarlyPackets && slot.earlyBytes + length <= kMaxEarlyBytes) {
                slot.earlyBytes += length;
                slot.early.push_back(Packet{slot.remote, {data, data + length}, false});
            } else {
                queueEventWithEndpoint(slot.remote, PacketType::CONNECTION_ATTEMPT_FAILED, slot.remote);
                close(index, false);
            }
        }
        enet_packet_destroy(event.packet);
        break;
    }
    case ENET_EVENT_TYPE_NONE:
        break;
    }
}

void TransportImpl::handleConnect(int index, std::uint32_t data)
{
    Slot& slot = m_slots[index];
    ENetPeer* peer = peerAt(index);
    if (slot.state == State::Connecting) {
        // One type byte, two length bytes, the password and the endpoint: a password of 5 bytes
        // gives 14 bytes, the size that handleHello checks for.
        std::vector<std::uint8_t> hello;
        hello.reserve(3 + slot.password.size() + Endpoint::kWireSize);
        hello.push_back(HELLO);
        appendU16(hello, static_cast<std::uint16_t>(slot.password.size()));
        hello.insert(hello.end(), slot.password.begin(), slot.password.end());
        appendEndpoint(hello, slot.remote);
        sendControl(index, hello);
        slot.state = State::AwaitingWelcome;
        // Restarts the clock, so the remote has a full timeout to answer HELLO, however long the
        // ENet connect took.
        slot.since = now();
        return;
    }
    if (data != kProtocolMagic) {
        enet_peer_reset(peer);
        slot = Slot{};
        return;
    }
    // The slot may hold leftovers of an earlier connection, so it is wiped before the newcomer's
    // state is set.
    slot = Slot{};
    slot.state = State::AwaitingHello;
    slot.remote = toEndpoint(peer->address);
    slot.since = now();
    setPeerTimeouts(peer);
}

// Ends by wiping the slot in all states, which is also how a slot we put in Closing becomes free
// again.
void TransportImpl::handleDisconnect(int index, std::uint32_t data)
{
    Slot& slot = m_slots[index];
    switch (slot.state) {
    case State::Connecting:
    case State::AwaitingWelcome:
        queueEventWithEndpoint(slot.remote, PacketType::CONNECTION_ATTEMPT_FAILED, slot.remote);
        break;
    case State::Established:
        queueEvent(slot.remote, data == kGracefulClose ? PacketType::DISCONNECTION_NOTIFICATION : PacketType::CONNECTION_LOST);
        break;
    default:
        break;
    }
    slot = Slot{};
}

void TransportImpl::handleControl(int index, const std::uint8_t* data, std::size_t length)
{
    Slot& slot = m_slots[index];
    // One type byte and six for the endpoint, so 7 bytes. The messages that need the endpoint test
    // this flag, and a shorter one is ignored.
    const bool hasEndpoint = length >= 1 + Endpoint::kWireSize;
    const Endpoint endpoint = hasEndpoint ? Endpoint::readFrom(data + 1) : UNASSIGNED_ENDPOINT;
    switch (data[0]) {
    case HELLO:
        if (slot.state == State::AwaitingHello)
            handleHello(index, data, length);
        break;
    case WELCOME:
        if (slot.state == State::AwaitingWelcome && hasEndpoint) {
            slot.seenAs = endpoint;
            slot.state = State::Established;
            queueEvent(slot.remote, PacketType::CONNECTION_ACCEPTED);
            // These packets came in before WELCOME and follow the acceptance event in the order
            // they arrived.
            for (Packet& packet : slot.early)
                m_incoming.push_back(std::move(packet));
            slot.early.clear();
            slot.earlyBytes = 0;
        }
        break;
    case REFUSE:
        if (slot.state == State::AwaitingWelcome && length >= 2) {
            const std::uint8_t reason = data[1];
            const std::uint8_t type = reason == REFUSE_PASSWORD ? PacketType::INVALID_PASSWORD
                : reason == REFUSE_FULL                         ? PacketType::NO_FREE_INCOMING_CONNECTIONS
                                                                : PacketType::ALREADY_CONNECTED;
            queueEvent(slot.remote, type);
            close(index, true);
        }
        break;
    case PUNCH_REQUEST:
        if (slot.state == State::Established && m_facilitator && hasEndpoint)
            handlePunchRequest(index, endpoint);
        break;
    case PUNCH_NOT_CONNECTED:
        if (slot.state == State::Established && hasEndpoint) {
            const auto erased = std::erase_if(m_natAttempts, [&](const NatAttempt& attempt) {
                return attempt.target == endpoint && attempt.facilitator == slot.remote;
            });
            // Nothing erased means that the attempt is already gone, so a repeated answer reports
            // nothing.
            if (erased > 0)
                queueEventWithEndpoint(slot.remote, PacketType::NAT_TARGET_NOT_CONNECTED, endpoint);
        }
        break;
    case PUNCH_INTRODUCE:
        // Only a facilitator we dialled ourselves may make us send datagrams to a third party.
        if (slot.state == State::Established && slot.outgoing && hasEndpoint) {
            for (int i = 0; i < kPunchDatagrams; ++i)
                sendOffline(endpoint, offlineHeader(OFFLINE_PUNCH));
        }
        break;
    case PUNCH_GO:
        if (slot.state == State::Established && hasEndpoint)
            handlePunchGo(endpoint);
        break;
    default:
        break;
    }
}

void TransportImpl::handleHello(int index, const std::uint8_t* data, std::size_t length)
{
    Slot& slot = m_slots[index];
    if (length < 3 || length != 3 + std::size_t{readU16(data + 1)} + Endpoint::kWireSize) {
        // A malformed HELLO gets no REFUSE: the peer is simply dropped.
        close(index, false);
        return;
    }
    const std::size_t passwordLength = readU16(data + 1);
    const std::string offered(reinterpret_cast<const char*>(data + 3), passwordLength);
    const Endpoint dialled = Endpoint::readFrom(data + 3 + passwordLength);

    const bool duplicate = std::any_of(m_slots.begin(), m_slots.end(),
        [&](const Slot& other) { return &other != &slot && other.state == State::Established && other.remote == slot.remote; });
    if (duplicate) {
        refuse(index, REFUSE_ALREADY_CONNECTED);
        return;
    }
    // This slot is still AwaitingHello and therefore in neither count. With a limit of 8, seven
    // established connections let it in as the eighth, and eight refuse it.
    if (establishedIncoming() >= m_maxIncoming || numberOfConnections() >= m_maxConnections) {
        refuse(index, REFUSE_FULL);
        return;
    }
    // A transport without a password takes everybody, whatever they offer.
    if (!m_password.empty() && offered != m_password) {
        refuse(index, REFUSE_PASSWORD);
        return;
    }
    // The address the remote dialled is how we look from outside; getExternalAddress() returns it.
    slot.seenAs = dialled;
    slot.state = State::Established;
    std::vector<std::uint8_t> welcome{WELCOME};
    appendEndpoint(welcome, slot.remote);
    sendControl(index, welcome);
    queueEvent(slot.remote, PacketType::NEW_INCOMING_CONNECTION);
}

void TransportImpl::refuse(int index, std::uint8_t reason)
{
    sendControl(index, {REFUSE, reason});
    close(index, true);
}

// Both ends must be established with us, because the two messages travel over those connections.
// The requester's address is the one we see it under, which is where the target must open its way.
void TransportImpl::handlePunchRequest(int index, const Endpoint& target)
{
    const int targetIndex = findSlot(target, true);
    if (targetIndex < 0 || targetIndex == index) {
        std::vector<std::uint8_t> reply{PUNCH_NOT_CONNECTED};
        appendEndpoint(reply, target);
        sendControl(index, reply);
        return;
    }
    std::vector<std::uint8_t> introduce{PUNCH_INTRODUCE};
    appendEndpoint(introduce, m_slots[index].remote);
    sendControl(targetIndex, introduce);
    std::vector<std::uint8_t> go{PUNCH_GO};
    appendEndpoint(go, target);
    sendControl(index, go);
}

// The attempt leaves the list before the dial, so one go-ahead uses it up. If the dial cannot even
// start, no ENet event would follow, so the failure is queued here.
void TransportImpl::handlePunchGo(const Endpoint& target)
{
    const auto found = std::find_if(m_natAttempts.begin(), m_natAttempts.end(),
        [&](const NatAttempt& attempt) { return attempt.target == target; });
    if (found == m_natAttempts.end())
        return;
    const NatAttempt attempt = *found;
    m_natAttempts.erase(found);
    if (!connect(attempt.target.hostText(), attempt.target.port, attempt.password))
        queueEventWithEndpoint(attempt.target, PacketType::CONNECTION_ATTEMPT_FAILED, attempt.target);
}

// Drops handshakes that got no answer within the connection timeout. Established slots pass the
// age test too but are not touched, and a Connecting slot is left to ENet's own timeout.
void TransportImpl::expireHandshakes()
{
    const std::uint32_t timeout = getConnectionTimeout();
    const std::uint32_t time = now();
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        Slot& slot = m_slots[i];
        if (time - slot.since < timeout)
            continue;
        if (slot.state == State::AwaitingWelcome) {
            queueEventWithEndpoint(slot.remote, PacketType::CONNECTION_ATTEMPT_FAILED, slot.remote);
            close(static_cast<int>(i), false);
        } else if (slot.state == State::AwaitingHello) {
            close(static_cast<int>(i), false);
        }
    }
    // A pong whose missing pieces never came is given up after 5000 ms.
    std::erase_if(m_pendingPongs, [&](const PendingPong& pong) { return time - pong.started >= kPongReassemblyMs; });
}

void TransportImpl::sendControl(int index, const std::vector<std::uint8_t>& message)
{
    ENetPacket* packet = enet_packet_create(message.data(), message.size(), ENET_PACKET_FLAG_RELIABLE);
    if (packet != nullptr && enet_peer_send(peerAt(index), kControlChannel, packet) < 0)
        enet_packet_destroy(packet);
}

void TransportImpl::sendOffline(const Endpoint& to, const std::vector<std::uint8_t>& datagram)
{
    const ENetAddress address = toEnetAddress(to);
    ENetBuffer buffer;
    // ENetBuffer has no const form; sending does not write to the data.
    buffer.data = const_cast<std::uint8_t*>(datagram.data());
    buffer.dataLength = datagram.size();
    // The result is not used: these datagrams are sent without any promise of delivery, and a lost
    // ping just gets no pong.
    enet_socket_send(m_host->socket, &address, &buffer, 1);
}

void TransportImpl::queueEvent(const Endpoint& sender, std::vector<std::uint8_t> data)
{
    m_incoming.push_back(Packet{sender, std::move(data), true});
}

void TransportImpl::queueEvent(const Endpoint& sender, std::uint8_t type) { queueEvent(sender, std::vector<std::uint8_t>{type}); }

void TransportImpl::queueEventWithEndpoint(const Endpoint& sender, std::uint8_t type, const Endpoint& endpoint)
{
    std::vector<std::uint8_t> data{type};
    appendEndpoint(data, endpoint);
    queueEvent(sender, std::move(data));
}

// Needs no connection. The datagram carries our clock, which the answer echoes, so the round trip
// can be worked out from the pong event.
bool TransportImpl::ping(const std::string& host, std::uint16_t port, bool onlyIfAccepting)
{
    Endpoint target;
    const std::string& address = host == "255.255.255.255" ? getBroadcastTarget() : host;
    if (!isActive() || !resolveEndpoint(address, port, target))
        return false;
    std::vector<std::uint8_t> datagram = offlineHeader(OFFLINE_PING);
    datagram.push_back(onlyIfAccepting ? 1 : 0);
    appendU32(datagram, now());
    sendOffline(target, datagram);
    return true;
}

// Keeps a copy that later pings are answered with. Longer data is turned down, and the previous
// answer stays in place.
bool TransportImpl::setOfflinePingResponse(const std::uint8_t* data, std::size_t length)
{
    if (length > Transport::kMaxPongData)
        return false;
    m_pongData.assign(data, data + length);
    return true;
}

// Called by ENet for each received datagram before it parses it. A datagram with our magic is
// consumed even when its type needs no action: a punch has done its work by being sent.
bool TransportImpl::interceptDatagram()
{
    const std::uint8_t* data = m_host->receivedData;
    const std::size_t length = m_host->receivedDataLength;
    if (length < 5 || !std::equal(std::begin(kOfflineMagic), std::end(kOfflineMagic), data))
        return false;
    const Endpoint from = toEndpoint(m_host->receivedAddress);
    if (data[4] == OFFLINE_PING)
        handleOfflinePing(from, data + 5, length - 5);
    else if (data[4] == OFFLINE_PONG)
        handleOfflinePong(from, data + 5, length - 5);
    return true;
}

void TransportImpl::handleOfflinePing(const Endpoint& from, const std::uint8_t* data, std::size_t length)
{
    // One flag byte and four bytes of time must be present.
    if (length < 5)
        return;
    // Reported even when the ping goes unanswered because we are full.
    queueEvent(from, PacketType::UNCONNECTED_PING);
    const bool onlyIfAccepting = (data[0] & 1) != 0;
    if (onlyIfAccepting && establishedIncoming() >= m_maxIncoming)
        return;
    const std::uint32_t pingTime = readU32(data + 1);
    // Pongs go out in pieces that fit the receiver's datagram buffer.
    const std::size_t total = m_pongData.size();
    std::size_t offset = 0;
    // A do loop, so that empty pong data still sends one datagram. With 2500 bytes the pieces are
    // 1024, 1024 and 452 at offsets 0, 1024 and 2048.
    do {
        const std::size_t chunk = std::min(kPongChunk, total - offset);
        std::vector<std::uint8_t> datagram = offlineHeader(OFFLINE_PONG);
        appendU32(datagram, pingTime);
        appendU16(datagram, static_cast<std::uint16_t>(total));
        appendU16(datagram, static_cast<std::uint16_t>(offset));
        datagram.insert(datagram.end(), m_pongData.begin() + offset, m_pongData.begin() + offset + chunk);
        sendOffline(from, datagram);
        offset += chunk;
    } while (offset < total);
}

// Reports a pong once all of it is here. Pieces may arrive in any order or twice, and those of one
// answer are matched by sender, echoed time and total length.
void TransportImpl::handleOfflinePong(const Endpoint& from, const std::uint8_t* data, std::size_t length)
{
    if (length < 8)
        return;
    const std::uint32_t pingTime = readU32(data);
    const std::size_t total = readU16(data + 4);
    const std::size_t offset = readU16(data + 6);
    const std::size_t chunk = length - 8;
    // Each piece must have exactly the size that its offset calls for: of 2500 bytes, the one at
    // 2048 carries 452. The test for offset > total stands before the subtraction, which would
    // wrap otherwise. An offset equal to the total is allowed only for an empty pong.
    if (total > Transport::kMaxPongData || offset % kPongChunk != 0 || offset > total
        || chunk != std::min(kPongChunk, total - offset) || (offset == total && total != 0))
        return;

    auto complete = [&](const std::uint8_t* bytes) {
        std::vector<std::uint8_t> event{PacketType::UNCONNECTED_PONG};
        appendU32(event, pingTime);
        event.insert(event.end(), bytes, bytes + total);
        queueEvent(from, std::move(event));
    };
    // A pong in one piece, the empty one included, needs no reassembly.
    if (chunk == total) {
        complete(data + 8);
        return;
    }

    auto pending = std::find_if(m_pendingPongs.begin(), m_pendingPongs.end(),
        [&](const PendingPong& pong) { return pong.from == from && pong.pingTime == pingTime && pong.data.size() == total; });
    if (pending == m_pendingPongs.end()) {
        if (m_pendingPongs.size() >= kMaxPendingPongs)
            m_pendingPongs.erase(m_pendingPongs.begin());
        PendingPong pong;
        pong.from = from;
        pong.pingTime = pingTime;
        pong.data.assign(total, 0);
        // Rounded up: 2500 bytes need (2500 + 1023) / 1024 = 3 pieces.
        pong.chunks.assign((total + kPongChunk - 1) / kPongChunk, false);
        pong.started = now();
        m_pendingPongs.push_back(std::move(pong));
        // push_back may move the elements, so the iterator is taken anew.
        pending = m_pendingPongs.end() - 1;
    }
    const std::size_t piece = offset / kPongChunk;
    // A repeated piece must not be added to received again, or the pong would seem complete with
    // gaps in it.
    if (pending->chunks[piece])
        return;
    pending->chunks[piece] = true;
    std::copy(data + 8, data + 8 + chunk, pending->data.begin() + offset);
    pending->received += chunk;
    if (pending->received == total) {
        // Moved out first, because the erase destroys the entry while the event is still to be
        // built from its bytes.
        const std::vector<std::uint8_t> bytes = std::move(pending->data);
        m_pendingPongs.erase(pending);
        complete(bytes.data());
    }
}

bool TransportImpl::isConnected(const Endpoint& remote) const { return isActive() && findSlot(remote, true) >= 0; }

// The index is the slot's position, so indexes of live connections can have gaps. It holds until
// the connection ends, after which another may take the slot.
int TransportImpl::getConnectionIndex(const Endpoint& remote) const { return isActive() ? findSlot(remote, true) : -1; }

Endpoint TransportImpl::getAddressFromIndex(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_slots.size() || m_slots[index].state != State::Established)
        return UNASSIGNED_ENDPOINT;
    return m_slots[index].remote;
}

// ENet's smoothed round trip in milliseconds, or -1 when the remote is not connected.
int TransportImpl::getAveragePing(const Endpoint& remote) const
{
    const int index = getConnectionIndex(remote);
    return index < 0 ? -1 : static_cast<int>(peerAt(index)->roundTripTime);
}

Endpoint TransportImpl::getInternalAddress() const
{
    if (!isActive())
        return UNASSIGNED_ENDPOINT;
    Endpoint bound = toEndpoint(m_host->address);
    // startup() binds to all interfaces, which reads back as address 0, so a concrete interface
    // address is put in its place. The port stays as bound.
    if (bound.ip == 0)
        bound.ip = localInterfaceAddress();
    return bound;
}

// Our address as a connected remote reported it: from WELCOME when we dialled, from HELLO when we
// accepted. An unassigned remote takes the first established connection.
Endpoint TransportImpl::getExternalAddress(const Endpoint& remote) const
{
    for (const Slot& slot : m_slots) {
        if (slot.state == State::Established && (remote.isUnassigned() || slot.remote == remote))
            return slot.seenAs;
    }
    return UNASSIGNED_ENDPOINT;
}

} // namespace platform::net
