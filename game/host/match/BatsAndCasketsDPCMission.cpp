/*
 * Completes the mission when one combo list at chain step 0 holds Attack and Disrupt together and
 * no other kind.
 */
#include "game/host/match/BatsAndCasketsDPCMission.h"

#include "game/host/match/ServerPlayer.h"

namespace qv {

BatsAndCasketsDPCMission::BatsAndCasketsDPCMission(GameServer& server, float countdownDuration)
    : DPCMission(DPCMT_BATS_AND_CASKETS, -1, DPC_NO_RESOURCE, server, countdownDuration)
{
}

void BatsAndCasketsDPCMission::onPlayerCombo(ServerPlayer& player, const ComboList& combos, std::int32_t chainStep)
{
    DPCMission::onPlayerCombo(player, combos, chainStep);
    if (!mayCount(player))
        return;
    // Step 0 is required: the same two kinds at chainStep 1 leave done false and are only
    // reported.
    const bool done = chainStep == 0 && holdsOnlyBoth(combos, BlockKind::Attack, BlockKind::Disrupt);
    sendPlayerCombo(player, combos, chainStep, {.progress = done});
    if (done)
        onMissionComplete(player.getId());
}

} // namespace qv
