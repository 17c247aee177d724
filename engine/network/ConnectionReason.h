#pragma once

#include <cstdint>

namespace tamsic::network {

// Why a connection attempt failed: the 32-bit value a "ConnectionRequestFailed" message carries.
enum class ConnectionFailure : std::int32_t {
    InvalidPassword = 0,
    PeerFull = 1,
    ConnectionAttempt = 2,
    NatTargetNotConnected = 3,
};

// Why an established connection ended: the 32-bit value a "ConnectionLost" message carries.
enum class ConnectionLoss : std::int32_t {
    PeerShutDown = 0,
    TimedOut = 1,
    NatTarget = 2,
};

// The peer's log line for a reason; nullptr for a value that names no reason.
const wchar_t* reasonText(ConnectionFailure reason);
const wchar_t* reasonText(ConnectionLoss reason);

} // namespace tamsic::network
