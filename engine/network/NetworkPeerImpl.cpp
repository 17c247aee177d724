/*
 * Bridges engine messages and the platform transport. Outgoing messages pass a size check, get
 * their address resolved through a small cache, and are framed directly in a transport packet.
 * Incoming packets come from one service call: ordinary frames go straight to decoding, while
 * transport events and facilitator traffic first take a side path that updates the cache and the
 * join. A join through a facilitator is a small state machine spread over connectFacilitator,
 * handleFacilitatorPacket and fallBack, which share the stored target, password, start time and
 * m_facilitatorAttempt. It moves forward only while receive runs.
 */
#include "engine/network/NetworkPeerImpl.h"

#include "engine/core/Log.h"
#include "engine/network/AddressConversion.h"
#include "engine/network/ConnectionReason.h"
#include "engine/network/MessageFrame.h"
#include "engine/network/NetworkMessageNames.h"
#include "platform/net/NetSettings.h"
#include "platform/os/Clock.h"

#include <algorithm>

namespace tamsic::network {

namespace {

using platform::net::Endpoint;
using platform::net::Packet;
namespace PacketType = platform::net::PacketType;
using tamsic::util::LogLevel;
using tamsic::util::log;
using tamsic::util::logTopic;

const std::string NAT = "nat";
constexpr std::uint32_t SHUTDOWN_BLOCK_MS = 1000;
// Far more texts than a session sends to; past it the remembered ones are dropped and looked up again.
constexpr std::size_t MAX_RESOLVED_ADDRESSES = 256;

// The endpoint an event packet names after its type byte, as text.
std::string carriedAddress(const Packet& packet)
{
    // The type byte and a full endpoint must both be present before reading past the type, so a
    // short packet gives "unknown" instead of an out-of-bounds read.
    if (packet.data.size() < 1 + Endpoint::WIRE_SIZE)
        return "unknown";
    return Endpoint::readFrom(packet.data.data() + 1).toString();
}

// The unreliable modes share one ordering channel, so a lost or late packet never holds up the reliable stream.
std::uint8_t channelFor(SendMode mode)
{
    return mode == SendMode::Unreliable || mode == SendMode::UnreliableSequenced ? 1 : 0;
}

// Logs only the event types listed; any other type returns before the log call, so text is never
// null there.
void logPeerEvent(const Packet& packet, int type)
{
    const char* text = nullptr;
    switch (type) {
    case PacketType::CONNECTION_ACCEPTED: text = "[PEER] ID_CONNECTION_REQUEST_ACCEPTED:"; break;
    case PacketType::CONNECTION_ATTEMPT_FAILED: text = "[PEER] ID_CONNECTION_ATTEMPT_FAILED:"; break;
    case PacketType::ALREADY_CONNECTED: text = "[PEER] ID_ALREADY_CONNECTED:"; break;
    case PacketType::NO_FREE_INCOMING_CONNECTIONS: text = "[PEER] ID_NO_FREE_INCOMING_CONNECTIONS:"; break;
    case PacketType::CONNECTION_LOST: text = "[PEER] ID_CONNECTION_LOST:"; break;
    default: return;
    }
    logTopic(LogLevel::Trace, NAT, text, packet.sender.toString());
}

} // namespace

// The limit and the password are handed over before startup, so they are in force from the first
// connection request. The range test comes first in the condition, so startup is never called with
// a cut-off value: port 70000 would otherwise become 4464 in 16 bits.
bool NetworkPeerImpl::initialize(std::int32_t maxConnections, std::int32_t port, const std::string& password)
{
    // Clamped before the cast, because -1 would turn into 4294967295 allowed connections; the call
    // itself is refused just below.
    m_transport.setMaximumIncomingConnections(static_cast<std::uint32_t>(std::max(maxConnections, 0)));
    m_transport.setIncomingPassword(password);
    const bool valid = maxConnections >= 0 && port >= 0 && port <= 0xFFFF;
    if (!valid || !m_transport.startup(static_cast<std::uint32_t>(maxConnections), static_cast<std::uint16_t>(port))) {
        log(LogLevel::Error, L"NetworkPeer::initialize() - Failed to start peer on port ", port);
        return false;
    }
    // Port 0 asks for any free port, so the one really bound has to be read back from the
    // transport.
    log(LogLevel::Trace, L"NetworkPeer::initialize() - trying to use port ", port, L" got ", getInternalAddress().port,
        L" external ", getExternalAddress(nullptr).port);
    return true;
}

// True means started or already connected, not that the connection stands; the outcome arrives
// later as a message. A target port outside 0 to 65535 skips the facilitator too and ends in the
// error branch.
bool NetworkPeerImpl::connect(const NetworkAddress& target, const std::string& password, const NetworkAddress& facilitator)
{
    logTopic(LogLevel::Debug, NAT, L"[NAT] NetworkPeerImpl::connect(): ", target, L", facilitator: ", facilitator);
    if (isConnected(target))
        return true;
    const bool validPort = target.port >= 0 && target.port <= 0xFFFF;
    if (facilitator != UNASSIGNED_NETWORK_ADDRESS && validPort)
        return connectFacilitator(target, password, facilitator);
    if (!validPort || !m_transport.connect(target.host, static_cast<std::uint16_t>(target.port), password)) {
        log(LogLevel::Error, L"NetworkPeerImpl::connect() failed: invalid parameters!");
        return false;
    }
    logTopic(LogLevel::Debug, NAT, L"[NAT] NetworkPeerImpl::connect() - 2");
    return true;
}

// Starts the join in one of two ways: with a live facilitator connection it requests the
// introduction at once, otherwise it dials the facilitator and handleFacilitatorPacket continues
// when the result arrives.
bool NetworkPeerImpl::connectFacilitator(const NetworkAddress& target, const std::string& password, const NetworkAddress& facilitator)
{
    // Only one such attempt fits in the stored fields, so a second call is refused before it can
    // overwrite the target and password of the running one.
    if (m_facilitatorAttempt) {
        logTopic(tamsic::util::LogLevel::Error, NAT, L"[NAT] NetworkPeerImpl::connectFacilitator() - already in connection attempt!");
        return false;
    }
    // Converted into a local first, so a facilitator address that cannot be resolved leaves the
    // stored one unchanged.
    Endpoint facilitatorEndpoint;
    if (!toEndpoint(facilitator, facilitatorEndpoint)) {
        logTopic(LogLevel::Error, NAT, L"[NAT] NetworkPeerImpl::connectFacilitator() failed: invalid parameters 2!");
        return false;
    }
    m_facilitator = facilitatorEndpoint;
    m_targetHost = target.host;
    m_targetPort = static_cast<std::uint16_t>(target.port);
    // Kept with the target: the punch-through request and the direct fallback need it too.
    m_targetPassword = password;
    // Must be set before the first remainingAttemptMs() below; every later step of this join, the
    // fallback included, is measured from here.
    m_attemptStarted = platform::os::clockMilliseconds();
    logTopic(LogLevel::Debug, NAT, L"[NAT] NetworkPeerImpl::connectFacilitator() - starting connection attempt: ", target);

    if (m_transport.isConnected(m_facilitator)) {
        logTopic(LogLevel::Debug, NAT, L"[NAT] NetworkPeerImpl::connectFacilitator() - already connected to facilitator, connecting directly!");
        if (m_transport.natConnect(m_targetHost, m_targetPort, m_targetPassword, m_facilitator, remainingAttemptMs()))
            return true;
        m_facilitatorAttempt = false;
        logTopic(LogLevel::Error, NAT, L"[NAT] NetworkPeerImpl::connectFacilitator() Connecting to facilitator failed: invalid parameters 1!");
        return false;
    }
    logTopic(LogLevel::Debug, NAT, L"[NAT] NetworkPeerImpl::connectFacilitator() - need to connect to facilitator first: ", facilitator);
    // While this is set, transport events about the facilitator drive the join instead of reaching
    // the handlers.
    m_facilitatorAttempt = true;
    // Half the time for the facilitator, so that a silent one leaves the direct attempt the other half.
    if (m_transport.connect(facilitatorEndpoint.hostText(), facilitatorEndpoint.port, password, std::max<std::uint32_t>(remainingAttemptMs() / 2, 1)))
        return true;
    // Without this reset every later join through a facilitator would be refused as already
    // running.
    m_facilitatorAttempt = false;
    logTopic(LogLevel::Error, NAT, L"[NAT] NetworkPeerImpl::connectFacilitator() failed: invalid parameters 2!");
    return false;
}

// With a timeout of 10000 ms, 3000 ms after the start gives 7000; after 12000 ms the elapsed time
// is capped at the timeout and the result is 1, never 0 and never a wrapped huge number.
std::uint32_t NetworkPeerImpl::remainingAttemptMs() const
{
    const std::uint32_t timeout = platform::net::getConnectionTimeout();
    // Unsigned subtraction stays right when the clock wraps: a start of 0xFFFFFFF0 and a present
    // time of 0x10 give 32 ms.
    const std::uint32_t elapsed = platform::os::clockMilliseconds() - m_attemptStarted;
    return std::max<std::uint32_t>(timeout - std::min(timeout, elapsed), 1);
}

// A null address means broadcast. The unassigned endpoint then stands in for a destination, and
// Recipients::Everyone tells the transport to address all.
bool NetworkPeerImpl::send(const NetworkAddress* address, const NetworkMessage& message, SendMode mode)
{
    const std::size_t size = message.getDataSize();
    // The receiver would drop it anyway; refusing here tells the caller.
    if (size > MessageFrame::MAX_PAYLOAD)
        return refuseOversized(size);
    Endpoint endpoint = platform::net::UNASSIGNED_ENDPOINT;
    if (address != nullptr && !resolve(*address, endpoint))
        return sendFailed(address);
    // The frame is written straight into the transport's packet.
    platform::net::OutgoingPacket packet = m_transport.makePacket(MessageFrame::HEADER_SIZE + size, mode);
    // Nothing is written when the transport handed out no packet.
    if (packet)
        MessageFrame::writeTo(packet.data(), message, platform::os::clockMilliseconds());
    const platform::net::Recipients recipients =
        address == nullptr ? platform::net::Recipients::Everyone : platform::net::Recipients::Remote;
    if (!m_transport.send(std::move(packet), channelFor(mode), endpoint, recipients)) {
        // A failed send drops the remembered endpoint, so the next one resolves the text afresh.
        // The iterator is reset before the erase, as it may point at that very entry; a broadcast
        // has no entry to drop.
        if (address != nullptr) {
            m_lastResolved = m_resolved.end();
            m_resolved.erase(*address);
        }
        return sendFailed(address);
    }
    return true;
}

bool NetworkPeerImpl::refuseOversized(std::size_t size)
{
    log(LogLevel::Error, L"NetworkPeer: message of ", size, L" bytes is over the frame limit");
    return false;
}

bool NetworkPeerImpl::sendFailed(const NetworkAddress* address)
{
    log(LogLevel::Error, address != nullptr ? "NetworkPeerImpl::sendMessage() failed: not connected to client!"
                                      : "NetworkPeerImpl::broadcastMessage() failed: unknown error!");
    return false;
}

// Tries the last entry used, then the map, then a full conversion. True means only that the text
// named an endpoint; whether it is connected is for the transport to decide.
bool NetworkPeerImpl::resolve(const NetworkAddress& address, Endpoint& out)
{
    // Most sends in a row go to the same connection; the port differs first when it is another one.
    if (m_lastResolved != m_resolved.end() && m_lastResolved->first.port == address.port
        && m_lastResolved->first.host == address.host) {
        out = m_lastResolved->second;
        return true;
    }
    const auto known = m_resolved.find(address);
    if (known != m_resolved.end()) {
        m_lastResolved = known;
        out = known->second;
        return true;
    }
    if (!toEndpoint(address, out))
        return false;
    // Only endpoints with a connection are remembered, so each entry can be dropped by forget()
    // when that connection ends. Others are still returned, but converted again next time.
    if (m_transport.isConnected(out)) {
        if (m_resolved.size() >= MAX_RESOLVED_ADDRESSES)
            m_resolved.clear();
        // Assigned right after a possible clear(), which would have left the old iterator
        // dangling.
        m_lastResolved = m_resolved.emplace(address, out).first;
    }
    return true;
}

// Call it whenever a connection ends, or a later send could use an endpoint remembered from the
// old one.
void NetworkPeerImpl::forget(const Endpoint& endpoint)
{
    m_lastResolved = m_resolved.end();
    // Searched by endpoint rather than by text, since several host texts can lead to the same
    // endpoint and each has its own entry.
    std::erase_if(m_resolved, [&](const auto& entry) { return entry.second == endpoint; });
}

void NetworkPeerImpl::setPongData(const NetworkMessage& message)
{
    const std::size_t size = message.getDataSize();
    log(LogLevel::Trace, L"NetworkPeerImp::setPongMessage() - data size: ", size);
    // The size is tested before the transport is asked, so oversized data never gets there; a
    // refusal by either is logged the same way.
    if (size > MessageFrame::MAX_PONG_DATA || !m_transport.setOfflinePingResponse(message.getData(), size))
        log(LogLevel::Error, L"NetworkPeer: pong data of ", size, L" bytes is over the limit; the previous data stays");
}

void NetworkPeerImpl::ping(const NetworkAddress& address)
{
    using Answerers = platform::net::Transport::Answerers;
    // The range test has to precede the cast, which would silently turn port 65537 into port 1.
    if (address.port < 0 || address.port > 0xFFFF
        || !m_transport.ping(address.host, static_cast<std::uint16_t>(address.port), Answerers::OnlyAccepting))
        log(LogLevel::Warning, L"NetworkPeer: could not ping ", address);
}

void NetworkPeerImpl::disconnect(const NetworkAddress& address)
{
    Endpoint endpoint;
    if (!toEndpoint(address, endpoint))
        return;
    // Dropped even when no connection is found below, so no stale entry survives the call.
    forget(endpoint);
    if (m_transport.isConnected(endpoint))
        m_transport.closeConnection(endpoint, platform::net::CloseMode::Notify);
}

bool NetworkPeerImpl::isConnected(const NetworkAddress& address) const
{
    Endpoint endpoint;
    return toEndpoint(address, endpoint) && m_transport.isConnected(endpoint);
}

std::int32_t NetworkPeerImpl::getConnectionIndex(const NetworkAddress& address) const
{
    Endpoint endpoint;
    // An address that cannot be converted gives -1 without asking the transport.
    return toEndpoint(address, endpoint) ? m_transport.getConnectionIndex(endpoint) : -1;
}

NetworkAddress NetworkPeerImpl::getInternalAddress() const { return toNetworkAddress(m_transport.getInternalAddress()); }

// Null asks with the unassigned endpoint, for the address not tied to one remote. A remote that
// cannot be converted returns early, so it is not mistaken for that general question.
NetworkAddress NetworkPeerImpl::getExternalAddress(const NetworkAddress* remote) const
{
    Endpoint endpoint = platform::net::UNASSIGNED_ENDPOINT;
    if (remote != nullptr && !toEndpoint(*remote, endpoint))
        return UNASSIGNED_NETWORK_ADDRESS;
    return toNetworkAddress(m_transport.getExternalAddress(endpoint));
}

void NetworkPeerImpl::shutdown()
{
    if (m_transport.isActive())
        m_transport.shutdown(SHUTDOWN_BLOCK_MS);
}

bool NetworkPeerImpl::receive(MessageCallback onMessage)
{
    // One receive time for the step, as the frames of one step arrive together.
    const std::uint32_t now = platform::os::clockMilliseconds();
    // The callback's result is passed on unchanged: after false this object may be gone, so
    // neither the lambda nor this function touches a member once onMessage has returned.
    return m_transport.service([this, onMessage, now](Packet&& packet) {
        // A connected system's frame, by far the most common packet, takes the short way.
        if (packet.fromTransport || (!m_facilitator.isUnassigned() && packet.sender == m_facilitator))
            return receiveEventOrFacilitator(std::move(packet), now, onMessage);
        return deliver(std::move(packet), now, onMessage);
    });
}

bool NetworkPeerImpl::deliver(Packet&& packet, std::uint32_t now, MessageCallback onMessage)
{
    // A packet that yields no message, or one with the invalid id, is skipped with true, because
    // false is reserved for a handler having destroyed the peer.
    const std::optional<NetworkMessage> message = MessageFrame::read(std::move(packet), now);
    if (!message || message->getId() == msg::InvalidMessage)
        return true;
    return onMessage(*message);
}

bool NetworkPeerImpl::receiveEventOrFacilitator(Packet&& packet, std::uint32_t now, MessageCallback onMessage)
{
    // Read now, since the packet is moved away at the end.
    const int type = MessageFrame::packetType(packet.data);
    if (packet.fromTransport) {
        logPeerEvent(packet, type);
        // Forgotten before any handler hears of the loss, so a handler that sends in response does
        // not use the old entry.
        if (type == PacketType::CONNECTION_LOST || type == PacketType::DISCONNECTION_NOTIFICATION)
            forget(packet.sender);
    }
    const bool fromFacilitator = !m_facilitator.isUnassigned() && packet.sender == m_facilitator;
    if (fromFacilitator) {
        logTopic(LogLevel::Debug, NAT, L"got packet from facilitator...", packet.sender.toString(),
            L", stored facilitator address:", m_facilitator.toString());
    }
    // Connection events about the facilitator belong to the punch-through while it runs; what the
    // facilitator sends as a peer of its own still reaches the handlers.
    if (fromFacilitator && m_facilitatorAttempt && packet.fromTransport) {
        // Collected first and handed out afterwards, so the join's state is final before a handler
        // runs. The loop then uses only locals, as a handler may destroy this object.
        std::vector<NetworkMessage> made;
        handleFacilitatorPacket(packet, type, made);
        for (const NetworkMessage& message : made) {
            if (!onMessage(message))
                return false;
        }
        return true;
    }
    return deliver(std::move(packet), now, onMessage);
}

// Advances the join by one facilitator event. Success leads to the introduction request, a listed
// failure to the direct connection, and anything else is ignored. Messages for the handlers are
// only appended, never delivered from here.
void NetworkPeerImpl::handleFacilitatorPacket(const Packet& packet, int type, std::vector<NetworkMessage>& messages)
{
    switch (type) {
    case PacketType::CONNECTION_ACCEPTED:
    case PacketType::ALREADY_CONNECTED:
        logTopic(LogLevel::Debug, NAT, L"[NAT] Connected to facilitator succeeded, attempting nat punchthrough");
        // The time spent reaching the facilitator is already gone: with a 10000 ms timeout and
        // 2000 ms used, the introduction gets 8000. m_facilitatorAttempt stays set, so that a
        // later report of an unreachable target still comes back to this function.
        if (m_transport.natConnect(m_targetHost, m_targetPort, m_targetPassword, m_facilitator, remainingAttemptMs()))
            return;
        logTopic(LogLevel::Error, NAT, L"[NAT] NetworkPeerImpl::connectFacilitator() Connecting to facilitator failed: invalid parameters!");
        fallBack(messages);
        return;
    case PacketType::CONNECTION_ATTEMPT_FAILED:
        logTopic(LogLevel::Debug, NAT, L"[NAT] Connected to facilitator failed, aborting nat punchthrough. attempting direct connect...",
            carriedAddress(packet));
        fallBack(messages);
        return;
    // A facilitator that is full or refuses our password cannot introduce us either; without this
    // the join would wait for an introduction that never comes.
    case PacketType::NO_FREE_INCOMING_CONNECTIONS:
    case PacketType::INVALID_PASSWORD:
        logTopic(LogLevel::Debug, NAT, L"[NAT] Connected to facilitator failed, aborting nat punchthrough. attempting direct connect...",
            packet.sender.toString());
        fallBack(messages);
        return;
    // Here the sender is the facilitator, and the peer it could not introduce is named in the
    // packet's data.
    case PacketType::NAT_TARGET_NOT_CONNECTED:
        logTopic(LogLevel::Debug, NAT, L"[NAT] ID_NAT_TARGET_NOT_CONNECTED to: ", carriedAddress(packet),
            L". Aborting nat punchthrough. attempting direct connect...");
        fallBack(messages);
        return;
    case PacketType::NAT_TARGET_CONNECTION_LOST:
        logTopic(LogLevel::Debug, NAT, L"[NAT] ID_NAT_TARGET_CONNECTION_LOST to: ", carriedAddress(packet),
            L". Aborting nat punchthrough. attempting direct connect...");
        fallBack(messages);
        return;
    default:
        return;
    }
}

void NetworkPeerImpl::fallBack(std::vector<NetworkMessage>& messages)
{
    // Cleared first, so further facilitator events cannot start a second fallback.
    m_facilitatorAttempt = false;
    const NetworkAddress target(m_targetHost, m_targetPort);
    // Started with what is left of the join's time, at least 1 ms. Its result arrives as an
    // ordinary event of the target.
    if (m_transport.connect(m_targetHost, m_targetPort, m_targetPassword, remainingAttemptMs()))
        return;
    log(LogLevel::Error, L"NetworkPeerImpl::connect() failed: invalid parameters!");
    NetworkMessage failed(msg::ConnectionRequestFailed);
    failed.writeInt32(static_cast<std::int32_t>(ConnectionFailure::ConnectionAttempt));
    // The sender is the target, not the facilitator, so the handler sees the same peer it asked to
    // join.
    failed.setSender(target);
    messages.push_back(failed);
}

} // namespace tamsic::network
