#pragma once

namespace qv {

// The least wait for his automatic respawn that a dead player must still have when his entry into the
// dead-puzzler challenge reaches the host, in seconds: with less the challenge cannot be played before
// he is back, and the host refuses the entry. A client stops offering the challenge early enough for its
// way onto the challenge's board to arrive with at least this much of the wait left.
inline constexpr float DPC_ENTRY_LEAST_WAIT = 1.0f;

} // namespace qv
