/*
 * Turns ENet's connect, disconnect and receive events into the packets and events queued in
 * m_incoming. Peer i and m_slots[i] describe the same connection, so the handlers pass one index
 * around and the slot's state decides which messages count. A dialling side sends HELLO once ENet
 * connects and waits for WELCOME or REFUSE; the accepting side waits for HELLO and answers it.
 * Timed sweeps end handshakes and connections that stay silent. An event about a slot must be
 * queued before a silent close, because releasing the slot wipes its remote endpoint.
 */
#include "platform/net/Transport.h"

#include "platform/net/NetSettings.h"
#include "platform/net/TransportWire.h"

#include <enet/enet.h>
#include <enet/time.h>

#include <algorithm>
#include <optional>

namespace platform::net {

using namespace wire;

void Transport::handleEvent(const ENetEvent& event)
{
    const int index = slotIndex(event.peer);
    switch (event.type) {
    case ENET_EVENT_TYPE_CONNECT:
        handleConnect(index, event.data);
        break;
    case ENET_EVENT_TYPE_DISCONNECT:
        handleDisconnect(index, event.data);
        break;
    case ENET_EVENT_TYPE_RECEIVE:
        handleReceive(index, event.channelID, event.packet);
        break;
    case ENET_EVENT_TYPE_NONE:
        break;
    }
}

// User data is delivered when the slot is Established and held back while it awaits WELCOME; in
// other states it is not queued. ENet keeps order within a channel, not between channels, so user
// data can overtake a WELCOME still on its way.
void Transport::handleReceive(int index, std::uint8_t channel, ENetPacket* packet)
{
    // Ours from here on: the caller's data is handed up in ENet's own buffer, without a copy.
    PacketBytes bytes = PacketBytes::adopt(packet);
    Slot& slot = m_slots[static_cast<std::size_t>(index)];
    // handleControl reads the first byte unchecked, so an empty packet must not reach it.
    if (channel == CONTROL_CHANNEL && !bytes.empty()) {
        handleControl(index, bytes.data(), bytes.size());
    } else if (slot.state == State::Established) {
        m_incoming.push_back(Packet{slot.remote, std::move(bytes), false});
    } else if (slot.state == State::AwaitingWelcome) {
        // A reliable stream must not lose a packet: a remote that floods us before welcoming us is dropped.
        const std::size_t length = bytes.size();
        // The count bounds many tiny packets, the byte sum a few large ones.
        if (slot.early.size() < MAX_EARLY_PACKETS && slot.earlyBytes + length <= MAX_EARLY_BYTES) {
            slot.earlyBytes += length;
            slot.early.push_back(Packet{slot.remote, std::move(bytes), false});
        } else {
            queueEventWithEndpoint(slot.remote, PacketType::CONNECTION_ATTEMPT_FAILED, slot.remote);
            close(index, CloseMode::Silent);
        }
    }
}

// Either our own dial went through, when the slot is Connecting, or a stranger reached us. A
// stranger is not reported yet: that waits for an accepted HELLO.
void Transport::handleConnect(int index, std::uint32_t data)
{
    Slot& slot = m_slots[static_cast<std::size_t>(index)];
    ENetPeer* peer = peerAt(index);
    if (slot.state == State::Connecting) {
        sendControl(index, helloMessage(slot.password, slot.remote));
        slot.state = State::AwaitingWelcome;
        // The wait for WELCOME is measured from here, while attemptStarted is left alone and still
        // bounds the whole attempt.
        slot.since = m_time;
        return;
    }
    if (data != PROTOCOL_MAGIC) {
        // A reset raises no disconnect event, so the slot is cleared here.
        enet_peer_reset(peer);
        slot = Slot{};
        return;
    }
    slot = Slot{};
    slot.state = State::AwaitingHello;
    slot.remote = toEndpoint(peer->address);
    slot.since = m_time;
    setPeerTimeouts(peer, getConnectionTimeout());
}

// A slot in AwaitingHello or Closing ends without an event: the first was never reported as
// connected, the second was closed by us.
void Transport::handleDisconnect(int index, std::uint32_t data)
{
    Slot& slot = m_slots[static_cast<std::size_t>(index)];
    switch (slot.state) {
    case State::Connecting:
    case State::AwaitingWelcome:
        queueEventWithEndpoint(slot.remote, PacketType::CONNECTION_ATTEMPT_FAILED, slot.remote);
        break;
    case State::Established:
        queueEvent(slot.remote, data == GRACEFUL_CLOSE ? PacketType::DISCONNECTION_NOTIFICATION : PacketType::CONNECTION_LOST);
        break;
    default:
        break;
    }
    release(index);
}

// A message counts only in the state that expects it, so a late or repeated one is ignored: a
// second WELCOME finds the slot Established and changes nothing.
void Transport::handleControl(int index, const std::uint8_t* data, std::size_t length)
{
    Slot& slot = m_slots[static_cast<std::size_t>(index)];
    const bool hasEndpoint = length >= 1 + Endpoint::WIRE_SIZE;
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
            // The attempt's own bound ends here: an established connection is lost after the connection timeout.
            setPeerTimeouts(peerAt(index), getConnectionTimeout());
            // Queued ahead of the early packets, so the reader learns of the connection before it
            // sees data from it.
            queueEvent(slot.remote, PacketType::CONNECTION_ACCEPTED);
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
            close(index, CloseMode::Notify);
        }
        break;
    case PUNCH_REQUEST:
        if (slot.state == State::Established && m_facilitator && hasEndpoint)
            handlePunchRequest(index, endpoint);
        break;
    case PUNCH_NOT_CONNECTED:
        if (slot.state == State::Established && hasEndpoint) {
            // Matching the facilitator as well keeps one remote from cancelling an attempt that
            // goes through another.
            const auto erased = std::erase_if(m_natAttempts, [&](const NatAttempt& attempt) {
                return attempt.target == endpoint && attempt.facilitator == slot.remote;
            });
            if (erased > 0)
                queueEventWithEndpoint(slot.remote, PacketType::NAT_TARGET_NOT_CONNECTED, endpoint);
        }
        break;
    case PUNCH_INTRODUCE:
        // Only a facilitator we dialled ourselves may make us send datagrams to a third party.
        if (slot.state == State::Established && slot.outgoing && hasEndpoint) {
            for (int i = 0; i < PUNCH_DATAGRAMS; ++i)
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

// The checks run in a fixed order: malformed, duplicate, full, password. A full transport
// therefore answers that it is full, whatever password was offered.
void Transport::handleHello(int index, const std::uint8_t* data, std::size_t length)
{
    Slot& slot = m_slots[static_cast<std::size_t>(index)];
    // The first test guards the read of the length field. The total must then match exactly: a
    // password of 5 bytes and an endpoint of 6 make 3 + 5 + 6 = 14, so 13 or 15 bytes are
    // rejected.
    if (length < 3 || length != 3 + std::size_t{readU16(data + 1)} + Endpoint::WIRE_SIZE) {
        close(index, CloseMode::Silent);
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
    if (establishedIncoming() >= m_maxIncoming || numberOfConnections() >= m_maxConnections) {
        refuse(index, REFUSE_FULL);
        return;
    }
    // A transport without a password takes everybody, whatever they offer.
    if (!m_password.empty() && offered != m_password) {
        refuse(index, REFUSE_PASSWORD);
        return;
    }
    slot.seenAs = dialled;
    slot.state = State::Established;
    std::vector<std::uint8_t> welcome{WELCOME};
    appendEndpoint(welcome, slot.remote);
    sendControl(index, welcome);
    queueEvent(slot.remote, PacketType::NEW_INCOMING_CONNECTION);
}

// CloseMode::Notify lets the queued REFUSE leave before the disconnect; a silent close would
// discard it with the peer.
void Transport::refuse(int index, std::uint8_t reason)
{
    sendControl(index, {REFUSE, reason});
    close(index, CloseMode::Notify);
}

// The facilitator's part: the target is told to open its way toward the requester, and the
// requester is told to dial. Asking for oneself is answered like asking for an unknown target.
void Transport::handlePunchRequest(int index, const Endpoint& target)
{
    const int targetIndex = findSlot(target, SlotSearch::Established);
    if (targetIndex < 0 || targetIndex == index) {
        std::vector<std::uint8_t> reply{PUNCH_NOT_CONNECTED};
        appendEndpoint(reply, target);
        sendControl(index, reply);
        return;
    }
    std::vector<std::uint8_t> introduce{PUNCH_INTRODUCE};
    appendEndpoint(introduce, m_slots[static_cast<std::size_t>(index)].remote);
    sendControl(targetIndex, introduce);
    std::vector<std::uint8_t> go{PUNCH_GO};
    appendEndpoint(go, target);
    sendControl(index, go);
}

void Transport::handlePunchGo(const Endpoint& target)
{
    const auto found = std::find_if(m_natAttempts.begin(), m_natAttempts.end(),
        [&](const NatAttempt& attempt) { return attempt.target == target; });
    if (found == m_natAttempts.end())
        return;
    // Copied because the erase destroys the element, while the dial and the failure event still
    // need its fields.
    const NatAttempt attempt = *found;
    m_natAttempts.erase(found);
    if (!connect(attempt.target.hostText(), attempt.target.port, attempt.password, attempt.attemptMs))
        queueEventWithEndpoint(attempt.target, PacketType::CONNECTION_ATTEMPT_FAILED, attempt.target);
}

// Two limits apply to a wait for WELCOME: attemptMs counted from attemptStarted, and the
// connection timeout counted from since. With attemptMs 3000 and a start at 7000, the first sweep
// at 10000 or later gives up. A Connecting slot is not handled here, as ENet reports its failure
// as a disconnect.
void Transport::expireHandshakes()
{
    wakeRestingPeers(Wake::Rested);
    const std::uint32_t timeout = getConnectionTimeout();
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        Slot& slot = m_slots[i];
        if (slot.state == State::AwaitingWelcome && m_time - slot.attemptStarted >= slot.attemptMs) {
            queueEventWithEndpoint(slot.remote, PacketType::CONNECTION_ATTEMPT_FAILED, slot.remote);
            close(static_cast<int>(i), CloseMode::Silent);
            continue;
        }
        if (m_time - slot.since < timeout)
            continue;
        if (slot.state == State::AwaitingWelcome) {
            queueEventWithEndpoint(slot.remote, PacketType::CONNECTION_ATTEMPT_FAILED, slot.remote);
            close(static_cast<int>(i), CloseMode::Silent);
        } else if (slot.state == State::AwaitingHello) {
            close(static_cast<int>(i), CloseMode::Silent);
        }
    }
    expirePendingPongs(m_time);
}

namespace {

// Since when an established connection has left a send of ours unanswered and said nothing, or none
// while everything sent to it has been answered. ENet keeps the first send of a command it had to send
// again, and the others in the order they went.
std::optional<enet_uint32> silentSince(const ENetPeer& peer)
{
    // ENet sets earliestTimeout once a send has gone overdue and zeroes it on an acknowledgement.
    // The head of the sent list covers sends that are not overdue yet.
    enet_uint32 oldest = peer.earliestTimeout;
    if (!enet_list_empty(&peer.sentReliableCommands)) {
        const auto* first = static_cast<const ENetOutgoingCommand*>(enet_list_front(&peer.sentReliableCommands));
        if (oldest == 0 || ENET_TIME_LESS(first->sentTime, oldest))
            oldest = first->sentTime;
    } else if (oldest == 0) {
        return std::nullopt;
    }
    // The later time counts: with the oldest send at 1000 and the last receipt at 1400, the
    // silence began at 1400.
    return ENET_TIME_LESS(oldest, peer.lastReceiveTime) ? peer.lastReceiveTime : oldest;
}

} // namespace

// ENet judges a connection's silence only when one of its sends is due again, and the waits between
// those double: a remote gone quiet would be noticed well past the timeout. A connection silent for a
// whole timeout with a send unanswered is lost at the service that finds it.
void Transport::expireSilentConnections()
{
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        if (m_slots[i].state != State::Established)
            continue;
        const ENetPeer& peer = *peerAt(static_cast<int>(i));
        const std::optional<enet_uint32> since = silentSince(peer);
        // Measured on ENet's own clock, which stamped these times. With a maximum of 10000 and
        // silence since 1400, the connection is lost from 11400 on.
        if (!since || ENET_TIME_DIFFERENCE(m_host->serviceTime, *since) < peer.timeoutMaximum)
            continue;
        // The reset inside close raises no ENet event, so the loss is reported here.
        queueEvent(m_slots[i].remote, PacketType::CONNECTION_LOST);
        close(static_cast<int>(i), CloseMode::Silent);
    }
}

void Transport::sendControl(int index, const std::vector<std::uint8_t>& message)
{
    ENetPacket* packet = enet_packet_create(message.data(), message.size(), ENET_PACKET_FLAG_RELIABLE);
    // A failed send leaves the packet with us; after a successful one ENet owns it.
    if (packet != nullptr && enet_peer_send(peerAt(index), CONTROL_CHANNEL, packet) < 0)
        enet_packet_destroy(packet);
}
void Transport::queueEvent(const Endpoint& sender, std::vector<std::uint8_t> data)
{
    // The flag true marks an event of our own; handleReceive passes false for data from the
    // remote.
    m_incoming.push_back(Packet{sender, std::move(data), true});
}

void Transport::queueEvent(const Endpoint& sender, std::uint8_t type) { queueEvent(sender, std::vector<std::uint8_t>{type}); }

void Transport::queueEventWithEndpoint(const Endpoint& sender, std::uint8_t type, const Endpoint& endpoint)
{
    std::vector<std::uint8_t> data{type};
    appendEndpoint(data, endpoint);
    queueEvent(sender, std::move(data));
}
// Notify lets queued data leave first, the other announcing mode drops it; both keep the slot
// Closing until ENet reports the disconnect, which releases it. A Connecting slot is reset in
// every mode: ENet raises no event when an unfinished connect is disconnected, so the slot would
// stay Closing.
void Transport::close(int index, CloseMode mode)
{
    Slot& slot = m_slots[static_cast<std::size_t>(index)];
    if (mode != CloseMode::Silent && slot.state != State::Connecting) {
        if (mode == CloseMode::Notify)
            enet_peer_disconnect_later(peerAt(index), GRACEFUL_CLOSE);
        else
            enet_peer_disconnect(peerAt(index), GRACEFUL_CLOSE);
        slot.state = State::Closing;
        return;
    }
    enet_peer_reset(peerAt(index));
    release(index);
}

// Clears the slot and, for a peer we dialled, parks the ENet peer so that it is not reused until
// wakeRestingPeers frees it.
void Transport::release(int index)
{
    Slot& slot = m_slots[static_cast<std::size_t>(index)];
    const bool dialled = slot.outgoing;
    slot = Slot{};
    // Only a peer we dial on takes a late copy for a new session: one that accepts learns the session at once.
    if (!dialled)
        return;
    // ENet neither dials on, accepts on nor reads for a zombie peer that is not waiting to be dispatched,
    // which a reset peer is not; the state is ours to set back.
    peerAt(index)->state = ENET_PEER_STATE_ZOMBIE;
    slot.resting = true;
    slot.since = m_time;
}

// Wake::Rested frees the peers that have rested for PEER_REST_MS; another value frees all resting
// ones at once. Slots not marked resting are skipped, so a peer in use keeps its state.
void Transport::wakeRestingPeers(Wake which)
{
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        Slot& slot = m_slots[i];
        if (!slot.resting || (which == Wake::Rested && m_time - slot.since < PEER_REST_MS))
            continue;
        peerAt(static_cast<int>(i))->state = ENET_PEER_STATE_DISCONNECTED;
        slot.resting = false;
    }
}
} // namespace platform::net
