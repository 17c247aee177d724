/*
 * Sends and answers the datagrams that share ENet's socket without belonging to a connection, and
 * decides which of the others ENet gets to see. Arriving datagrams are sorted by their magic
 * prefix: pings are answered in pieces cut from the stored pong data, pongs are put together again
 * and queued as events, and the rest must carry a header that fits a connect or a live peer.
 * m_time is the shared clock behind ping stamps, the pong budget and the age of half-received
 * pongs.
 */
#include "platform/net/Transport.h"

#include "platform/net/NetSettings.h"
#include "platform/net/TransportWire.h"

#include <enet/enet.h>
#include <sys/socket.h>

#include <algorithm>

namespace platform::net {

using namespace wire;

void Transport::sendOffline(const Endpoint& to, const std::vector<std::uint8_t>& datagram)
{
    const ENetAddress address = toEnetAddress(to);
    ENetBuffer buffer;
    buffer.data = const_cast<std::uint8_t*>(datagram.data());
    buffer.dataLength = datagram.size();
    enet_socket_send(m_host->socket, &address, &buffer, 1);
}
bool Transport::ping(const std::string& host, std::uint16_t port, Answerers answerers)
{
    Endpoint target;
    const std::string& address = host == "255.255.255.255" ? getBroadcastTarget() : host;
    if (!isActive() || !resolveEndpoint(address, port, target))
        return false;
    std::vector<std::uint8_t> datagram = offlineHeader(OFFLINE_PING);
    datagram.push_back(answerers == Answerers::OnlyAccepting ? 1 : 0);
    // The stamp comes back unchanged in the pong, where it also tells the pieces of one answer
    // from those of another.
    appendU32(datagram, m_time);
    sendOffline(target, datagram);
    return true;
}

bool Transport::setOfflinePingResponse(const std::uint8_t* data, std::size_t length)
{
    // The receiving side drops any pong whose total is above the same limit. A refused call leaves
    // the earlier response in place.
    if (length > Transport::MAX_PONG_DATA)
        return false;
    m_pongData.assign(data, data + length);
    return true;
}

bool Transport::interceptDatagram()
{
    const std::uint8_t* data = m_host->receivedData;
    const std::size_t length = m_host->receivedDataLength;
    // Five bytes are the magic plus the type at data[4]; testing the length first keeps the
    // comparison inside the datagram.
    if (length < 5 || !std::equal(std::begin(OFFLINE_MAGIC), std::end(OFFLINE_MAGIC), data)) {
        return !isForEnet(data, length) || !withinConnectionBounds(data, length);
    }
    const Endpoint from = toEndpoint(m_host->receivedAddress);
    if (data[4] == OFFLINE_PING)
        handleOfflinePing(from, data + 5, length - 5);
    else if (data[4] == OFFLINE_PONG)
        handleOfflinePong(from, data + 5, length - 5);
    // An unknown type behind the magic is swallowed too, so ENet never sees it.
    return true;
}

bool Transport::dropShortDatagrams(std::uint32_t& datagramBudget)
{
    for (; datagramBudget > 0; --datagramBudget) {
        std::uint8_t head[MIN_DATAGRAM_SIZE];
        // Peeking leaves the datagram queued for ENet. At most MIN_DATAGRAM_SIZE bytes are copied,
        // which is enough to tell short from long.
        const ssize_t length = recv(m_host->socket, head, sizeof head, MSG_PEEK | MSG_DONTWAIT);
        if (length < 0)
            return false;
        if (static_cast<std::size_t>(length) >= MIN_DATAGRAM_SIZE)
            return true;
        recv(m_host->socket, head, 0, MSG_DONTWAIT); // a read without room takes the datagram off the queue
    }
    // With the budget used up the answer is false even if datagrams are still waiting.
    return false;
}

// The checks ENet makes of a datagram's header before it does anything with it, made here so that junk
// costs no more than a look at its first bytes: a connect to nobody in particular, or a datagram for one
// of our peers from that peer's address and session.
bool Transport::isForEnet(const std::uint8_t* data, std::size_t length) const
{
    if (length < MIN_DATAGRAM_SIZE)
        return false;
    const std::uint16_t header = static_cast<std::uint16_t>((data[0] << 8) | data[1]);
    // A sent time adds two bytes to the header, so the first command starts at data[4] instead of
    // data[2].
    const std::size_t headerSize = (header & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) != 0 ? 4 : 2;
    const auto peerId = static_cast<std::uint16_t>(header & ENET_PROTOCOL_MAXIMUM_PEER_ID);
    if (peerId == ENET_PROTOCOL_MAXIMUM_PEER_ID) {
        return length >= headerSize + sizeof(ENetProtocolConnect)
            && (data[headerSize] & ENET_PROTOCOL_COMMAND_MASK) == ENET_PROTOCOL_COMMAND_CONNECT;
    }
    // This bound must come before the id indexes both the peers and m_slots.
    if (peerId >= m_host->peerCount)
        return false;
    const ENetPeer& peer = m_host->peers[peerId];
    if (peer.state == ENET_PEER_STATE_DISCONNECTED || peer.state == ENET_PEER_STATE_ZOMBIE)
        return false;
    const ENetAddress& from = m_host->receivedAddress;
    // A peer still addressed to broadcast takes an answer from any address, as the real one is not
    // known yet.
    if ((from.host != peer.address.host || from.port != peer.address.port) && peer.address.host != ENET_HOST_BROADCAST)
        return false;
    const auto session = static_cast<enet_uint8>((header & ENET_PROTOCOL_HEADER_SESSION_MASK) >> ENET_PROTOCOL_HEADER_SESSION_SHIFT);
    // Until the remote has told us its peer id the session is not settled, so it is not compared.
    if (peer.outgoingPeerID < ENET_PROTOCOL_MAXIMUM_PEER_ID && session != peer.incomingSessionID)
        return false;
    const Slot& slot = m_slots[peerId];
    // A held slot lets nothing through until its time is up: held at 1000 for 500 ms, it drops at
    // 1499 and passes at 1500.
    return slot.heldMs == 0 || m_time - slot.heldSince >= slot.heldMs;
}

bool Transport::takePongBudget()
{
    const std::uint32_t second = m_time / 1000;
    if (second != m_pongSecond) {
        m_pongSecond = second;
        m_pongsThisSecond = 0;
    }
    if (m_pongsThisSecond >= MAX_PONGS_PER_SECOND)
        return false;
    ++m_pongsThisSecond;
    return true;
}

void Transport::handleOfflinePing(const Endpoint& from, const std::uint8_t* data, std::size_t length)
{
    // Pongs are far larger than pings: a flood of pings must not make us a flood of pongs.
    if (length < 5 || !takePongBudget())
        return;
    // The ping has already drawn on the budget, even if it gets no pong below; a ping beyond the
    // budget raises no event.
    queueEvent(from, PacketType::UNCONNECTED_PING);
    const bool onlyIfAccepting = (data[0] & 1) != 0;
    if (onlyIfAccepting && establishedIncoming() >= m_maxIncoming)
        return;
    const std::uint32_t pingTime = readU32(data + 1);
    // Pongs go out in pieces that fit the receiver's datagram buffer.
    const std::size_t total = m_pongData.size();
    std::size_t offset = 0;
    // The body runs at least once, so empty pong data still yields one empty piece. PONG_CHUNK + 1
    // bytes go out as two pieces, the second holding one byte.
    do {
        const std::size_t chunk = std::min(PONG_CHUNK, total - offset);
        std::vector<std::uint8_t> datagram = offlineHeader(OFFLINE_PONG);
        appendU32(datagram, pingTime);
        appendU16(datagram, static_cast<std::uint16_t>(total));
        appendU16(datagram, static_cast<std::uint16_t>(offset));
        const auto first = m_pongData.begin() + static_cast<std::ptrdiff_t>(offset);
        datagram.insert(datagram.end(), first, first + static_cast<std::ptrdiff_t>(chunk));
        sendOffline(from, datagram);
        offset += chunk;
    } while (offset < total);
}

void Transport::handleOfflinePong(const Endpoint& from, const std::uint8_t* data, std::size_t length)
{
    if (length < 8)
        return;
    const std::uint32_t pingTime = readU32(data);
    const std::size_t total = readU16(data + 4);
    const std::size_t offset = readU16(data + 6);
    const std::size_t chunk = length - 8;
    // Only pieces cut the way handleOfflinePing cuts them pass. Testing offset > total first keeps
    // total - offset from wrapping, and offset == total is left to the empty pong alone.
    if (total > Transport::MAX_PONG_DATA || offset % PONG_CHUNK != 0 || offset > total
        || chunk != std::min(PONG_CHUNK, total - offset) || (offset == total && total != 0))
        return;

    auto complete = [&](const std::uint8_t* bytes) {
        std::vector<std::uint8_t> event{PacketType::UNCONNECTED_PONG};
        appendU32(event, pingTime);
        event.insert(event.end(), bytes, bytes + total);
        queueEvent(from, std::move(event));
    };
    if (chunk == total) {
        complete(data + 8);
        return;
    }

    auto pending = std::find_if(m_pendingPongs.begin(), m_pendingPongs.end(),
        [&](const PendingPong& pong) { return pong.from == from && pong.pingTime == pingTime && pong.data.size() == total; });
    if (pending == m_pendingPongs.end()) {
        // New entries go to the back, so the front one is the oldest and makes room.
        if (m_pendingPongs.size() >= MAX_PENDING_PONGS)
            m_pendingPongs.erase(m_pendingPongs.begin());
        PendingPong pong;
        pong.from = from;
        pong.pingTime = pingTime;
        pong.data.assign(total, 0);
        // Rounded up, so that a shorter last piece has its own flag.
        pong.chunks.assign((total + PONG_CHUNK - 1) / PONG_CHUNK, false);
        pong.started = m_time;
        m_pendingPongs.push_back(std::move(pong));
        pending = m_pendingPongs.end() - 1;
    }
    const std::size_t piece = offset / PONG_CHUNK;
    // A repeated piece must not add to received, or the pong would count as complete with gaps in
    // it.
    if (pending->chunks[piece])
        return;
    pending->chunks[piece] = true;
    std::copy(data + 8, data + 8 + chunk, pending->data.begin() + static_cast<std::ptrdiff_t>(offset));
    pending->received += chunk;
    if (pending->received == total) {
        // The bytes are moved out first because erasing destroys the entry that holds them.
        const std::vector<std::uint8_t> bytes = std::move(pending->data);
        m_pendingPongs.erase(pending);
        complete(bytes.data());
    }
}
void Transport::expirePendingPongs(std::uint32_t time)
{
    // The unsigned difference stays right when the clock wraps: started at 0xFFFFFFF0 and now 0x10
    // gives 32 ms.
    std::erase_if(m_pendingPongs, [&](const PendingPong& pong) { return time - pong.started >= PONG_REASSEMBLY_MS; });
}

} // namespace platform::net
