/*
 * Counts the combos of each player's own explosions, ignoring chain steps, and completes the
 * mission at the value.
 */
#include "game/host/match/RandomComboDPCMission.h"

#include "game/host/match/ServerPlayer.h"

namespace qv {

RandomComboDPCMission::RandomComboDPCMission(std::int32_t value, GameServer& server, float countdownDuration)
    : DPCMission(DPCMT_RANDOM_COMBO, value, DPC_NO_RESOURCE, server, countdownDuration)
{
}

void RandomComboDPCMission::onPlayerCombo(ServerPlayer& player, const ComboList& combos, std::int32_t chainStep)
{
    DPCMission::onPlayerCombo(player, combos, chainStep);
    if (!mayCount(player))
        return;
    std::int32_t& count = m_progress[player.getId()];
    bool counted = false;
    // The loop stops at the value, so the equality test below is exact: with a value of 5 and 4 so
    // far, three combos give 5, not 7.
    if (chainStep == 0)
        for (std::size_t i = 0; i < combos.size() && count < getValue(); ++i) {
            ++count;
            counted = true;
        }
    sendPlayerCombo(player, combos, chainStep, {.progress = counted});
    if (counted && count == getValue())
        onMissionComplete(player.getId());
}

} // namespace qv
