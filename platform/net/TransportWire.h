#pragma once

// Wire constants and byte helpers shared by the transport's source files. Outside platform/net only
// tools that speak the transport's handshake by hand (the load program's out-of-order flooder) include
// this, so what they send stays what the transport sends.

#include "platform/net/Endpoint.h"

#include <enet/enet.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <vector>

namespace platform::net::wire {

inline constexpr std::size_t CHANNELS = 3;
inline constexpr std::uint8_t CONTROL_CHANNEL = 2;
// Slots beyond the connection limit, so a full transport can still tell a newcomer that it is full.
inline constexpr std::size_t SPARE_SLOTS = 4;
inline constexpr std::size_t MAX_SLOTS = 4000;
inline constexpr std::size_t MAX_PACKET_SIZE = std::size_t{2} * 1024 * 1024;
inline constexpr int MAX_EVENTS_PER_SERVICE = 4096;
// ENet's peer id and flags: a shorter datagram is junk. ENet's read ends at an empty one as if the
// socket were drained, so these are dropped before ENet gets to them.
inline constexpr std::size_t MIN_DATAGRAM_SIZE = 2;
// What one service() reads at most, junk included: far more than a step of a flooded port brings.
inline constexpr std::uint32_t MAX_DATAGRAMS_PER_SERVICE = 64 * 1024;
// The socket's receive buffer: room for a burst of datagrams that arrives while a busy pass has not
// read the socket yet, so a flood does not push out the honest peers' datagrams. The kernel caps it
// at its own maximum.
inline constexpr int RECEIVE_BUFFER_BYTES = 4 * 1024 * 1024;
// Pongs sent in one second at most, to everybody together: browsers ping a few times a second.
inline constexpr std::uint32_t MAX_PONGS_PER_SECOND = 256;
inline constexpr std::size_t COMPACT_INCOMING_AT = 1024;
inline constexpr std::size_t MAX_EARLY_PACKETS = 256;
// Far more than the game sends before a welcome, far less than 256 packets of the largest size.
inline constexpr std::size_t MAX_EARLY_BYTES = 2 * MAX_PACKET_SIZE;
inline constexpr std::size_t MAX_NAT_ATTEMPTS = 16;
inline constexpr std::size_t MAX_PENDING_PONGS = 16;
inline constexpr std::uint32_t PONG_REASSEMBLY_MS = 5000;
inline constexpr std::size_t PONG_CHUNK = 1024;
inline constexpr int PUNCH_DATAGRAMS = 3;
inline constexpr std::size_t MAX_PASSWORD_LENGTH = 1024;
// How long a freed ENet peer we dialled on rests before it is used again. A remote resends its close
// until it hears our acknowledgement, and ENet lets such a late copy through to a peer that is dialling
// anew (its session is not agreed yet), which would end the new attempt at once.
inline constexpr std::uint32_t PEER_REST_MS = 2000;

// Sent with every ENet connect, so strangers speaking plain ENet are turned away at once.
inline constexpr enet_uint32 PROTOCOL_MAGIC = 0x51565431;
// Carried by every disconnect we send: a disconnect without it is a timeout.
inline constexpr enet_uint32 GRACEFUL_CLOSE = 0x51564459;

// Handshake and punch-through messages on the control channel.
enum Control : std::uint8_t {
    HELLO = 1,              // u16 password length, password, the endpoint we dialled (6)
    WELCOME = 2,            // the connector's endpoint as the acceptor sees it (6)
    REFUSE = 3,             // u8 reason
    PUNCH_REQUEST = 4,      // target endpoint (6)
    PUNCH_NOT_CONNECTED = 5, // target endpoint (6)
    PUNCH_INTRODUCE = 6,    // the other side's endpoint (6): open the way toward it
    PUNCH_GO = 7,           // target endpoint (6): the target expects us now
};

enum RefuseReason : std::uint8_t { REFUSE_PASSWORD = 0, REFUSE_FULL = 1, REFUSE_ALREADY_CONNECTED = 2 };

// Offline datagrams start with bytes no ENet datagram of ours can start with (ENet's compressed flag
// and the connect peer id), then a type.
inline constexpr std::uint8_t OFFLINE_MAGIC[4] = {0xFF, 0xFF, 'Q', 'V'};
enum Offline : std::uint8_t {
    OFFLINE_PING = 1,  // u8 flags (1: answer only while accepting), u32 time
    OFFLINE_PONG = 2,  // u32 echoed time, u16 total data length, u16 offset, chunk
    OFFLINE_PUNCH = 3, // nothing: it only opens the way through the sender's router
};

inline Endpoint toEndpoint(const ENetAddress& address)
{
    return Endpoint{ENET_NET_TO_HOST_32(address.host), address.port};
}

inline ENetAddress toEnetAddress(const Endpoint& endpoint)
{
    ENetAddress address{};
    address.host = ENET_HOST_TO_NET_32(endpoint.ip);
    address.port = endpoint.port;
    return address;
}

inline void appendEndpoint(std::vector<std::uint8_t>& out, const Endpoint& endpoint)
{
    std::uint8_t bytes[Endpoint::WIRE_SIZE];
    endpoint.writeTo(bytes);
    out.insert(out.end(), bytes, bytes + Endpoint::WIRE_SIZE);
}

inline void appendU32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

inline void appendU16(std::vector<std::uint8_t>& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline std::uint32_t readU32(const std::uint8_t* in)
{
    return static_cast<std::uint32_t>(in[0]) | (static_cast<std::uint32_t>(in[1]) << 8)
        | (static_cast<std::uint32_t>(in[2]) << 16) | (static_cast<std::uint32_t>(in[3]) << 24);
}

inline std::uint16_t readU16(const std::uint8_t* in) { return static_cast<std::uint16_t>(in[0] | (in[1] << 8)); }

// What a connector sends first on the control channel once ENet has connected.
inline std::vector<std::uint8_t> helloMessage(std::string_view password, const Endpoint& dialled)
{
    std::vector<std::uint8_t> hello;
    hello.reserve(3 + password.size() + Endpoint::WIRE_SIZE);
    hello.push_back(HELLO);
    appendU16(hello, static_cast<std::uint16_t>(password.size()));
    hello.insert(hello.end(), password.begin(), password.end());
    appendEndpoint(hello, dialled);
    return hello;
}

inline std::vector<std::uint8_t> offlineHeader(std::uint8_t type)
{
    std::vector<std::uint8_t> datagram(std::begin(OFFLINE_MAGIC), std::end(OFFLINE_MAGIC));
    datagram.push_back(type);
    return datagram;
}

} // namespace platform::net::wire
