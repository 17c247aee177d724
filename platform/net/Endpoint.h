#pragma once

#include <cstdint>
#include <string>

namespace platform::net {

// A resolved IPv4 endpoint: the address in host byte order (a.b.c.d is a << 24 | ... | d) and a port.
struct Endpoint {
    std::uint32_t ip = 0xFFFFFFFFu;
    std::uint16_t port = 0xFFFFu;

    bool operator==(const Endpoint& other) const = default;

    // The dotted text of the address, without the port.
    std::string hostText() const;
    std::string toString() const;
    bool isUnassigned() const;

    // Six bytes: the address in network order, then the port little-endian.
    static constexpr std::size_t WIRE_SIZE = 6;
    void writeTo(std::uint8_t* out) const;
    static Endpoint readFrom(const std::uint8_t* in);
};

inline constexpr Endpoint UNASSIGNED_ENDPOINT{};

// Asked of every packet that arrives, so it stays inline.
inline bool Endpoint::isUnassigned() const { return *this == UNASSIGNED_ENDPOINT; }

// Dotted text or a host name (resolved by the system); false when it names no IPv4 address.
bool resolveEndpoint(const std::string& host, std::uint16_t port, Endpoint& out);

} // namespace platform::net
