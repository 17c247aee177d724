#pragma once

#include "engine/network/MessageFrame.h"
#include "engine/network/NetworkPeer.h"

namespace tamsic::session {

// What one connection may make a host hold and do before its datagrams are read: a host may be open to
// the Internet, and ENet alone would let each connection's packets hold 32 MB waiting out of order,
// not counting what it keeps for each of them (far more than a one-byte packet's own byte), and walk
// back past all of them for every packet it gets.
//
// A client sends its host small messages (a board action, a chat line of 120 characters, its join
// request: well under a kilobyte each), and the host queues at most 256 of a player's board actions:
// what an honest client has in flight stays far under 100 KB however it is held, each held packet
// counted with what ENet keeps for it besides its bytes. The bound is twice the largest frame a peer
// takes, so every message a peer may send is taken. The work is counted in packets looked at: an
// honest client sends a few packets at each of the host's 62.5 steps a second and acknowledges what
// the host sends it, some hundreds a second together (about 1,600 at most in the loopback matches of
// the tests); the share is ten times that.
inline constexpr network::NetworkPeer::ConnectionBounds HOST_CONNECTION_BOUNDS{
    .maxWaitingBytes = 2 * (network::MessageFrame::HEADER_SIZE + network::MessageFrame::MAX_PAYLOAD),
    .maxWorkPerSecond = 16384,
};

} // namespace tamsic::session
