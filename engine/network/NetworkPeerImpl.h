#pragma once

#include "engine/network/NetworkMessage.h"
#include "engine/network/SendMode.h"
#include "platform/net/Transport.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tamsic::network {

// What the peer needs of the transport, and the punch-through bookkeeping: which facilitator and
// target the current attempt is for, and the password that goes with the target.
class NetworkPeerImpl {
public:
    bool initialize(std::int32_t maxConnections, std::int32_t port, const std::string& password);
    bool connect(const NetworkAddress& target, const std::string& password, const NetworkAddress& facilitator);
    bool send(const NetworkAddress* address, const NetworkMessage& message, SendMode mode);
    void setPongData(const NetworkMessage& message);
    void ping(const NetworkAddress& address);
    void disconnect(const NetworkAddress& address);
    bool isConnected(const NetworkAddress& address) const;
    std::int32_t getConnectionIndex(const NetworkAddress& address) const;
    NetworkAddress getInternalAddress() const;
    NetworkAddress getExternalAddress(const NetworkAddress* remote) const;
    void shutdown();
    // Puts everything queued so far on the wire.
    void flush() { m_transport.flush(); }

    // Does the network work and hands every message that arrived to onMessage, in arrival order, as
    // soon as it is read. When onMessage returns false the call returns at once without touching this
    // object again (the handler may have destroyed it), and gives false.
    using MessageCallback = platform::net::CallbackRef<bool(const NetworkMessage&)>;
    bool receive(MessageCallback onMessage);

private:
    // Host text and port to the endpoint of an established connection, looked up once per connection
    // rather than on every send; false when the text names no address.
    bool resolve(const NetworkAddress& address, platform::net::Endpoint& out);
    void forget(const platform::net::Endpoint& endpoint);
    // The failures of send(), logged out of its way.
    [[gnu::cold]] static bool refuseOversized(std::size_t size);
    [[gnu::cold]] static bool sendFailed(const NetworkAddress* address);
    // A packet as a message to onMessage (if it makes one); false when onMessage gives false.
    bool deliver(platform::net::Packet&& packet, std::uint32_t now, MessageCallback onMessage);
    // Transport events and whatever the facilitator sends: logged, and the punch-through's first.
    [[gnu::noinline]] bool receiveEventOrFacilitator(platform::net::Packet&& packet, std::uint32_t now, MessageCallback onMessage);
    bool connectFacilitator(const NetworkAddress& target, const std::string& password, const NetworkAddress& facilitator);
    // What is left of the connection timeout for the join that began at m_attemptStarted: the whole
    // join, through the facilitator or not, gives up within one connection timeout.
    std::uint32_t remainingAttemptMs() const;
    void handleFacilitatorPacket(const platform::net::Packet& packet, int type, std::vector<NetworkMessage>& messages);
    // Clears the attempt and connects to the target directly; when that cannot even start, the
    // caller learns it as a failed connection to the target.
    void fallBack(std::vector<NetworkMessage>& messages);

    platform::net::Transport m_transport;
    std::map<NetworkAddress, platform::net::Endpoint> m_resolved;
    std::map<NetworkAddress, platform::net::Endpoint>::const_iterator m_lastResolved = m_resolved.end();
    bool m_facilitatorAttempt = false;
    platform::net::Endpoint m_facilitator = platform::net::UNASSIGNED_ENDPOINT;
    std::string m_targetHost;
    std::uint16_t m_targetPort = 0;
    std::string m_targetPassword;
    std::uint32_t m_attemptStarted = 0;
};

} // namespace tamsic::network
