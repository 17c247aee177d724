/*
 * Runs a table of slots beside ENet's peer array: a slot and its peer share one index, and the
 * slot's state decides whether the caller's packets go out to it. startup() makes the host and
 * sizes the tables; until then the other calls do nothing or report failure. The two service()
 * calls turn ENet's events into packets, either through the m_incoming queue or straight to a
 * callback, and then expire what took too long and flush. Bytes sent are added to the counters on
 * the way out and taken off again by ENet's free callback, which ties the tables' lifetime to the
 * host's.
 */
#include "platform/net/Transport.h"

#include "platform/net/NetSettings.h"
#include "platform/net/TransportWire.h"
#include "platform/os/Clock.h"

#include <enet/enet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <mutex>

namespace platform::net {

using namespace wire;

namespace {

// ENet's hook passes the host and event but not the transport, so the transport is handed over
// through this variable. Being per thread, it keeps transports serviced on different threads
// apart.
thread_local Transport* t_servicing = nullptr;

// Points ENet's datagram hook at the transport being serviced for the length of one call.
class ServiceScope {
public:
    explicit ServiceScope(Transport* transport) : m_previous(t_servicing) { t_servicing = transport; }
    // Restoring the previous value rather than null matters when a packet handler services a
    // second transport: the outer one is still in the middle of its own call.
    ~ServiceScope() { t_servicing = m_previous; }

private:
    Transport* m_previous;
};

// No datagram comes from port 0 of the unspecified address.
constexpr ENetAddress NOTHING_READ{ENET_HOST_ANY, 0};

int ENET_CALLBACK interceptOfflineDatagram(ENetHost*, ENetEvent*)
{
    // A result of 1 tells ENet that the datagram has been dealt with; 0 lets ENet parse it as its
    // own.
    return t_servicing != nullptr && t_servicing->interceptDatagram() ? 1 : 0;
}

void initializeEnet()
{
    // ENet's initialisation belongs to the process, not to one transport. The first transport made
    // does it for the rest, and the teardown waits for process exit because transports may end in
    // any order.
    static std::once_flag once;
    std::call_once(once, [] {
        if (enet_initialize() == 0)
            std::atexit(enet_deinitialize);
    });
}

// The first running IPv4 interface that is not loopback, else loopback.
std::uint32_t localInterfaceAddress()
{
    std::uint32_t found = 0x7F000001u;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return found;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // An interface without an address has a null ifa_addr, so that test must come before the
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

Transport::Transport(std::uint32_t time) : m_time(time) { initializeEnet(); }

Transport::~Transport()
{
    // With a bound of 0 the notices are still flushed, but the wait loop in shutdown() ends on its
    // first pass.
    if (isActive())
        shutdown(0);
}

bool Transport::startup(std::uint32_t maxConnections, std::uint16_t port, const std::string& bindAddress)
{
    if (isActive())
        return false;
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = port;
    if (!bindAddress.empty()) {
        Endpoint bound;
        if (!resolveEndpoint(bindAddress, port, bound))
            return false;
        address = toEnetAddress(bound);
    }
    // The sum is made in size_t so that, where that is 64 bits wide, a huge maxConnections cannot
    // wrap to a small number before MAX_SLOTS caps it.
    const std::size_t slots = std::min<std::size_t>(std::size_t{maxConnections} + SPARE_SLOTS, MAX_SLOTS);
    m_host = enet_host_create(&address, slots, CHANNELS, 0, 0);
    if (m_host == nullptr)
        return false;
    m_host->intercept = &interceptOfflineDatagram;
    m_host->maximumPacketSize = MAX_PACKET_SIZE;
    if (m_waitingBound.getMaxWaitingBytes() > 0)
        m_host->maximumWaitingData = m_waitingBound.getMaxWaitingBytes();
    enet_socket_set_option(m_host->socket, ENET_SOCKOPT_BROADCAST, 1);
    enet_socket_set_option(m_host->socket, ENET_SOCKOPT_RCVBUF, RECEIVE_BUFFER_BYTES);
    m_slots.clear();
    m_slots.resize(slots);
    // One counter more than there are slots: with 10 slots, counters 0 to 9 get their numbers
    // below and the eleventh keeps -1, the mark for broadcasts.
    m_queueCounters.assign(slots + 1, QueueCounter{this, -1});
    for (std::size_t i = 0; i < slots; ++i)
        m_queueCounters[i].slot = static_cast<int>(i);
    m_maxConnections = maxConnections;
    return true;
}

void Transport::shutdown(std::uint32_t blockMs)
{
    if (!isActive())
        return;
    wakeRestingPeers(Wake::All);
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        // A peer still connecting has no connection to send a notice on, so it is reset at once.
        // The others are told after their queued packets, and a slot already closing is left to
        // finish.
        const State state = m_slots[i].state;
        if (state == State::Connecting)
            enet_peer_reset(peerAt(static_cast<int>(i)));
        else if (state != State::Free && state != State::Closing)
            enet_peer_disconnect_later(peerAt(static_cast<int>(i)), GRACEFUL_CLOSE);
    }
    // Let queued reliable data and the disconnect notices leave, within the caller's bound. The call
    // blocks, so the bound is real time and not the owner's.
    const std::uint32_t start = platform::os::clockMilliseconds();
    {
        ServiceScope scope(this);
        enet_host_flush(m_host);
        for (;;) {
            const bool busy = std::any_of(m_host->peers, m_host->peers + m_host->peerCount,
                [](const ENetPeer& peer) { return peer.state != ENET_PEER_STATE_DISCONNECTED; });
            // Unsigned subtraction gives the elapsed time even across the clock's wrap: from
            // 0xFFFFFFF0 to 0x10 is 32 ms, so a bound of 20 would end the wait.
            if (!busy || platform::os::clockMilliseconds() - start >= blockMs)
                break;
            ENetEvent event;
            // The host has to be serviced here, not just flushed: queued reliable data leaves
            // ENet's lists only when acknowledgements are read. Packets that arrive meanwhile are
            // destroyed, as nobody will receive them.
            if (enet_host_service(m_host, &event, 5) > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
        }
        // A remote that has not acknowledged everything within the bound still gets the notice, rather
        // than waiting for a timeout; what it has not taken yet is dropped with the connection.
        for (ENetPeer* peer = m_host->peers; peer != m_host->peers + m_host->peerCount; ++peer) {
            if (peer->state == ENET_PEER_STATE_CONNECTED || peer->state == ENET_PEER_STATE_DISCONNECT_LATER)
                enet_peer_disconnect(peer, GRACEFUL_CLOSE);
        }
        enet_host_flush(m_host);
    }
    shutdownSilently();
}

void Transport::shutdownSilently()
{
    // Destroying the host frees the packets still queued, and each counted one calls
    // releaseCounted(), which reads m_queueCounters and m_slots. Both must therefore stay filled
    // until this call is done.
    if (m_host != nullptr)
        enet_host_destroy(m_host);
    m_host = nullptr;
    m_slots.clear();
    m_queueCounters.clear();
    m_lastFound = -1;
    m_natAttempts.clear();
    m_pendingPongs.clear();
    m_incoming.clear();
    m_incomingHead = 0;
}

int Transport::slotIndex(const ENetPeer* peer) const { return static_cast<int>(peer - m_host->peers); }

ENetPeer* Transport::peerAt(int index) const { return &m_host->peers[index]; }

int Transport::findSlot(const Endpoint& remote, SlotSearch search) const
{
    const bool establishedOnly = search == SlotSearch::Established;
    // At most one established connection per remote, so the last one found answers most searches.
    if (establishedOnly && m_lastFound >= 0 && static_cast<std::size_t>(m_lastFound) < m_slots.size()) {
        // The remembered index is only a hint. State and remote are checked again, so a slot that
        // was closed or reused since then falls through to the scan.
        const Slot& last = m_slots[static_cast<std::size_t>(m_lastFound)];
        if (last.state == State::Established && last.remote == remote)
            return m_lastFound;
    }
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        const Slot& slot = m_slots[i];
        if (slot.remote != remote)
            continue;
        if (slot.state == State::Established) {
            m_lastFound = static_cast<int>(i);
            return m_lastFound;
        }
        // AwaitingHello and Closing slots match neither kind of search, so connect() can dial a
        // remote whose old connection is still closing.
        if (!establishedOnly && (slot.state == State::Connecting || slot.state == State::AwaitingWelcome))
            return static_cast<int>(i);
    }
    return -1;
}

void Transport::setPeerTimeouts(ENetPeer* peer, std::uint32_t timeout)
{
    // With minimum and maximum equal, elapsed time alone decides. The 0 selects ENet's default
    // attempt limit, which then can neither shorten nor lengthen the wait.
    enet_peer_timeout(peer, 0, timeout, timeout);
    // A quarter of the timeout leaves room for several pings before a quiet connection is given
    // up: 1000 ms gives 250, 100 ms gives 25, which is raised to 50, and long timeouts stop at
    // ENet's default interval.
    enet_peer_ping_interval(peer, std::clamp<std::uint32_t>(timeout / 4, 50, ENET_PEER_PING_INTERVAL));
}

std::uint32_t Transport::establishedIncoming() const
{
    return static_cast<std::uint32_t>(std::count_if(m_slots.begin(), m_slots.end(),
        [](const Slot& slot) { return slot.state == State::Established && !slot.outgoing; }));
}

std::uint32_t Transport::numberOfConnections() const
{
    return static_cast<std::uint32_t>(std::count_if(m_slots.begin(), m_slots.end(),
        [](const Slot& slot) { return slot.state == State::Established; }));
}

bool Transport::connect(const std::string& host, std::uint16_t port, const std::string& password, std::uint32_t attemptMs)
{
    Endpoint target;
    if (!isActive() || !resolveEndpoint(host, port, target) || password.size() > MAX_PASSWORD_LENGTH)
        return false;
    if (findSlot(target, SlotSearch::EstablishedOrPending) >= 0)
        return true; // already connected or on the way
    // Attempts under way take their place in the limit from the start, so several calls in a row
    // cannot overshoot it. With a limit of 2, one established connection and one still connecting
    // refuse a third.
    const auto busy = std::count_if(m_slots.begin(), m_slots.end(), [](const Slot& slot) {
        return slot.state == State::Connecting || slot.state == State::AwaitingWelcome || slot.state == State::Established;
    });
    if (static_cast<std::uint32_t>(busy) >= m_maxConnections)
        return false;
    const ENetAddress address = toEnetAddress(target);
    ENetPeer* peer = enet_host_connect(m_host, &address, CHANNELS, PROTOCOL_MAGIC);
    if (peer == nullptr) {
        // Every free peer is resting: a late close is less likely than a refused connection is sure.
        wakeRestingPeers(Wake::All);
        peer = enet_host_connect(m_host, &address, CHANNELS, PROTOCOL_MAGIC);
    }
    if (peer == nullptr)
        return false;
    const std::uint32_t timeout = attemptMs > 0 ? attemptMs : getConnectionTimeout();
    setPeerTimeouts(peer, timeout);
    Slot& slot = m_slots[static_cast<std::size_t>(slotIndex(peer))];
    // Assigning a fresh Slot clears whatever an earlier connection left at this index, such as a
    // hold, early packets or the resting mark.
    slot = Slot{};
    slot.state = State::Connecting;
    slot.outgoing = true;
    slot.remote = target;
    slot.password = password;
    slot.since = m_time;
    slot.attemptStarted = slot.since;
    slot.attemptMs = timeout;
    return true;
}

bool Transport::natConnect(const std::string& host, std::uint16_t port, const std::string& password, const Endpoint& facilitator,
    std::uint32_t attemptMs)
{
    Endpoint target;
    const int index = isActive() ? findSlot(facilitator, SlotSearch::Established) : -1;
    if (index < 0 || !resolveEndpoint(host, port, target) || password.size() > MAX_PASSWORD_LENGTH)
        return false;
    // A repeated request replaces the earlier one, so a target has one attempt, with the latest
    // password. New attempts go to the back, so when the list is full the oldest is dropped from
    // the front.
    std::erase_if(m_natAttempts, [&](const NatAttempt& attempt) { return attempt.target == target; });
    if (m_natAttempts.size() >= MAX_NAT_ATTEMPTS)
        m_natAttempts.erase(m_natAttempts.begin());
    m_natAttempts.push_back(NatAttempt{target, facilitator, password, attemptMs});
    // The request holds only its type and the target; the password and the time allowed stay in
    // the stored attempt.
    std::vector<std::uint8_t> request{PUNCH_REQUEST};
    appendEndpoint(request, target);
    sendControl(index, request);
    return true;
}

void Transport::closeConnection(const Endpoint& remote, CloseMode mode)
{
    if (!isActive())
        return;
    // The table is walked here because findSlot() stops at one match and passes over AwaitingHello
    // slots, which must be closed too.
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        const State state = m_slots[i].state;
        if (m_slots[i].remote == remote && state != State::Free && state != State::Closing)
            close(static_cast<int>(i), mode);
    }
}

void Transport::holdBack(const Endpoint& remote, std::uint32_t ms)
{
    const int index = isActive() ? findSlot(remote, SlotSearch::Established) : -1;
    if (index < 0)
        return;
    Slot& slot = m_slots[static_cast<std::size_t>(index)];
    // A new call replaces a hold that is still running, even with a shorter one. Keeping the start
    // and the length, not an end time, allows for a wrapping clock.
    slot.heldSince = m_time;
    slot.heldMs = ms;
}

bool Transport::withinConnectionBounds(const std::uint8_t* data, std::size_t length)
{
    // ENet's header starts with a big-endian word whose low 12 bits are the peer's index and whose
    // high bits are flags and session: bytes 0x80 0x03 give peer 3. At least two bytes are read
    // unchecked, so the caller must have made sure of the length.
    const auto peerId = static_cast<std::uint16_t>(((data[0] << 8) | data[1]) & ENET_PROTOCOL_MAXIMUM_PEER_ID);
    // An index beyond the peers belongs to no connection and has no account to charge. A connect
    // request is such a case, as it carries the maximum ID until a peer is assigned.
    if (!m_waitingBound.isActive() || peerId >= m_host->peerCount)
        return true;
    return m_waitingBound.admit(m_host->peers[peerId], m_slots[peerId].bound, data, length, m_time);
}

bool Transport::send(const std::uint8_t* data, std::size_t length, Reliability reliability, std::uint8_t channel,
    const Endpoint& remote, Recipients recipients)
{
    OutgoingPacket packet = makePacket(length, reliability);
    if (!packet)
        return false;
    // An empty send may come with a null pointer, which memcpy's contract does not allow even for
    // zero bytes.
    if (length > 0)
        std::memcpy(packet.data(), data, length);
    return send(std::move(packet), channel, remote, recipients);
}

OutgoingPacket Transport::makePacket(std::size_t length, Reliability reliability) const
{
    if (!isActive() || length > MAX_PACKET_SIZE)
        return OutgoingPacket();
    // The three reliable kinds share ENet's one reliable mode, which is also ordered. Flags of 0
    // select ENet's sequenced unreliable delivery, where late packets are dropped.
    enet_uint32 flags = ENET_PACKET_FLAG_RELIABLE;
    if (reliability == Reliability::Unreliable)
        flags = ENET_PACKET_FLAG_UNSEQUENCED;
    else if (reliability == Reliability::UnreliableSequenced)
        flags = 0;
    // Given no source, ENet allocates the buffer without filling it, so whoever gets the packet
    // must write all of its bytes before sending.
    ENetPacket* packet = enet_packet_create(nullptr, length, flags);
    if (packet == nullptr)
        return OutgoingPacket();
    return OutgoingPacket(packet, packet->data, packet->dataLength);
}

bool Transport::send(OutgoingPacket packet, std::uint8_t channel, const Endpoint& remote, Recipients recipients)
{
    if (!packet || !isActive() || channel >= Transport::USER_CHANNELS)
        return false;
    if (recipients == Recipients::Remote) {
        const int index = findSlot(remote, SlotSearch::Established);
        if (index < 0)
            return false;
        ENetPacket* sent = packet.release();
        // Counting comes before sending so that the books balance on failure: destroying the
        // packet runs releaseCounted(), which takes off exactly what was added here.
        countQueued(sent, index);
        if (enet_peer_send(peerAt(index), channel, sent) < 0) {
            enet_packet_destroy(sent);
            return false;
        }
        return true;
    }

    ENetPacket* sent = packet.release();
    // The established peers share this one packet, so its bytes count once in the total and in no
    // slot's own figure.
    countQueued(sent, -1);
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        if (m_slots[i].state == State::Established)
            enet_peer_send(peerAt(static_cast<int>(i)), channel, sent);
    }
    // ENet holds one reference for each peer that queued the packet. With none, no later release
    // would free it, so it is destroyed here.
    if (sent->referenceCount == 0)
        enet_packet_destroy(sent);
    return true;
}

