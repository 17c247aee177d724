#pragma once

#include "engine/network/NetworkAddress.h"
#include "platform/net/Transport.h"

#include <cstdint>
#include <map>
#include <string>

namespace tamsic::network {

// What a NetworkPeer keeps out of its header: the transport, the endpoints its sends were resolved
// to, and the punch-through under way (which facilitator and target it is for, the password that goes
// with the target, and when the join began).
struct NetworkPeerImpl {
    explicit NetworkPeerImpl(std::uint32_t time) : transport(time) {}

    platform::net::Transport transport;
    std::map<NetworkAddress, platform::net::Endpoint> resolved;
    std::map<NetworkAddress, platform::net::Endpoint>::const_iterator lastResolved = resolved.end();
    bool facilitatorAttempt = false;
    platform::net::Endpoint facilitator = platform::net::UNASSIGNED_ENDPOINT;
    std::string targetHost;
    std::uint16_t targetPort = 0;
    std::string targetPassword;
    std::uint32_t attemptStarted = 0;
};

} // namespace tamsic::network
