#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace tamsic::network {

// An endpoint as the user or the configuration gave it: host text (dotted address or name) and port.
// Host texts compare byte for byte, so "localhost" and "127.0.0.1" are different addresses.
struct NetworkAddress {
    std::string host;
    std::int32_t port = 0;

    NetworkAddress() = default;
    NetworkAddress(std::string host_, std::int32_t port_) : host(std::move(host_)), port(port_) {}

    bool operator==(const NetworkAddress& other) const = default;
    bool operator<(const NetworkAddress& other) const
    {
        return host != other.host ? host < other.host : port < other.port;
    }
};

// "No address": port 65536 is one above the largest port, so it never names a real endpoint.
inline const NetworkAddress UNASSIGNED_NETWORK_ADDRESS{"255.255.255.255", 65536};

// "host:port": how log lines, and the log limiter's counts, name a connection.
std::wstring connectionName(const NetworkAddress& address);
std::wostream& operator<<(std::wostream& stream, const NetworkAddress& address);

} // namespace tamsic::network