void Transport::countQueued(ENetPacket* packet, int slot)
{
    QueueCounter& counter = slot >= 0 ? m_queueCounters[static_cast<std::size_t>(slot)] : m_queueCounters.back();
    packet->userData = &counter;
    packet->freeCallback = &Transport::releaseCounted;
    m_queuedBytes += packet->dataLength;
    if (slot >= 0)
        m_slots[static_cast<std::size_t>(slot)].queuedBytes += packet->dataLength;
}

void Transport::releaseCounted(ENetPacket* packet)
{
    const auto* counter = static_cast<const QueueCounter*>(packet->userData);
    counter->owner->onPacketReleased(counter->slot, packet->dataLength);
}

void Transport::onPacketReleased(int slot, std::size_t length)
{
    // The min keeps the unsigned counter from wrapping: releasing 160 bytes with 100 counted
    // leaves 0 rather than a huge number.
    m_queuedBytes -= std::min(m_queuedBytes, length);
    // ENet releases a peer's packets when it resets the peer, before the slot can be reused.
    if (slot >= 0 && static_cast<std::size_t>(slot) < m_slots.size()) {
        std::size_t& queued = m_slots[static_cast<std::size_t>(slot)].queuedBytes;
        queued -= std::min(queued, length);
    }
}

std::size_t Transport::getQueuedBytes(const Endpoint& remote) const
{
    const int index = isActive() ? findSlot(remote, SlotSearch::Established) : -1;
    return index < 0 ? 0 : m_slots[static_cast<std::size_t>(index)].queuedBytes;
}

