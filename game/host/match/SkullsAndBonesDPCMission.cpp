/*
 * Completes the mission for a player whose single explosion mixes the two wanted block kinds and
 * holds no other, after the base class has seen the report.
 */
#include "game/host/match/SkullsAndBonesDPCMission.h"

#include "game/host/match/ServerPlayer.h"

namespace qv {

SkullsAndBonesDPCMission::SkullsAndBonesDPCMission(GameServer& server, float countdownDuration)
    : DPCMission(DPCMT_SKULLS_AND_BONES, -1, DPC_NO_RESOURCE, server, countdownDuration)
{
}

void SkullsAndBonesDPCMission::onPlayerCombo(ServerPlayer& player, const ComboList& combos, std::int32_t chainStep)
{
    DPCMission::onPlayerCombo(player, combos, chainStep);
    if (!mayCount(player))
        return;
    // A later chain step is still told on below, but without progress.
    const bool done = chainStep == 0 && holdsOnlyBoth(combos, BlockKind::Defense, BlockKind::Boost);
    sendPlayerCombo(player, combos, chainStep, {.progress = done});
    if (done)
        onMissionComplete(player.getId());
}

} // namespace qv
