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

} // namespace tamsic::network