void Transport::service()
{
    if (!isActive())
        return;
    allowForStall();
    ServiceScope scope(this);
    ENetEvent event;
    // Events and datagrams are limited separately, since junk uses up datagrams without producing
    // an event. Together the limits keep a busy socket from holding the caller in this loop.
    std::uint32_t datagramBudget = MAX_DATAGRAMS_PER_SERVICE;
    for (int i = 0; i < MAX_EVENTS_PER_SERVICE && isActive(); ++i) {
        if (serviceEnet(event, datagramBudget) <= 0)
            break;
        handleEvent(event);
    }
    if (!isActive())
        return;
    // Expiry comes after the events, so an answer that was already waiting is handled before its
    // deadline is judged. The flush comes last to send what the handlers queued.
    expireHandshakes();
    expireSilentConnections();
    enet_host_flush(m_host);
}

bool Transport::service(PacketCallback onPacket)
{
    // Leftovers from an earlier call go first; otherwise newer data handed over directly below
    // would overtake them.
    if (!deliverQueued(onPacket))
        return false;
    if (!isActive())
        return true;
    allowForStall();
    {
        // The scope's destructor touches only the thread-local variable, so the early returns
        // below work even after onPacket has destroyed this transport.
        ServiceScope scope(this);
        ENetEvent event;
        std::uint32_t datagramBudget = MAX_DATAGRAMS_PER_SERVICE;
        for (int i = 0; i < MAX_EVENTS_PER_SERVICE && isActive(); ++i) {
            if (serviceEnet(event, datagramBudget) <= 0)
                break;
            if (const int slot = directDataSlot(event); slot >= 0) {
                // The common case needs no trip through the queue.
                if (!onPacket(Packet{m_slots[static_cast<std::size_t>(slot)].remote, PacketBytes::adopt(event.packet), false}))
                    return false;
                continue;
            }
            handleEvent(event);
            // Emptying the queue after each event keeps arrival order and lets the next data
            // packet take the direct way again.
            if (!deliverQueued(onPacket))
                return false;
        }
        if (!isActive())
            return true;
        expireHandshakes();
        expireSilentConnections();
        enet_host_flush(m_host);
    }
    return deliverQueued(onPacket);
}

