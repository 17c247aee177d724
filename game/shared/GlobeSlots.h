#pragma once

#include <cstdint>
#include <span>

namespace qv {

// The globe slots the host gives the players of a game of that player limit, in the order it gives
// them: the players spread over the globe. None for a limit outside 1 to GameNetBase::MAX_PLAYERS.
std::span<const std::int32_t> globeSlotsFor(std::int32_t maxPlayers);

} // namespace qv
