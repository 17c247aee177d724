/*
 * Converts endpoints between host-order numbers, text and the six-byte wire form, and looks up
 * host names. The socket calls work in network byte order, so addresses are swapped on the way in
 * and out of them.
 */
#include "platform/net/Endpoint.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cstring>

namespace platform::net {

std::string Endpoint::hostText() const
{
    in_addr address{};
    address.s_addr = htonl(ip);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

std::string Endpoint::toString() const { return hostText() + ":" + std::to_string(port); }

void Endpoint::writeTo(std::uint8_t* out) const
{
    out[0] = static_cast<std::uint8_t>(ip >> 24);
    out[1] = static_cast<std::uint8_t>(ip >> 16);
    out[2] = static_cast<std::uint8_t>(ip >> 8);
    out[3] = static_cast<std::uint8_t>(ip);
    // The port goes low byte first, unlike the address: port 1000 (0x03E8) is written as 0xE8,
    // 0x03.
    out[4] = static_cast<std::uint8_t>(port);
    out[5] = static_cast<std::uint8_t>(port >> 8);
}

Endpoint Endpoint::readFrom(const std::uint8_t* in)
{
    Endpoint endpoint;
    endpoint.ip = (static_cast<std::uint32_t>(in[0]) << 24) | (static_cast<std::uint32_t>(in[1]) << 16)
        | (static_cast<std::uint32_t>(in[2]) << 8) | in[3];
    endpoint.port = static_cast<std::uint16_t>(in[4] | (in[5] << 8));
    return endpoint;
}

// Sets out only on success. A dotted address is parsed directly; anything else goes to the system
// resolver, which can block the calling thread.
bool resolveEndpoint(const std::string& host, std::uint16_t port, Endpoint& out)
{
    if (host.empty())
        return false;
    in_addr address{};
    if (inet_pton(AF_INET, host.c_str(), &address) != 1) {
        addrinfo hints{};
        // Asking for IPv4 only is what makes the cast to sockaddr_in below valid.
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_DGRAM;
        addrinfo* result = nullptr;
        if (getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || result == nullptr)
            return false;
        // Takes the first address found, copied before the list that holds it is freed.
        address = reinterpret_cast<const sockaddr_in*>(result->ai_addr)->sin_addr;
        freeaddrinfo(result);
    }
    out.ip = ntohl(address.s_addr);
    out.port = port;
    return true;
}

} // namespace platform::net
