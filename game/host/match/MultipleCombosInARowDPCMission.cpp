/*
 * Counts each player's consecutive qualifying explosions and completes the mission at the second.
 */
#include "game/host/match/MultipleCombosInARowDPCMission.h"

#include "game/host/match/ServerPlayer.h"

namespace qv {

MultipleCombosInARowDPCMission::MultipleCombosInARowDPCMission(std::int32_t value, GameServer& server, float countdownDuration)
    : DPCMission(DPCMT_MULTIPLE_COMBOS_IN_A_ROW, value, DPC_NO_RESOURCE, server, countdownDuration)
{
}

void MultipleCombosInARowDPCMission::onPlayerCombo(ServerPlayer& player, const ComboList& combos, std::int32_t chainStep)
{
    DPCMission::onPlayerCombo(player, combos, chainStep);
    if (!mayCount(player))
        return;
    std::int32_t& inARow = m_progress[player.getId()];
    // A later chain step leaves both flags false, so the run neither grows nor breaks.
    const bool own = chainStep == 0;
    const bool qualified = own && static_cast<std::int32_t>(combos.size()) >= getValue();
    const bool reset = own && !qualified;
    if (qualified)
        ++inARow;
    else if (reset)
        inARow = 0;
    sendPlayerCombo(player, combos, chainStep, {.progress = qualified, .reset = reset});
    // With a value of 3, own explosions of 3, 2, 4 and 3 combos give runs of 1, 0, 1 and 2,
    // completing on the last.
    if (qualified && inARow == 2)
        onMissionComplete(player.getId());
}

} // namespace qv
