/*
 * Holds one slot order per player limit and hands it out as a view of static data.
 */
#include "game/shared/GlobeSlots.h"

#include "game/shared/GameNetBase.h"

#include <array>
#include <vector>

namespace qv {

namespace {

const std::array<std::vector<std::int32_t>, GameNetBase::MAX_PLAYERS> GLOBE_SLOTS = {{
    {0},
    {0, 3},
    {0, 2, 4},
    {0, 3, 4, 1},
    {0, 3, 4, 1, 2},
    {0, 3, 4, 1, 2, 5},
}};

} // namespace

std::span<const std::int32_t> globeSlotsFor(std::int32_t maxPlayers)
{
    if (maxPlayers < 1 || maxPlayers > GameNetBase::MAX_PLAYERS)
        return {};
    // Row 0 is for one player, so a limit of 3 reads row 2: slots 0, 2, 4.
    return GLOBE_SLOTS[static_cast<std::size_t>(maxPlayers - 1)];
}

} // namespace qv
