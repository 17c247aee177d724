/*
 * Adds up each player's chain counts over his completed sequences and completes the mission when
 * the sum reaches the value.
 */
#include "game/host/match/RandomChainComboDPCMission.h"

#include "game/host/match/ServerPlayer.h"

namespace qv {

RandomChainComboDPCMission::RandomChainComboDPCMission(std::int32_t value, GameServer& server, float countdownDuration)
    : DPCMission(DPCMT_RANDOM_CHAIN_COMBO, value, DPC_NO_RESOURCE, server, countdownDuration)
{
}

void RandomChainComboDPCMission::onPlayerCompleteCombo(ServerPlayer& player, const ChainWaves& waves, std::int32_t chainCount)
{
    if (!mayCount(player))
        return;
    std::int32_t& chains = m_progress[player.getId()];
    if (chainCount != 0)
        chains += chainCount;
    sendPlayerProgress(player, waves, chainCount, {.progress = chainCount > 0});
    // With a value of 5, counts of 3, 0 and 4 give sums of 3, 3 and 7; a sequence without chains
    // never completes it.
    if (chainCount != 0 && chains >= getValue())
        onMissionComplete(player.getId());
}

} // namespace qv
