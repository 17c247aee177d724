/*
 * Adds up, per player, the blocks in combos of the mission's kind, and completes the mission once
 * the total reaches the value.
 */
#include "game/host/match/RandomBlocksOfOneTypeDPCMission.h"

#include "game/host/match/ServerPlayer.h"

namespace qv {

RandomBlocksOfOneTypeDPCMission::RandomBlocksOfOneTypeDPCMission(std::int32_t value, BlockKind kind, GameServer& server, float countdownDuration)
    : DPCMission(DPCMT_RANDOM_BLOCKS_OF_ONE_TYPE, value, toWire(kind), server, countdownDuration)
{
}

void RandomBlocksOfOneTypeDPCMission::onPlayerCombo(ServerPlayer& player, const ComboList& combos, std::int32_t chainStep)
{
    DPCMission::onPlayerCombo(player, combos, chainStep);
    if (!mayCount(player))
        return;
    std::int32_t& blocks = m_progress[player.getId()];
    std::int32_t counted = 0;
    // A combo counts with its whole size, so the total may overshoot: with a value of 10 and 8 so
    // far, matching combos of 4 and 3 give 12, and the second is skipped.
    for (const BoardCombo& combo : combos)
        if (combo.kind == getBlockKind() && blocks < getValue()) {
            blocks += static_cast<std::int32_t>(combo.size);
            counted += static_cast<std::int32_t>(combo.size);
        }
    sendPlayerCombo(player, combos, chainStep, {.progress = counted > 0, .count = counted});
    if (counted > 0 && blocks >= getValue())
        onMissionComplete(player.getId());
}

} // namespace qv