void Transport::allowForStall()
{
    const std::uint32_t away = m_lastService ? m_time - *m_lastService : 0;
    m_lastService = m_time;
    // Shorter gaps are the ordinary pace of a program that services once a step or a frame: its
    // remotes' answers come in well within a timeout.
    const std::uint32_t stall = std::clamp<std::uint32_t>(getConnectionTimeout() / 4, 50, ENET_PEER_PING_INTERVAL);
    // With a timeout of 1000 ms the threshold is 250: a gap of 16 ms returns here, while one of
    // 3000 ms moves the established connections' timers on by 3000. On the first service the gap
    // is 0.
    if (away < stall)
        return;
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        if (m_slots[i].state == State::Established)
            discountStall(peerAt(static_cast<int>(i)), away);
    }
}

// What a connection sent and is still waiting to have acknowledged counts as sent when the stall
// ended: ENet judges a connection's silence from its oldest unanswered send.
void Transport::discountStall(ENetPeer* peer, std::uint32_t away)
{
    // The cast works because ENet's outgoing command begins with its list node. A command sent at
    // 1000 before a stall of 3000 now counts as sent at 4000.
    for (ENetListIterator command = enet_list_begin(&peer->sentReliableCommands);
         command != enet_list_end(&peer->sentReliableCommands); command = enet_list_next(command))
        reinterpret_cast<ENetOutgoingCommand*>(command)->sentTime += away;
    // Zero means that nothing is outstanding, so adding to it would start a timeout that does not
    // exist.
    if (peer->earliestTimeout != 0)
        peer->earliestTimeout += away;
    if (peer->nextTimeout != 0)
        peer->nextTimeout += away;
}

