/*
 * Carries NetworkMessages over a transport and hands incoming ones to the handler registered for
 * their id. In update(), receive() sends ordinary frames through deliver(), while transport events
 * and packets from the facilitator pass through receiveEventOrFacilitator(); messages from both
 * ways end in dispatch(). A connection can be made directly or through a facilitator, with the
 * target and start time kept in m_impl so that fallBack() can still try directly. Handlers may
 * replace themselves or destroy the peer while they run, which is why the dispatch state is shared
 * and replaced handlers are retired first. Time comes from advanceTime().
 */
#include "engine/network/NetworkPeer.h"

#include "engine/core/Log.h"
#include "engine/network/AddressConversion.h"
#include "engine/network/ConnectionReason.h"
#include "engine/network/MessageFrame.h"
#include "engine/network/NetworkMessageNames.h"
#include "engine/network/NetworkPeerImpl.h"
#include "platform/net/NetSettings.h"

#include <algorithm>

namespace tamsic::network {

namespace {

using platform::net::Endpoint;
using platform::net::Packet;
namespace PacketType = platform::net::PacketType;
using tamsic::util::LogLevel;
using tamsic::util::log;
using tamsic::util::logTopic;

// Log readers match the failure and punch-through lines by their text, which names "NetworkPeerImpl" (and
// the pong line "NetworkPeerImp"): they keep those words whatever the classes are called.
const std::string NAT = "nat";
constexpr std::uint32_t SHUTDOWN_BLOCK_MS = 1000;
// Far more texts than a session sends to; past it the remembered ones are dropped and looked up again.
constexpr std::size_t MAX_RESOLVED_ADDRESSES = 256;

// The endpoint an event packet names after its type byte, as text.
std::string carriedAddress(const Packet& packet)
{
    // Needs the type byte and a whole endpoint; a shorter event packet gives "unknown" instead of
    // a read past its end.
    if (packet.data.size() < 1 + Endpoint::WIRE_SIZE)
        return "unknown";
    return Endpoint::readFrom(packet.data.data() + 1).toString();
}

// The unreliable modes share one ordering channel, so a lost or late packet never holds up the reliable stream.
std::uint8_t channelFor(SendMode mode)
{
    return mode == SendMode::Unreliable || mode == SendMode::UnreliableSequenced ? 1 : 0;
}

// A type without a text here leaves no line.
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

NetworkPeer::NetworkPeer(std::uint32_t time) : m_impl(std::make_unique<NetworkPeerImpl>(time)) {}

// May run inside update(), when a handler destroys the peer. Clearing alive makes the callback in
// update() return false, so that update() leaves without using the destroyed object; the state
// itself lives on through the pointer held there.
NetworkPeer::~NetworkPeer()
{
    m_dispatch->alive = false;
    if (m_impl->transport.isActive())
        m_impl->transport.shutdown(SHUTDOWN_BLOCK_MS);
    // A handler that destroys the peer is still running: it stays until update() is done with it.
    if (m_dispatch->depth > 0) {
        // Moving the owning pointers leaves the handler objects where they are, so the running one
        // stays intact until the outermost update() empties retired.
        for (auto& entry : m_handlers)
            m_dispatch->retired.push_back(std::move(entry.second));
    }
    m_handlers.clear();
    m_lastHandler = nullptr;
}

bool NetworkPeer::sendMessage(const NetworkAddress& address, const NetworkMessage& message, SendMode mode)
{
    return send(&address, message, mode);
}

// In send() and sendFailed() a null address stands for a broadcast.
bool NetworkPeer::broadcastMessage(const NetworkMessage& message, SendMode mode) { return send(nullptr, message, mode); }

// send(), deliver() and remainingAttemptMs() read the time from the transport, so the owner has to
// keep it moving here.
void NetworkPeer::advanceTime(std::uint32_t time) { m_impl->transport.advanceTime(time); }

// Keeps one handler per id: a new registration replaces the old one, which is retired during an
// update() and destroyed at once otherwise.
void NetworkPeer::addMessageHandler(std::uint32_t id, Handler handler)
{
    std::unique_ptr<const Handler>& slot = m_handlers[id];
    // A handler may replace its own registration while it runs.
    if (slot != nullptr && m_dispatch->depth > 0)
        m_dispatch->retired.push_back(std::move(slot));
    slot = std::make_unique<const Handler>(std::move(handler));
    // findHandler() may remember the handler just replaced; without this reset the next message
    // with that id would still go to it.
    m_lastHandler = nullptr;
}

void NetworkPeer::update()
{
    // Held for the whole call, so it outlives a handler that destroys this peer.
    const std::shared_ptr<DispatchState> state = m_dispatch;
    // Counts nested update() calls. With one inside another, depth goes 1, 2, 1, 0, and the
    // retired handlers are destroyed at the 0, when none of them can still be running.
    struct Depth {
        DispatchState& m_state;
        explicit Depth(DispatchState& dispatching) : m_state(dispatching) { ++m_state.depth; }
        ~Depth()
        {
            if (--m_state.depth == 0)
                m_state.retired.clear();
        }
    } depth(*state);
    const bool stillHere = receive([this, &state](const NetworkMessage& message) {
        dispatch(message);
        // Read through the local pointer, because dispatch() may have destroyed the peer and its
        // m_dispatch member.
        return state->alive;
    });
    // False is taken to mean that a handler destroyed this peer, so no member may be used from
    // here on.
    if (!stillHere)
        return;
    // What the handlers sent (replies above all) leaves now rather than a whole step later.
    m_impl->transport.flush();
}

// The handler call has to stay the last step: the handler may destroy this peer, and nothing after
// it could use a member.
void NetworkPeer::dispatch(const NetworkMessage& message)
{
    logConnectionEvent(message);
    const Handler* handler = findHandler(message.getId());
    if (handler == nullptr) {
        log(LogLevel::Trace, L"NetworkPeer: no handler for message ", message.getId(), L" from ", message.getSender());
        return;
    }
    // Replacing or dropping it while it runs retires it rather than destroying it.
    (*handler)(message);
}

// Remembers the last hit, so a run of messages with the same id skips the map search. A miss is
// not remembered and leaves the earlier hit in place. The pointer stays valid because the map owns
// handlers through unique_ptr.
const NetworkPeer::Handler* NetworkPeer::findHandler(std::uint32_t id)
{
    if (m_lastHandler != nullptr && m_lastHandlerId == id)
        return m_lastHandler;
    const auto found = m_handlers.find(id);
    if (found == m_handlers.end())
        return nullptr;
    m_lastHandlerId = id;
    m_lastHandler = found->second.get();
    return m_lastHandler;
}

// The two failure messages carry their reason as a 32-bit integer at the start of the payload, and
// it is read here to choose the text.
void NetworkPeer::logConnectionEvent(const NetworkMessage& message)
{
    const std::uint32_t id = message.getId();
    const wchar_t* text = nullptr;
    if (id == msg::PeerConnected)
        text = L"NetworkPeer: A peer connected: ";
    else if (id == msg::ConnectionRequestAccepted)
        text = L"NetworkPeer: Connection request accepted! Connection:";
    else if (id == msg::ConnectionRequestFailed)
        text = reasonText(static_cast<ConnectionFailure>(message.readInt32()));
    else if (id == msg::ConnectionLost)
        text = reasonText(static_cast<ConnectionLoss>(message.readInt32()));
    // A message whose id matches none of the four events ends here unread.
    if (text == nullptr)
        return;
    log(LogLevel::Trace, text, message.getSender());
    // The handler reads the reason again.
    message.setReadPosition(0);
}

void NetworkPeer::setConnectionBounds(const ConnectionBounds& bounds)
{
    m_impl->transport.setMaximumWaitingBytes(bounds.maxWaitingBytes);
    m_impl->transport.setMaximumWorkPerSecond(bounds.maxWorkPerSecond);
}

bool NetworkPeer::initialize(std::int32_t maxConnections, std::int32_t port, const std::string& password)
{
    // Clamped because the conversion to unsigned would turn -1 into 4294967295. A negative count
    // still fails the check below, so the peer does not start with it.
    m_impl->transport.setMaximumIncomingConnections(static_cast<std::uint32_t>(std::max(maxConnections, 0)));
    m_impl->transport.setIncomingPassword(password);
    // Tested before the casts in the next condition; && keeps them from running on values that do
    // not fit.
    const bool valid = maxConnections >= 0 && port >= 0 && port <= 0xFFFF;
    if (!valid || !m_impl->transport.startup(static_cast<std::uint32_t>(maxConnections), static_cast<std::uint16_t>(port))) {
        log(LogLevel::Error, L"NetworkPeer::initialize() - Failed to start peer on port ", port);
        return false;
    }
    // Logs both ports, as the one in use can differ from the one asked for, for example when port
    // 0 was given.
    log(LogLevel::Trace, L"NetworkPeer::initialize() - trying to use port ", port, L" got ", getInternalAddress().port,
        L" external ", getExternalAddress().port);
    return true;
}

// True means that an attempt was started or that the target is already connected, in which case
// nothing new is started. The outcome of an attempt arrives later as a message through update().
bool NetworkPeer::connect(const NetworkAddress& target, const std::string& password, const NetworkAddress& facilitator)
{
    logTopic(LogLevel::Debug, NAT, L"[NAT] NetworkPeerImpl::connect(): ", target, L", facilitator: ", facilitator);
    if (isConnected(target))
        return true;
    const bool validPort = target.port >= 0 && target.port <= 0xFFFF;
    // A target with an invalid port skips this branch and is refused below, so
    // connectFacilitator() can narrow the port without testing it again.
    if (facilitator != UNASSIGNED_NETWORK_ADDRESS && validPort)
        return connectFacilitator(target, password, facilitator);
    if (!validPort || !m_impl->transport.connect(target.host, static_cast<std::uint16_t>(target.port), password)) {
        log(LogLevel::Error, L"NetworkPeerImpl::connect() failed: invalid parameters!");
        return false;
    }
    logTopic(LogLevel::Debug, NAT, L"[NAT] NetworkPeerImpl::connect() - 2");
    return true;
}

// If the facilitator is already connected, asks it for the introduction at once; otherwise
// connects to it first, and handleFacilitatorPacket() carries on when the answer arrives.
bool NetworkPeer::connectFacilitator(const NetworkAddress& target, const std::string& password, const NetworkAddress& facilitator)
{
    // m_impl has room for one target, so a second call during a running attempt would overwrite
    // the target of the first.
    if (m_impl->facilitatorAttempt) {
        logTopic(tamsic::util::LogLevel::Error, NAT, L"[NAT] NetworkPeerImpl::connectFacilitator() - already in connection attempt!");
        return false;
    }
    Endpoint facilitatorEndpoint;
    if (!toEndpoint(facilitator, facilitatorEndpoint)) {
        logTopic(LogLevel::Error, NAT, L"[NAT] NetworkPeerImpl::connectFacilitator() failed: invalid parameters 2!");
        return false;
    }
    m_impl->facilitator = facilitatorEndpoint;
    m_impl->targetHost = target.host;
    m_impl->targetPort = static_cast<std::uint16_t>(target.port);
    // Kept with the target: the punch-through request and the direct fallback need it too.
    m_impl->targetPassword = password;
    // Start of the time budget for the whole attempt: reaching the facilitator, the introduction
    // and the direct fallback all draw on it through remainingAttemptMs().
    m_impl->attemptStarted = m_impl->transport.getTime();
    logTopic(LogLevel::Debug, NAT, L"[NAT] NetworkPeerImpl::connectFacilitator() - starting connection attempt: ", target);

    if (m_impl->transport.isConnected(m_impl->facilitator)) {
        logTopic(LogLevel::Debug, NAT, L"[NAT] NetworkPeerImpl::connectFacilitator() - already connected to facilitator, connecting directly!");
        if (m_impl->transport.natConnect(m_impl->targetHost, m_impl->targetPort, m_impl->targetPassword, m_impl->facilitator, remainingAttemptMs()))
            return true;
        m_impl->facilitatorAttempt = false;
        logTopic(LogLevel::Error, NAT, L"[NAT] NetworkPeerImpl::connectFacilitator() Connecting to facilitator failed: invalid parameters 1!");
        return false;
    }
    logTopic(LogLevel::Debug, NAT, L"[NAT] NetworkPeerImpl::connectFacilitator() - need to connect to facilitator first: ", facilitator);
    // Routes the facilitator's connection events to handleFacilitatorPacket() instead of the
    // message handlers. It is taken back below when the attempt cannot start.
    m_impl->facilitatorAttempt = true;
    // Half the time for the facilitator, so that a silent one leaves the direct attempt the other half.
    if (m_impl->transport.connect(facilitatorEndpoint.hostText(), facilitatorEndpoint.port, password, std::max<std::uint32_t>(remainingAttemptMs() / 2, 1)))
        return true;
    m_impl->facilitatorAttempt = false;
    logTopic(LogLevel::Error, NAT, L"[NAT] NetworkPeerImpl::connectFacilitator() failed: invalid parameters 2!");
    return false;
}

// What is left of the connection timeout, at least 1 ms. With a timeout of 10000 and 4000 elapsed
// it gives 6000; with 12000 elapsed, min() caps the subtraction, so the result is 1 and not a huge
// unsigned number. The elapsed time stays right when the 32-bit clock wraps: 5 - 4294967290 is 11.
std::uint32_t NetworkPeer::remainingAttemptMs() const
{
    const std::uint32_t timeout = platform::net::getConnectionTimeout();
    const std::uint32_t elapsed = m_impl->transport.getTime() - m_impl->attemptStarted;
    return std::max<std::uint32_t>(timeout - std::min(timeout, elapsed), 1);
}

// Checks the size, finds the endpoint, then builds the frame. The size check comes first so that
// an oversized message costs no lookup and no packet.
bool NetworkPeer::send(const NetworkAddress* address, const NetworkMessage& message, SendMode mode)
{
    const std::size_t size = message.getDataSize();
    // The receiver would drop it anyway; refusing here tells the caller.
    if (size > MessageFrame::MAX_PAYLOAD)
        return refuseOversized(size);
    Endpoint endpoint = platform::net::UNASSIGNED_ENDPOINT;
    // A broadcast skips the lookup; its endpoint stays unassigned, and Recipients::Everyone
    // chooses the receivers.
    if (address != nullptr && !resolve(*address, endpoint))
        return sendFailed(address);
    // The frame is written straight into the transport's packet.
    platform::net::OutgoingPacket packet = m_impl->transport.makePacket(MessageFrame::HEADER_SIZE + size, mode);
    // makePacket() may come back empty; then no frame is written and the result of send() below
    // decides.
    if (packet)
        MessageFrame::writeTo(packet.data(), message, m_impl->transport.getTime());
    const platform::net::Recipients recipients =
        address == nullptr ? platform::net::Recipients::Everyone : platform::net::Recipients::Remote;
    if (!m_impl->transport.send(std::move(packet), channelFor(mode), endpoint, recipients)) {
        if (address != nullptr) {
            // Erasing would leave lastResolved pointing at a removed entry, so it is reset first.
            // Dropping the entry makes the next send to this address resolve its text afresh.
            m_impl->lastResolved = m_impl->resolved.end();
            m_impl->resolved.erase(*address);
        }
        return sendFailed(address);
    }
    return true;
}

bool NetworkPeer::refuseOversized(std::size_t size)
{
    log(LogLevel::Error, L"NetworkPeer: message of ", size, L" bytes is over the frame limit");
    return false;
}

// Returns false so that send() can log and fail in one statement; a null address selects the
// broadcast text.
bool NetworkPeer::sendFailed(const NetworkAddress* address)
{
    log(LogLevel::Error, address != nullptr ? "NetworkPeerImpl::sendMessage() failed: not connected to client!"
                                      : "NetworkPeerImpl::broadcastMessage() failed: unknown error!");
    return false;
}

// Looks in three places, cheapest first: the entry used last, the map of remembered texts, then a
// fresh conversion. It returns false only when the text cannot be converted.
bool NetworkPeer::resolve(const NetworkAddress& address, Endpoint& out)
{
    // Most sends in a row go to the same connection; the port differs first when it is another one.
    if (m_impl->lastResolved != m_impl->resolved.end() && m_impl->lastResolved->first.port == address.port
        && m_impl->lastResolved->first.host == address.host) {
        out = m_impl->lastResolved->second;
        return true;
    }
    const auto known = m_impl->resolved.find(address);
    if (known != m_impl->resolved.end()) {
        m_impl->lastResolved = known;
        out = known->second;
        return true;
    }
    if (!toEndpoint(address, out))
        return false;
    // Only connected endpoints are remembered, so a text without a connection is converted again
    // at each send.
    if (m_impl->transport.isConnected(out)) {
        if (m_impl->resolved.size() >= MAX_RESOLVED_ADDRESSES)
            m_impl->resolved.clear();
        // Assigned straight after a possible clear(), which would otherwise leave lastResolved
        // pointing into the emptied map. With 256 entries stored, a new address empties the map
        // and becomes its single entry.
        m_impl->lastResolved = m_impl->resolved.emplace(address, out).first;
    }
    // Also true for an endpoint that is not connected; it is then up to the transport's send() to
    // accept or refuse it.
    return true;
}

void NetworkPeer::forget(const Endpoint& endpoint)
{
    m_impl->lastResolved = m_impl->resolved.end();
    std::erase_if(m_impl->resolved, [&](const auto& entry) { return entry.second == endpoint; });
}

// Only the payload bytes are passed on; the message's id and sender play no part.
void NetworkPeer::setPongMessage(const NetworkMessage& message)
{
    const std::size_t size = message.getDataSize();
    log(LogLevel::Trace, L"NetworkPeerImp::setPongMessage() - data size: ", size);
    if (size > MessageFrame::MAX_PONG_DATA || !m_impl->transport.setOfflinePingResponse(message.getData(), size))
        log(LogLevel::Error, L"NetworkPeer: pong data of ", size, L" bytes is over the limit; the previous data stays");
}

void NetworkPeer::ping(const NetworkAddress& address)
{
    using Answerers = platform::net::Transport::Answerers;
    // The range test guards the cast: port 65536 of the unassigned address would otherwise become
    // 0.
    if (address.port < 0 || address.port > 0xFFFF
        || !m_impl->transport.ping(address.host, static_cast<std::uint16_t>(address.port), Answerers::OnlyAccepting))
        log(LogLevel::Warning, L"NetworkPeer: could not ping ", address);
}

void NetworkPeer::disconnect(const NetworkAddress& address)
{
    Endpoint endpoint;
    if (!toEndpoint(address, endpoint))
        return;
    // Done before the connection test, so that remembered texts go away even when the connection
    // is already gone.
    forget(endpoint);
    if (m_impl->transport.isConnected(endpoint))
        m_impl->transport.closeConnection(endpoint, platform::net::CloseMode::Notify);
}

bool NetworkPeer::isConnected(const NetworkAddress& address) const
{
    Endpoint endpoint;
    return toEndpoint(address, endpoint) && m_impl->transport.isConnected(endpoint);
}

// Gives -1 when the address cannot be converted to an endpoint.
std::int32_t NetworkPeer::getConnectionIndex(const NetworkAddress& address) const
{
    Endpoint endpoint;
    return toEndpoint(address, endpoint) ? m_impl->transport.getConnectionIndex(endpoint) : -1;
}

NetworkAddress NetworkPeer::getInternalAddress() const { return toNetworkAddress(m_impl->transport.getInternalAddress()); }

NetworkAddress NetworkPeer::getExternalAddress() const
{
    return toNetworkAddress(m_impl->transport.getExternalAddress(platform::net::UNASSIGNED_ENDPOINT));
}

NetworkAddress NetworkPeer::getExternalAddressFor(const NetworkAddress& address) const
{
    Endpoint endpoint;
    if (!toEndpoint(address, endpoint))
        return UNASSIGNED_NETWORK_ADDRESS;
    return toNetworkAddress(m_impl->transport.getExternalAddress(endpoint));
}

// Handles each packet inside the transport's callback. The value returned there tells whether this
// peer still exists: after a false, no member may be used.
bool NetworkPeer::receive(MessageCallback onMessage)
{
    return m_impl->transport.service([this, onMessage](Packet&& packet) {
        // A connected system's frame, by far the most common packet, takes the short way.
        if (packet.fromTransport || (!m_impl->facilitator.isUnassigned() && packet.sender == m_impl->facilitator))
            return receiveEventOrFacilitator(std::move(packet), onMessage);
        return deliver(std::move(packet), onMessage);
    });
}

bool NetworkPeer::deliver(Packet&& packet, MessageCallback onMessage)
{
    // Every frame of one step is received at the step's time, as they arrive together.
    const std::optional<NetworkMessage> message = MessageFrame::read(std::move(packet), m_impl->transport.getTime());
    // A frame that cannot be read, or that carries the InvalidMessage id, is dropped; returning
    // true lets the packets behind it be handled.
    if (!message || message->getId() == msg::InvalidMessage)
        return true;
    return onMessage(*message);
}

bool NetworkPeer::receiveEventOrFacilitator(Packet&& packet, MessageCallback onMessage)
{
    // Taken now because deliver() moves the packet away at the end.
    const int type = MessageFrame::packetType(packet.data);
    if (packet.fromTransport) {
        logPeerEvent(packet, type);
        // The remembered texts must not lead to a connection that has ended; the next send
        // resolves its address again.
        if (type == PacketType::CONNECTION_LOST || type == PacketType::DISCONNECTION_NOTIFICATION)
            forget(packet.sender);
    }
    const bool fromFacilitator = !m_impl->facilitator.isUnassigned() && packet.sender == m_impl->facilitator;
    if (fromFacilitator) {
        logTopic(LogLevel::Debug, NAT, L"got packet from facilitator...", packet.sender.toString(),
            L", stored facilitator address:", m_impl->facilitator.toString());
    }
    // Connection events about the facilitator belong to the punch-through while it runs; what the
    // facilitator sends as a peer of its own still reaches the handlers.
    if (fromFacilitator && m_impl->facilitatorAttempt && packet.fromTransport) {
        // Collected first and handed out once handleFacilitatorPacket() has returned, because a
        // handler may destroy this peer. The loop uses no members, and a false ends it at once.
        std::vector<NetworkMessage> made;
        handleFacilitatorPacket(packet, type, made);
        for (const NetworkMessage& message : made) {
            if (!onMessage(message))
                return false;
        }
        return true;
    }
    return deliver(std::move(packet), onMessage);
}

// Carries the attempt on after the facilitator's answer: a connection leads to the introduction
// request, and a refusal or an unreachable target leads to fallBack(). Messages for the handlers
// are added to the list, not delivered here.
void NetworkPeer::handleFacilitatorPacket(const Packet& packet, int type, std::vector<NetworkMessage>& messages)
{
    switch (type) {
    case PacketType::CONNECTION_ACCEPTED:
    case PacketType::ALREADY_CONNECTED:
        logTopic(LogLevel::Debug, NAT, L"[NAT] Connected to facilitator succeeded, attempting nat punchthrough");
        // Gets the time that is left, so the wait for the facilitator counts against the same
        // timeout.
        if (m_impl->transport.natConnect(m_impl->targetHost, m_impl->targetPort, m_impl->targetPassword, m_impl->facilitator, remainingAttemptMs()))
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

// Gives up on the facilitator and connects straight to the stored target with the time left. With
// a timeout of 10000 ms and a facilitator silent for its 5000, the direct attempt gets the other
// 5000.
void NetworkPeer::fallBack(std::vector<NetworkMessage>& messages)
{
    // Cleared first, so that later events about the facilitator take the ordinary way to the
    // handlers.
    m_impl->facilitatorAttempt = false;
    const NetworkAddress target(m_impl->targetHost, m_impl->targetPort);
    if (m_impl->transport.connect(m_impl->targetHost, m_impl->targetPort, m_impl->targetPassword, remainingAttemptMs()))
        return;
    log(LogLevel::Error, L"NetworkPeerImpl::connect() failed: invalid parameters!");
    // The direct attempt did not start, so the failure message is made here instead of coming from
    // a transport event. The reason goes in first, where logConnectionEvent() reads it.
    NetworkMessage failed(msg::ConnectionRequestFailed);
    failed.writeInt32(static_cast<std::int32_t>(ConnectionFailure::ConnectionAttempt));
    // Names the target and not the facilitator, so a handler can match the failure with the
    // address given to connect().
    failed.setSender(target);
    messages.push_back(failed);
}

} // namespace tamsic::network
