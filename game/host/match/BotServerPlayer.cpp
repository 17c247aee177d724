/*
 * Runs a bot as a player whose decisions come from a replaceable driver. Match events such as
 * abilities, kills and mission changes are passed to the current driver, and are dropped when
 * there is none. Each update ages the pending stars, then steps the driver, then adds play time. A
 * reset clears the stars and builds a new driver, except for a tutorial bot, which keeps the one
 * made in its constructor.
 */
#include "game/host/match/BotServerPlayer.h"

#include "engine/core/ConfigFile.h"
#include "engine/core/Exception.h"
#include "engine/core/Log.h"
#include "engine/core/LogLimiter.h"
#include "engine/core/Random.h"
#include "game/host/match/BotController.h"
#include "game/host/match/BotControllerFactory.h"
#include "game/host/match/GameServer.h"

#include <algorithm>

namespace qv {

using tamsic::util::log;
using tamsic::util::LogLevel;
using tamsic::util::logTopic;

BotServerPlayer::BotServerPlayer(GameServer& server, const tamsic::util::ConfigFile& gameRules,
    const tamsic::util::ConfigFile& aiSettings, std::wstring name, std::int32_t globeSlot, std::int32_t difficulty,
    Role role)
    : ServerPlayer(server, gameRules, std::move(name), globeSlot, Kind::Bot),
      m_gameRules(&gameRules),
      m_aiSettings(&aiSettings),
      m_difficulty(difficulty),
      m_tutorial(role == Role::Tutorial)
{
    // Connected once per bot, not per driver: the handlers look up m_controller when they run, so
    // a replaced driver needs no new connections.
    if (const auto& factory = server.getBotControllerFactory())
        factory->connectAbilities(*this, m_abilityConnections);
    resetState();
    // resetState skips the driver of a tutorial bot, so it is built here; an ordinary bot already
    // got one there.
    if (m_tutorial)
        replaceController();
}

BotServerPlayer::~BotServerPlayer() = default;

void BotServerPlayer::resetState()
{
    ServerPlayer::resetState();
    clearStarTimers();
    if (!m_tutorial)
        replaceController();
    m_pendingStars.clear();
    m_botPlayTime = 0.0f;
}

void BotServerPlayer::replaceController()
{
    // The old driver leaves before the new one is built, so its tree never overlaps the next.
    m_controller.reset();
    const auto& factory = getServer().getBotControllerFactory();
    if (!factory)
        return;
    // The controller reads the bot's settings, the host's own file: whatever that logs is nobody's
    // doing whose message is being handled (a join, a start, an added bot), and is logged in full.
    const auto ownWork = tamsic::util::LogLimiter::unattributed();
    try {
        m_controller = factory->createController(*this);
    } catch (const std::exception& error) {
        // m_controller was emptied before the attempt, so a throw leaves the bot without a driver,
        // which every use of it checks for.
        log(LogLevel::Error, "BotServerPlayer: bot ", getName(), " has no controller: ", error.what());
    }
}

void BotServerPlayer::update(float dt)
{
    m_botPlayTime += dt;
    // Expired stars go before the driver's step, so useStarWithChance cannot spend one during it.
    updateStarTimers(dt);
    // The driver may replace itself through a reset it causes; it stays alive for its own step.
    if (const std::shared_ptr<BotController> controller = m_controller)
        controller->update(dt);
    addPlayTime(dt);
}

void BotServerPlayer::onDPCMissionChanged(DPCMission* mission)
{
    if (const std::shared_ptr<BotController> controller = m_controller)
        controller->onDPCMission(mission);
}

void BotServerPlayer::onKilled()
{
    if (const std::shared_ptr<BotController> controller = m_controller)
        controller->onKilled();
}

void BotServerPlayer::onAbilityStarted(const std::shared_ptr<ResourceAbility>& ability, ResourceAbilityType type)
{
    // A dead bot's driver hears of no new ability, but onAbilityEnded has no such check, so
    // abilities begun before the death still report their end.
    if (isDead())
        return;
    if (const std::shared_ptr<BotController> controller = m_controller)
        controller->onAbilityStarted(ability, type);
}

void BotServerPlayer::onAbilityEnded(const std::shared_ptr<ResourceAbility>& ability, ResourceAbilityType type)
{
    if (const std::shared_ptr<BotController> controller = m_controller)
        controller->onAbilityEnded(ability, type);
}

void BotServerPlayer::setTargetPlayer(std::uint8_t playerId)
{
    if (m_controller)
        m_controller->setTargetPlayer(playerId);
}

void BotServerPlayer::setFiringEnabled(bool enabled)
{
    if (m_controller)
        m_controller->setFiringEnabled(enabled);
}

void BotServerPlayer::fireMissile()
{
    if (const std::shared_ptr<BotController> controller = m_controller)
        controller->fireMissile();
}

void BotServerPlayer::addStarTimers(std::int32_t count)
{
    for (std::int32_t i = 0; i < count; ++i)
        m_pendingStars.push_back(getStarDuration());
}

void BotServerPlayer::updateStarTimers(float dt)
{
    for (float& star : m_pendingStars)
        star -= dt;
    // A star at exactly zero has expired: one with 0.5 left is dropped by a step of 0.5.
    const auto expired = std::remove_if(m_pendingStars.begin(), m_pendingStars.end(), [](float star) {
        if (star > 0.0f)
            return false;
        logTopic(LogLevel::Trace, "ai", "star timed out");
        return true;
    });
    m_pendingStars.erase(expired, m_pendingStars.end());
}

bool BotServerPlayer::useStarWithChance(float chance)
{
    // Each star gets its own roll until one succeeds, so more stars raise the odds: two at chance
    // 0.5 succeed about 75 percent of the time. The return must directly follow the erase, which
    // invalidates the iterator.
    for (auto star = m_pendingStars.begin(); star != m_pendingStars.end(); ++star)
        if (tamsic::util::randomFloat(0.0f, 1.0f) < chance) {
            m_pendingStars.erase(star);
            return true;
        }
    return false;
}

} // namespace qv
