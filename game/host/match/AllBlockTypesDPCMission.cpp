/*
 * Checks each explosion for combos of all four resource kinds, counts the matching ones per player
 * and completes the mission for the player whose count reaches the value.
 */
#include "game/host/match/AllBlockTypesDPCMission.h"

#include "game/host/match/ServerPlayer.h"

#include <algorithm>
#include <array>

namespace qv {

AllBlockTypesDPCMission::AllBlockTypesDPCMission(std::int32_t value, GameServer& server, float countdownDuration)
    : DPCMission(DPCMT_RANDOM_ALL_BLOCK_TYPES, value, DPC_NO_RESOURCE, server, countdownDuration)
{
}

void AllBlockTypesDPCMission::onPlayerCombo(ServerPlayer& player, const ComboList& combos, std::int32_t chainStep)
{
    DPCMission::onPlayerCombo(player, combos, chainStep);
    if (!mayCount(player))
        return;
    std::array<bool, 4> kinds{};
    // Poison is skipped before its wire value could index the array, which has four slots.
    for (const BoardCombo& combo : combos)
        if (combo.kind != BlockKind::Poison)
            kinds[static_cast<std::size_t>(toWire(combo.kind))] = true;
    // Only step 0 counts, so a chain reaction that shows all four kinds adds nothing.
    const bool allKinds = chainStep == 0 && std::all_of(kinds.begin(), kinds.end(), [](bool seen) { return seen; });
    std::int32_t& count = m_progress[player.getId()];
    if (allKinds)
        ++count;
    sendPlayerCombo(player, combos, chainStep, {.progress = allKinds});
    if (allKinds && count >= getValue())
        onMissionComplete(player.getId());
}

} // namespace qv
