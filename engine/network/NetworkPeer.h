#pragma once

#include "engine/network/NetworkAddress.h"
#include "engine/network/NetworkMessage.h"
#include "engine/network/SendMode.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tamsic::network {

class NetworkPeerImpl;

// The engine's endpoint: listens and connects, sends each message as one frame, turns every packet and
// connection event into a message and hands it to the one handler registered for its id.
class NetworkPeer {
public:
    using Handler = std::function<void(const NetworkMessage&)>;

    NetworkPeer();
    ~NetworkPeer();

    NetworkPeer(const NetworkPeer&) = delete;
    NetworkPeer& operator=(const NetworkPeer&) = delete;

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

    void dispatch(const NetworkMessage& message);
    // The handler for id, or null; the last one found is tried first, as a stream of messages mostly
    // carries one id after another.
    const Handler* findHandler(std::uint32_t id);

    std::unique_ptr<NetworkPeerImpl> m_impl;
    std::map<std::uint32_t, std::unique_ptr<const Handler>> m_handlers;
    // Forgotten whenever a handler is registered, so it never names a replaced one.
    std::uint32_t m_lastHandlerId = 0;
    const Handler* m_lastHandler = nullptr;
    std::shared_ptr<DispatchState> m_dispatch = std::make_shared<DispatchState>();
};

} // namespace tamsic::network