int Transport::serviceEnet(ENetEvent& event, std::uint32_t& datagramBudget)
{
    for (;;) {
        const enet_uint32 before = m_host->totalReceivedPackets;
        // ENet writes the sender of every datagram it reads, an empty one included, and leaves the
        // address alone when nothing waits: a read that found the socket empty shows as no datagram
        // read and the mark still in place, and needs no second look at the socket.
        m_host->receivedAddress = NOTHING_READ;
        const int result = enet_host_service(m_host, &event, 0);
        const bool sawDatagram = m_host->receivedAddress.host != NOTHING_READ.host
            || m_host->receivedAddress.port != NOTHING_READ.port;
        // An empty datagram ends ENet's read uncounted.
        const enet_uint32 read = m_host->totalReceivedPackets - before + 1;
        // The extra one means each pass costs at least one datagram, so the loop ends even if ENet
        // counts nothing. Seven counted datagrams cost eight.
        datagramBudget -= std::min(datagramBudget, read);
        // dropShortDatagrams() must stay last in this test: it takes datagrams off the socket and
        // spends budget, so it may run only when there is no event to return and budget is left.
        if (result != 0 || !sawDatagram || datagramBudget == 0 || !dropShortDatagrams(datagramBudget))
            return result;
    }
}

int Transport::directDataSlot(const ENetEvent& event) const
{
    // The type is tested first because the other event fields mean something only for a received
    // packet. Control messages need their handler, and a queue with entries left must be emptied
    // before newer data is handed out.
    if (event.type != ENET_EVENT_TYPE_RECEIVE || event.channelID == CONTROL_CHANNEL || m_incomingHead != m_incoming.size())
        return -1;
    const int index = slotIndex(event.peer);
    return m_slots[static_cast<std::size_t>(index)].state == State::Established ? index : -1;
}

