/*
 * Adds up the full lines in a player's own explosions and completes the mission for him once they
 * reach the value.
 */
#include "game/host/match/RandomLineComboDPCMission.h"

#include "game/host/match/ServerPlayer.h"

namespace qv {

RandomLineComboDPCMission::RandomLineComboDPCMission(std::int32_t value, GameServer& server, float countdownDuration)
    : DPCMission(DPCMT_RANDOM_LINE_COMBO, value, DPC_NO_RESOURCE, server, countdownDuration)
{
}

void RandomLineComboDPCMission::onPlayerCombo(ServerPlayer& player, const ComboList& combos, std::int32_t chainStep)
{
    DPCMission::onPlayerCombo(player, combos, chainStep);
    if (!mayCount(player))
        return;
    std::int32_t& lines = m_progress[player.getId()];
    bool lineProgress = false;
    if (chainStep == 0)
        for (const BoardCombo& combo : combos) {
            // Adding stops once the value is met: with value 5 and 4 so far, a two-line combo
            // gives 6 and later combos are skipped.
            if (combo.lines.empty() || lines >= getValue())
                continue;
            lines += static_cast<std::int32_t>(combo.lines.size());
            lineProgress = true;
        }
    sendPlayerCombo(player, combos, chainStep, {.lineProgress = lineProgress, .linesShown = true});
    // Without lineProgress, an explosion after the goal would complete it again.
    if (lineProgress && lines >= getValue())
        onMissionComplete(player.getId());
}

} // namespace qv
