#pragma once

#include "platform/net/Endpoint.h"
#include "platform/net/PacketBytes.h"

#include <cstdint>

namespace platform::net {

// What the transport hands up: either a connection event it made itself (first byte a PacketType), or
// the bytes a connected remote system sent, exactly as sent. Events never come from the wire, so a
// remote system cannot fake one.
struct Packet {
    Endpoint sender;
    PacketBytes data;
    bool fromTransport = false;
};

// The first byte of transport events. The numbers follow the peer library the game was designed
// around, so the network layer above can keep one table for them.
namespace PacketType {
inline constexpr std::uint8_t UNCONNECTED_PING = 1;         // a ping arrived from an unconnected system
inline constexpr std::uint8_t CONNECTION_ACCEPTED = 14;     // our connection attempt was accepted
inline constexpr std::uint8_t CONNECTION_ATTEMPT_FAILED = 15; // then: the endpoint we tried (6 bytes)
inline constexpr std::uint8_t ALREADY_CONNECTED = 16;       // the remote already has a connection from us
inline constexpr std::uint8_t NEW_INCOMING_CONNECTION = 17;
inline constexpr std::uint8_t NO_FREE_INCOMING_CONNECTIONS = 18;
inline constexpr std::uint8_t DISCONNECTION_NOTIFICATION = 19; // the remote closed the connection
inline constexpr std::uint8_t CONNECTION_LOST = 20;           // the remote stopped answering
inline constexpr std::uint8_t INVALID_PASSWORD = 23;
inline constexpr std::uint8_t TIMESTAMP = 25;                 // marks a time stamp at the start of a frame
inline constexpr std::uint8_t UNCONNECTED_PONG = 26;          // then: echoed ping time (u32 LE), responder data
inline constexpr std::uint8_t NAT_TARGET_NOT_CONNECTED = 63;  // then: the target endpoint (6 bytes)
inline constexpr std::uint8_t NAT_TARGET_CONNECTION_LOST = 64; // then: the target endpoint (6 bytes)
} // namespace PacketType

} // namespace platform::net