bool Transport::deliverQueued(PacketCallback onPacket)
{
    // A packet has left the queue before onPacket sees it, so a handler may cause more to be
    // queued; the same loop then delivers those as well.
    while (std::optional<Packet> packet = receive()) {
        if (!onPacket(std::move(*packet)))
            return false;
    }
    return true;
}

void Transport::flush()
{
    if (isActive())
        enet_host_flush(m_host);
}

void Transport::waitForTraffic(std::uint32_t timeoutMs) const
{
    if (!isActive())
        return;
    enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE | ENET_SOCKET_WAIT_INTERRUPT;
    // The result and the condition are not looked at, so a return does not tell whether a
    // datagram, a signal or the timeout ended the wait.
    enet_socket_wait(m_host->socket, &condition, timeoutMs);
}

std::optional<Packet> Transport::receive()
{
    if (m_incomingHead == m_incoming.size()) {
        m_incoming.clear();
        m_incomingHead = 0;
        return std::nullopt;
    }
    Packet packet = std::move(m_incoming[m_incomingHead++]);
    // A caller that stops part way each time still lets the handed-out entries go.
    if (m_incomingHead >= COMPACT_INCOMING_AT && m_incomingHead * 2 >= m_incoming.size()) {
        // Waiting until at least half the entries are handed out means no more are moved than
        // removed: with 1000 queued and 500 handed out, 500 move down. The cost per packet thus
        // stays level however long the queue grows.
        m_incoming.erase(m_incoming.begin(), m_incoming.begin() + static_cast<std::ptrdiff_t>(m_incomingHead));
        m_incomingHead = 0;
    }
    return packet;
}
bool Transport::isConnected(const Endpoint& remote) const
{
    return isActive() && findSlot(remote, SlotSearch::Established) >= 0;
}

