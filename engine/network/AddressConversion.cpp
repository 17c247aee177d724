/*
 * Converts between transport endpoints and host-and-port addresses, with the unassigned endpoint
 * mapped to its own constant.
 */
#include "engine/network/AddressConversion.h"

namespace tamsic::network {

NetworkAddress toNetworkAddress(const platform::net::Endpoint& endpoint)
{
    if (endpoint.isUnassigned())
        return UNASSIGNED_NETWORK_ADDRESS;
    return NetworkAddress(endpoint.hostText(), endpoint.port);
}

bool toEndpoint(const NetworkAddress& address, platform::net::Endpoint& out)
{
    // Checked before the cast to 16 bits, which would turn 65536 into port 0.
    if (address.port < 0 || address.port > 0xFFFF)
        return false;
    return platform::net::resolveEndpoint(address.host, static_cast<std::uint16_t>(address.port), out);
}

} // namespace tamsic::network
