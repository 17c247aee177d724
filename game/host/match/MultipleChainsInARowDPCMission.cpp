/*
 * Sums the chain counts of each player's completed sequences and completes the mission once the
 * sum reaches the value.
 */
#include "game/host/match/MultipleChainsInARowDPCMission.h"

#include "game/host/match/ServerPlayer.h"

namespace qv {

MultipleChainsInARowDPCMission::MultipleChainsInARowDPCMission(std::int32_t value, GameServer& server, float countdownDuration)
    : DPCMission(DPCMT_MULTIPLE_CHAINS_IN_A_ROW, value, DPC_NO_RESOURCE, server, countdownDuration)
{
}

void MultipleChainsInARowDPCMission::onPlayerCompleteCombo(ServerPlayer& player, const ChainWaves& waves, std::int32_t chainCount)
{
    if (!mayCount(player))
        return;
    std::int32_t& chains = m_progress[player.getId()];
    const bool reset = chainCount <= 0;
    // With a value of 5, counts of 2, 0, 3 and 2 give sums of 2, 0, 3 and 5, so the fourth
    // sequence completes it.
    chains = reset ? 0 : chains + chainCount;
    sendPlayerProgress(player, waves, chainCount, {.progress = chainCount > 0, .reset = reset});
    if (!reset && chains >= getValue())
        onMissionComplete(player.getId());
}

} // namespace qv
