#pragma once

#include "engine/network/NetworkAddress.h"
#include "engine/network/NetworkMessage.h"
#include "engine/network/SendMode.h"
#include "platform/net/CallbackRef.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform::net {
struct Endpoint;
struct Packet;
} // namespace platform::net

namespace tamsic::network {

struct NetworkPeerImpl;

// The engine's endpoint: listens and connects, sends each message as one frame, turns every packet and
// connection event into a message and hands it to the one handler registered for its id. A join
// through a facilitator asks it for an introduction first and falls back to a direct connection.
// Like its transport it reads no clock: its owner hands it the time (milliseconds of a clock that
// wraps at 32 bits, as platform::os::clockMilliseconds) when it makes it and before each update.
class NetworkPeer {
public:
    using Handler = std::function<void(const NetworkMessage&)>;

    // What one connection may make the peer hold and do before its datagrams are read (see
    // platform::net::Transport's setMaximumWaitingBytes and setMaximumWorkPerSecond); 0: no bound.
    struct ConnectionBounds {
        std::size_t maxWaitingBytes = 0;
        std::uint32_t maxWorkPerSecond = 0;
    };

    explicit NetworkPeer(std::uint32_t time);
    ~NetworkPeer();

    NetworkPeer(const NetworkPeer&) = delete;
    NetworkPeer& operator=(const NetworkPeer&) = delete;

    // Set before initialize: the bounds of every connection, the ones it dials included.
    void setConnectionBounds(const ConnectionBounds& bounds);
    // Port 0 takes any free port. False (and an Error line) when the port cannot be used.
    bool initialize(std::int32_t maxConnections, std::int32_t port, const std::string& password);
    // A direct connection, or through the facilitator when one is given (UNASSIGNED_NETWORK_ADDRESS: none).
    // True when an attempt was started or the target is already connected.
    bool connect(const NetworkAddress& target, const std::string& password, const NetworkAddress& facilitator);
    bool sendMessage(const NetworkAddress& address, const NetworkMessage& message, SendMode mode);
    bool broadcastMessage(const NetworkMessage& message, SendMode mode);
    // The message's payload becomes the data of our answers to unconnected pings.
    void setPongMessage(const NetworkMessage& message);
    // An unconnected ping, answered only by peers that accept connections; answers come as "Pong".
    void ping(const NetworkAddress& address);
    void disconnect(const NetworkAddress& address);

    bool isConnected(const NetworkAddress& address) const;
    std::int32_t getConnectionIndex(const NetworkAddress& address) const;
    NetworkAddress getInternalAddress() const;
    NetworkAddress getExternalAddress() const;
    NetworkAddress getExternalAddressFor(const NetworkAddress& address) const;

    // One handler per id: a later registration replaces the earlier one.
    void addMessageHandler(std::uint32_t id, Handler handler);
    // The owner's time from now on: it times the join, stamps the frames sent and receives those
    // that arrive.
    void advanceTime(std::uint32_t time);
    // Receives everything pending, calls the handlers in arrival order, then sends what they queued;
    // once per fixed step.
    void update();

    static void logConnectionEvent(const NetworkMessage& message);

private:
    // What update() keeps of the peer while handlers run: whether a handler destroyed it, and the
    // handlers replaced or dropped meanwhile, kept until none of them can still be running.
    struct DispatchState {
        bool alive = true;
        int depth = 0;
        std::vector<std::unique_ptr<const Handler>> retired;
    };

    // Gives a message to its handler; false once a handler destroyed the peer.
    using MessageCallback = platform::net::CallbackRef<bool(const NetworkMessage&)>;
    void dispatch(const NetworkMessage& message);
    // The handler for id, or null; the last one found is tried first, as a stream of messages mostly
    // carries one id after another.
    const Handler* findHandler(std::uint32_t id);

    bool send(const NetworkAddress* address, const NetworkMessage& message, SendMode mode);
    // Host text and port to the endpoint of an established connection, looked up once per connection
    // rather than on every send; false when the text names no address.
    bool resolve(const NetworkAddress& address, platform::net::Endpoint& out);
    void forget(const platform::net::Endpoint& endpoint);
    // The failures of send(), logged out of its way.
    [[gnu::cold]] static bool refuseOversized(std::size_t size);
    [[gnu::cold]] static bool sendFailed(const NetworkAddress* address);
    // Does the network work and hands every message that arrived to onMessage, in arrival order, as
    // soon as it is read. When onMessage returns false the call returns at once without touching this
    // object again (a handler may have destroyed it), and gives false.
    bool receive(MessageCallback onMessage);
    // A packet as a message to onMessage (if it makes one); false when onMessage gives false.
    bool deliver(platform::net::Packet&& packet, MessageCallback onMessage);
    // Transport events and whatever the facilitator sends: logged, and the punch-through's first.
    [[gnu::noinline]] bool receiveEventOrFacilitator(platform::net::Packet&& packet, MessageCallback onMessage);
    bool connectFacilitator(const NetworkAddress& target, const std::string& password, const NetworkAddress& facilitator);
    // What is left of the connection timeout for the join that began at the attempt's start: the
    // whole join, through the facilitator or not, gives up within one connection timeout.
    std::uint32_t remainingAttemptMs() const;
    void handleFacilitatorPacket(const platform::net::Packet& packet, int type, std::vector<NetworkMessage>& messages);
    // Clears the attempt and connects to the target directly; when that cannot even start, the
    // caller learns it as a failed connection to the target.
    void fallBack(std::vector<NetworkMessage>& messages);

    std::unique_ptr<NetworkPeerImpl> m_impl;
    std::map<std::uint32_t, std::unique_ptr<const Handler>> m_handlers;
    // Forgotten whenever a handler is registered, so it never names a replaced one.
    std::uint32_t m_lastHandlerId = 0;
    const Handler* m_lastHandler = nullptr;
    std::shared_ptr<DispatchState> m_dispatch = std::make_shared<DispatchState>();
};

} // namespace tamsic::network
