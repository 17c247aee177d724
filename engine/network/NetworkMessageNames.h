#pragma once

#include "engine/network/HashString.h"

#include <cstdint>

namespace tamsic::network {

// Ids of the messages the peer makes from connection events and unconnected traffic.
inline constexpr std::uint32_t INVALID_MESSAGE_ID = hashString("InvalidMessage");
inline constexpr std::uint32_t CONNECTION_REQUEST_ACCEPTED_ID = hashString("ConnectionRequestAccepted");
inline constexpr std::uint32_t CONNECTION_REQUEST_FAILED_ID = hashString("ConnectionRequestFailed");
inline constexpr std::uint32_t PEER_CONNECTED_ID = hashString("PeerConnected");
inline constexpr std::uint32_t CONNECTION_LOST_ID = hashString("ConnectionLost");
inline constexpr std::uint32_t PONG_ID = hashString("Pong");
inline constexpr std::uint32_t PING_ID = hashString("Ping");

// Reasons carried as a 32-bit value by "ConnectionRequestFailed".
inline constexpr std::int32_t FAILED_INVALID_PASSWORD = 0;
inline constexpr std::int32_t FAILED_PEER_FULL = 1;
inline constexpr std::int32_t FAILED_CONNECTION_ATTEMPT = 2;
inline constexpr std::int32_t FAILED_NAT_TARGET_NOT_CONNECTED = 3;

// Reasons carried as a 32-bit value by "ConnectionLost".
inline constexpr std::int32_t LOST_PEER_SHUT_DOWN = 0;
inline constexpr std::int32_t LOST_TIMED_OUT = 1;
inline constexpr std::int32_t LOST_NAT_TARGET = 2;

} // namespace tamsic::network
