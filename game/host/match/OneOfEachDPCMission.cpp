/*
 * Remembers per player which of three feats he has shown, and completes the mission when all three
 * are set, whatever explosions they came from.
 */
#include "game/host/match/OneOfEachDPCMission.h"

#include "game/host/match/ServerPlayer.h"

namespace qv {

OneOfEachDPCMission::OneOfEachDPCMission(GameServer& server, float countdownDuration)
    : DPCMission(DPCMT_ONE_OF_EACH, -1, DPC_NO_RESOURCE, server, countdownDuration)
{
}

void OneOfEachDPCMission::onPlayerCombo(ServerPlayer& player, const ComboList& combos, std::int32_t chainStep)
{
    DPCMission::onPlayerCombo(player, combos, chainStep);
    if (!mayCount(player))
        return;
    Seen& seen = m_seen[player.getId()];
    bool progress = false;
    bool lineProgress = false;
    // Chain steps set only the chain flag; their combos are not looked at, so lines in them do not
    // count.
    if (chainStep > 0) {
        progress = !seen.chain;
        seen.chain = true;
    }
    else {
        for (const BoardCombo& combo : combos) {
            const bool withLines = !combo.lines.empty();
            bool& flag = withLines ? seen.lineCombo : seen.plainCombo;
            // Progress is reported only when a flag is first set: two plain combos in one
            // explosion give one progress.
            if (!flag)
                (withLines ? lineProgress : progress) = true;
            flag = true;
        }
    }
    sendPlayerCombo(
        player, combos, chainStep, {.progress = progress, .lineProgress = lineProgress, .linesShown = true});
    if (seen.chain && seen.plainCombo && seen.lineCombo)
        onMissionComplete(player.getId());
}

} // namespace qv
