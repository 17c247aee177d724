/*
 * Completes the mission for a player whose single explosion is both big enough and of one block
 * kind throughout, after the base class has seen the report.
 */
#include "game/host/match/SizedComboOfOneTypeDPCMission.h"

#include "game/host/match/ServerPlayer.h"

#include <algorithm>

namespace qv {

SizedComboOfOneTypeDPCMission::SizedComboOfOneTypeDPCMission(std::int32_t value, BlockKind kind, GameServer& server, float countdownDuration)
    : DPCMission(DPCMT_SIZED_COMBO_OF_ONE_TYPE, value, toWire(kind), server, countdownDuration)
{
}

void SizedComboOfOneTypeDPCMission::onPlayerCombo(ServerPlayer& player, const ComboList& combos, std::int32_t chainStep)
{
    DPCMission::onPlayerCombo(player, combos, chainStep);
    if (!mayCount(player))
        return;
    // all_of is true for an empty list, so it is the size test below that turns an empty explosion
    // down, for a value of 1 or more.
    const bool allOfKind = std::all_of(
        combos.begin(), combos.end(), [this](const BoardCombo& combo) { return combo.kind == getBlockKind(); });
    const bool done = chainStep == 0 && allOfKind && static_cast<std::int32_t>(combos.size()) >= getValue();
    sendPlayerCombo(player, combos, chainStep, {.progress = done});
    if (done)
        onMissionComplete(player.getId());
}

} // namespace qv
