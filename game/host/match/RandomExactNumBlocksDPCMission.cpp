/*
 * Completes the mission when the combos of a single own explosion hold exactly the value in
 * blocks; nothing carries over between explosions.
 */
#include "game/host/match/RandomExactNumBlocksDPCMission.h"

#include "game/host/match/ServerPlayer.h"

namespace qv {

RandomExactNumBlocksDPCMission::RandomExactNumBlocksDPCMission(std::int32_t value, GameServer& server, float countdownDuration)
    : DPCMission(DPCMT_RANDOM_EXACT_NUM_BLOCKS, value, DPC_NO_RESOURCE, server, countdownDuration)
{
}

void RandomExactNumBlocksDPCMission::onPlayerCombo(ServerPlayer& player, const ComboList& combos, std::int32_t chainStep)
{
    DPCMission::onPlayerCombo(player, combos, chainStep);
    if (!mayCount(player))
        return;
    std::int64_t blocks = 0;
    if (chainStep == 0)
        for (const BoardCombo& combo : combos)
            blocks += combo.size;
    // With a value of 12, combos of 4 and 8 complete it, while 4 and 9 do not. A chain step
    // reports a count of 0.
    const bool done = chainStep == 0 && blocks == getValue();
    sendPlayerCombo(player, combos, chainStep, {.progress = done, .count = static_cast<std::int32_t>(blocks)});
    if (done)
        onMissionComplete(player.getId());
}

} // namespace qv
