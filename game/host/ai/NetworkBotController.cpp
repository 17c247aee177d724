/*
 * Decides at each step which of the bot's activities gets the time: waiting to enter the
 * challenge, working off a mission, or ticking the state tree. Kills and missions arrive through
 * callbacks that only store a pending flag or a pointer, together with a time; update then counts
 * these down. The ability system, bot, settings and mission are held as plain pointers and must
 * outlive their use here.
 */
#include "game/host/ai/NetworkBotController.h"

#include "engine/core/Random.h"
#include "game/host/ai/AILog.h"
#include "game/host/ai/AISettings.h"
#include "game/host/ai/AIState.h"
#include "game/host/ai/AIStateFactory.h"
#include "game/host/match/BaseGameModeServer.h"
#include "game/host/match/BotServerPlayer.h"
#include "game/host/match/DPCMission.h"
#include "game/host/match/GameServer.h"

#include <algorithm>

namespace qv {

NetworkBotController::NetworkBotController(ResourceAbilitySystemServer& abilitySystem, BotServerPlayer& bot,
    std::int32_t difficulty, const tamsic::util::ConfigFile& gameRules, const tamsic::util::ConfigFile& aiSettings)
    : m_difficulty(difficulty),
      m_gameRules(&gameRules),
      m_aiSettings(&aiSettings),
      m_abilitySystem(&abilitySystem),
      m_bot(&bot),
      m_dpcMinTime(aisettings::readNonNegative(aiSettings, "DPCMinTime", 5.0f)),
      m_dpcMaxTime(aisettings::readNonNegative(aiSettings, "DPCMaxTime", 10.0f)),
      m_dpcStartTime(aisettings::readNonNegative(aiSettings, "DPCStartTime", 4.0f))
{
    m_root = createAIStateOrThrow("NetworkBot");
    // The owner is set before the start, since the states read their settings and frame time
    // through it.
    m_root->setOwner(this);
    m_root->start();
}

NetworkBotController::~NetworkBotController()
{
    // Done in the body, while the members that the states can reach through their owner still
    // exist.
    m_root->exitChain();
}

void NetworkBotController::onAbilityStarted(const std::shared_ptr<ResourceAbility>& ability, ResourceAbilityType)
{
    m_root->forwardMessage(ability);
}

void NetworkBotController::update(float dt)
{
    // Stored first: both the mission countdown and the states read it during this step.
    m_frameTime = dt;
    const std::shared_ptr<BaseGameModeServer> mode = m_bot->getGameServer().getGameMode();
    const bool deathmatch = mode && mode->getGameModeType() == GameModeType::Deathmatch;
    // Leaving here freezes the entry wait and the mission time as well.
    if (deathmatch && mode->isMatchEndTimerRunning())
        return;
    if (updateEntryCountdown(dt))
        return;
    if (m_bot->isInDPC() && m_mission != nullptr) {
        completeDPCMission();
        return;
    }
    if (mode && mode->isSuddenDeath() && !m_bot->isInSuddenDeath())
        return;
    // The root stays alive for its own step, whatever the step sets off.
    const std::shared_ptr<AIState> root = m_root;
    root->tick();
}

bool NetworkBotController::updateEntryCountdown(float dt)
{
    if (!m_entryPending)
        return false;
    const std::shared_ptr<BaseGameModeServer> mode = m_bot->getGameServer().getGameMode();
    if (mode && mode->getGameModeType() == GameModeType::Deathmatch && mode->isSuddenDeath()) {
        cancelEntry();
        return true;
    }
    // Back to life or already in it: only a dead bot outside the challenge may ask to enter.
    if (!m_bot->isDead() || m_bot->isInDPC()) {
        cancelEntry();
        // False lets the rest of update go on in this same step.
        return false;
    }
    m_entryCountdown -= dt;
    if (m_entryCountdown <= 0.0f) {
        // Cleared before the call, so a wait started during enterDPC would not be wiped.
        cancelEntry();
        aiLog("Bot enters dpc");
        if (mode)
            mode->enterDPC(*m_bot);
    }
    return true;
}

void NetworkBotController::cancelEntry()
{
    m_entryPending = false;
    m_entryCountdown = 0.0f;
}

void NetworkBotController::completeDPCMission()
{
    m_missionTime -= m_frameTime;
    if (m_missionTime > 0.0f)
        return;
    aiLog("Completed dpc mission");
    DPCMission* const mission = m_mission;
    // Cleared before the report, so that a new mission handed over during the call is kept.
    m_mission = nullptr;
    mission->onMissionComplete(m_bot->getId());
}

void NetworkBotController::onDPCMission(DPCMission* mission)
{
    m_mission = mission;
    if (mission == nullptr) {
        aiLog("DPC mission cleared");
        return;
    }
    aiLog("Got new dpc mission");
    // A maximum below the minimum is raised to it: a minimum of 5 and a maximum of 3 give 5.
    m_missionTime = tamsic::util::randomFloat(m_dpcMinTime, std::max(m_dpcMinTime, m_dpcMaxTime));
}

void NetworkBotController::onKilled()
{
    aiLog("Bot is killed and waiting to enter dpc");
    m_entryPending = true;
    m_entryCountdown = m_dpcStartTime;
}

} // namespace qv
