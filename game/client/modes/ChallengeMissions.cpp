/*
 * Turns the host's mission messages into calls on the challenge HUD, city scores and sounds. The
 * handlers share one piece of state, m_completed: a completion by the local player sets it, and
 * the mission's end reads it to choose whether the loss sounds, then clears it. A completion
 * therefore has to be handled before the end of its mission.
 */
#include "game/client/modes/ChallengeMissions.h"

#include "engine/network/NetworkMessage.h"
#include "game/client/core/GameClient.h"
#include "game/client/core/HostPayload.h"
#include "game/client/modes/ModePlayers.h"
#include "game/client/systems/DPCHud.h"
#include "game/client/world/City.h"
#include "game/shared/DPChallengeCountdownUpdatePayload.h"
#include "game/shared/DPChallengeMissionCompletedPayload.h"
#include "game/shared/DPChallengeMissionPlayerComboPayload.h"
#include "game/shared/DPChallengeMissionStartedPayload.h"
#include "game/shared/Player.h"

namespace qv {

using tamsic::network::NetworkMessage;

// Both hooks must hold a callable: they are called unchecked, and an empty std::function throws
// when called. The HUD may be null.
ChallengeMissions::ChallengeMissions(const ModePlayers& players, std::shared_ptr<DPCHud> hud, Hooks hooks)
    : m_players(&players), m_hud(std::move(hud)), m_hooks(std::move(hooks))
{
}

void ChallengeMissions::onMissionStarted(const NetworkMessage& message) const
{
    DPChallengeMissionStartedPayload started;
    if (!readHostPayload(message, started, "DefaultGameModeClient::onDPCMissionStarted()") || !m_hud)
        return;
    m_hud->setMission(started.missionType, started.value, started.resource);
    m_hud->emptyComboList();
}

void ChallengeMissions::onMissionCompleted(const NetworkMessage& message)
{
    DPChallengeMissionCompletedPayload completed;
    if (!readHostPayload(message, completed, "DefaultGameModeClient::onDPCMissionCompleted()"))
        return;
    GameClient* const client = m_players->getClient();
    Player* const player = client ? client->getPlayerById(completed.id) : nullptr;
    City* const city = player ? m_players->getCityOfPlayer(*player) : nullptr;
    // A null city also stands for no client or an id that finds no player, so one test covers the
    // whole lookup.
    if (city == nullptr || !m_hud)
        return;
    m_hud->missionCompleted(m_players->islandIndexOf(*player));
    city->increaseDPCScore(completed.score);
    // Another player's completion still scores but leaves m_completed alone, so the local player
    // can still hear the loss when the mission ends.
    if (m_players->isLocalPlayer(*player) && player->isInDPC()) {
        m_hooks.playSound("global/sfx/dpc/WinMission");
        m_completed = true;
    }
}

void ChallengeMissions::onMissionEnded()
{
    if (m_hooks.roundRunning() && !m_completed && m_players->localPlayerHas(PLAYER_STATE_IN_DPC))
        m_hooks.playSound("global/sfx/dpc/LoseMission");
    if (m_hud)
        m_hud->missionEnded();
    // Cleared last, after the loss test has read it, and even without a HUD; left set, it would
    // silence the next mission's loss.
    m_completed = false;
}

void ChallengeMissions::onPlayerCombo(const NetworkMessage& message) const
{
    DPChallengeMissionPlayerComboPayload combo;
    if (!readHostPayload(message, combo, "DefaultGameModeClient::onDPCMissionPlayerCombo()") || !m_hud)
        return;
    m_hud->onPlayerCombo(combo.combos, combo.lines, combo.chainStep,
        {.progress = combo.progress,
            .lineProgress = combo.lineProgress,
            .chained = combo.chained,
            .reset = combo.reset,
            .linesShown = combo.linesShown},
        combo.count);
}

void ChallengeMissions::onCountdownUpdate(const NetworkMessage& message) const
{
    DPChallengeCountdownUpdatePayload update;
    if (!readHostPayload(message, update, "DefaultGameModeClient::onDPCCountdownUpdate()"))
        return;
    if (m_hud && m_players->localPlayerHas(PLAYER_STATE_IN_DPC))
        m_hud->updateMissionTimer(update.seconds);
}

} // namespace qv
