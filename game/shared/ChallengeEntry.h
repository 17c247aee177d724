#pragma once

namespace qv {

// The least wait for his automatic respawn that a dead player must still have when his entry into the
// dead-puzzler challenge reaches the host, in seconds: with less the host refuses the entry. A client
// sends the entry as its Start is pressed and stops offering the challenge early enough for it to
// arrive with at least this much of the wait left.
inline constexpr float DPC_ENTRY_LEAST_WAIT = 1.0f;

// The seconds from an entry into the challenge until the player is on its board: the camera's slide
// there. The host keeps them out of what is left of the wait for a mission.
inline constexpr float DPC_WAY_ONTO_BOARD = 2.0f;

// The second a player in the challenge keeps beyond a mission's countdown: the least wait for his
// respawn the host leaves him for a mission is that countdown and this, and a completion that holds
// the others credits their wait for the next mission as that wait and this.
inline constexpr float DPC_MISSION_SPARE = 1.0f;

// How much sooner than the least wait the host asks of an entry a client stops offering Start: the
// entry's way to the host and the answer's way back.
inline constexpr float DPC_ENTRY_ROUND_TRIP = 1.0f;

} // namespace qv
