/*
 * Passes each combo report to the base class, tells it on with its progress, and completes the
 * mission when a single explosion is big enough.
 */
#include "game/host/match/SizedComboDPCMission.h"

#include "game/host/match/ServerPlayer.h"

namespace qv {

SizedComboDPCMission::SizedComboDPCMission(std::int32_t value, GameServer& server, float countdownDuration)
    : DPCMission(DPCMT_SIZED_COMBO, value, DPC_NO_RESOURCE, server, countdownDuration)
{
}

void SizedComboDPCMission::onPlayerCombo(ServerPlayer& player, const ComboList& combos, std::int32_t chainStep)
{
    DPCMission::onPlayerCombo(player, combos, chainStep);
    if (!mayCount(player))
        return;
    // Only chain step 0 counts: with a value of 3, three combos at step 0 complete it, five at
    // step 1 do not.
    const bool done = chainStep == 0 && static_cast<std::int32_t>(combos.size()) >= getValue();
    sendPlayerCombo(player, combos, chainStep, {.progress = done});
    if (done)
        onMissionComplete(player.getId());
}

} // namespace qv
