/*
 * Maps each failure or loss reason to a fixed log text in static storage, so callers never free
 * the result.
 */
#include "engine/network/ConnectionReason.h"

namespace tamsic::network {

const wchar_t* reasonText(ConnectionFailure reason)
{
    switch (reason) {
    case ConnectionFailure::InvalidPassword: return L"NetworkPeer: Connection request failed: Invalid password! Connection:";
    case ConnectionFailure::PeerFull: return L"NetworkPeer: Connection request failed: Peer is full! Connection:";
    case ConnectionFailure::ConnectionAttempt: return L"NetworkPeer: Connection request failed: Connection failed! Connection:";
    // Unlike the texts above, this one does not end in "Connection:", so nothing is expected to
    // follow it.
    case ConnectionFailure::NatTargetNotConnected: return L"NetworkPeer: NAT Punchthrough connection request failed!";
    }
    // Reached by a number cast to the enum that matches no enumerator, such as 4; callers must
    // check for null.
    return nullptr;
}

const wchar_t* reasonText(ConnectionLoss reason)
{
    switch (reason) {
    case ConnectionLoss::PeerShutDown: return L"NetworkPeer: Connection lost: Peer was shut down! Connection:";
    case ConnectionLoss::TimedOut: return L"NetworkPeer: Connection lost: Connection timed out! Connection:";
    case ConnectionLoss::NatTarget: return L"NetworkPeer: NAT Punchthrough connection lost!";
    }
    return nullptr;
}

} // namespace tamsic::network
