#pragma once

#include "engine/network/NetworkAddress.h"
#include "platform/net/Endpoint.h"

namespace tamsic::network {

// The dotted address and the port of a transport endpoint.
NetworkAddress toNetworkAddress(const platform::net::Endpoint& endpoint);

// Resolves host text and port; false for a port outside 0..65535 or a host that names no address.
bool toEndpoint(const NetworkAddress& address, platform::net::Endpoint& out);

} // namespace tamsic::network
