#pragma once

#include "engine/network/MessageName.h"

#include <array>
#include <cstdint>

// The messages the peer makes from connection events and unconnected traffic, each listed once;
// the id constants (named as the messages) and the table of names and ids come from this list.
#define TAMSIC_NETWORK_MESSAGES(X) \
    X(InvalidMessage)              \
    X(ConnectionRequestAccepted)   \
    X(ConnectionRequestFailed)     \
    X(PeerConnected)               \
    X(ConnectionLost)              \
    X(Pong)                        \
    X(Ping)

namespace tamsic::network {

namespace msg {

TAMSIC_NETWORK_MESSAGES(TAMSIC_MESSAGE_ID)

inline constexpr std::array NETWORK_MESSAGES = {TAMSIC_NETWORK_MESSAGES(TAMSIC_MESSAGE_NAME)};

} // namespace msg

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