// Connection indexes count the slots in use only, so a peer resting after a closed connection does not
// move the connections after it.
int Transport::getConnectionIndex(const Endpoint& remote) const
{
    const int slot = isActive() ? findSlot(remote, SlotSearch::Established) : -1;
    if (slot < 0)
        return -1;
    // With slots Established, Free, Established, the connection in slot 2 gets index 1.
    // getAddressFromIndex() must skip free slots in the same way for the two to agree.
    return static_cast<int>(std::count_if(m_slots.begin(), m_slots.begin() + slot,
        [](const Slot& other) { return other.state != State::Free; }));
}

Endpoint Transport::getAddressFromIndex(int index) const
{
    int inUse = 0;
    for (const Slot& slot : m_slots) {
        if (slot.state == State::Free)
            continue;
        // A slot still connecting or closing uses up an index but yields the unassigned endpoint,
        // so callers walking the indexes must expect gaps. A negative index matches nothing.
        if (inUse++ == index)
            return slot.state == State::Established ? slot.remote : UNASSIGNED_ENDPOINT;
    }
    return UNASSIGNED_ENDPOINT;
}

int Transport::getAveragePing(const Endpoint& remote) const
{
    // The slot, not the connection's index among those in use: a free slot before it would give
    // another peer's figure.
    const int slot = isActive() ? findSlot(remote, SlotSearch::Established) : -1;
    return slot < 0 ? -1 : static_cast<int>(peerAt(slot)->roundTripTime);
}

Endpoint Transport::getInternalAddress() const
{
    if (!isActive())
        return UNASSIGNED_ENDPOINT;
    Endpoint bound = toEndpoint(m_host->address);
    // An address of 0 means the socket is bound to every local address and names none of them, so
    // one interface's address stands in; the port is kept.
    if (bound.ip == 0)
        bound.ip = localInterfaceAddress();
    return bound;
}

Endpoint Transport::getExternalAddress(const Endpoint& remote) const
{
    // No isActive() test is needed, as shutting down empties the slots and an empty table leads to
    // the unassigned answer.
    for (const Slot& slot : m_slots) {
        if (slot.state == State::Established && (remote.isUnassigned() || slot.remote == remote))
            return slot.seenAs;
    }
    return UNASSIGNED_ENDPOINT;
}

} // namespace platform::net
