/*
 * Runs on two inputs: ability notices and the frame's update(). The notices set flags, remember
 * the puzzle lock's id and start its timer or the black hole's. update() spends the frame time on
 * those timers and on the fire timer, and each one that runs out ends in a missile or in unlock
 * progress. setTargetPlayer() has to name the human first, since missiles go to m_human and the
 * Defense level is read from it.
 */
#include "game/host/ai/TutorialBotController.h"

#include "game/host/abilities/PuzzleLockAbility.h"
#include "game/host/abilities/ResourceAbilitySystemServer.h"
#include "game/host/ai/AISettings.h"
#include "game/host/match/BotServerPlayer.h"
#include "game/host/match/GameServer.h"
#include "game/shared/Player.h"
#include "game/shared/ResourceAbilityType.h"

namespace qv {

namespace {

constexpr std::int32_t MISSILE_AMOUNT = 2000;

// The Defense level an amount buys.
std::int32_t defenseLevel(std::int32_t amount)
{
    // The highest threshold is tested first, so the first match is the level. An amount of 4500
    // fails 6000, meets 4000 and gives 2; 1999 gives 0.
    if (amount >= 6000)
        return 3;
    if (amount >= 4000)
        return 2;
    if (amount >= 2000)
        return 1;
    return 0;
}

} // namespace

TutorialBotController::TutorialBotController(
    ResourceAbilitySystemServer& abilitySystem, BotServerPlayer& bot, const std::string& settingsFile)
    : m_abilitySystem(&abilitySystem), m_settings(settingsFile, tamsic::util::ConfigFile::Warnings::Logged), m_bot(&bot)
{
    m_blackHoleTimer.reset(aisettings::readNonNegative(m_settings, "ShootDownBlackHoleTime", 3.5f));
    m_puzzleLockTimer.reset(aisettings::readNonNegative(m_settings, "BreakPuzzleLockTime", 5.0f));
    m_normalFireDelay = aisettings::readNonNegative(m_settings, "FireDelayTime", 20.0f);
    m_completedFireDelay = aisettings::readNonNegative(m_settings, "CompletedFireDelayTime", 40.0f);
    m_fireDelay = m_normalFireDelay;
    bot.setImmortal(1);
}

bool TutorialBotController::isLevelDone(std::int32_t level) const
{
    // m_levelDone has four slots, for levels 0 to 3; a level outside them reads as not done
    // instead of indexing past the array.
    return level >= 0 && level < 4 && m_levelDone[static_cast<std::size_t>(level)];
}

void TutorialBotController::markLevelDone(std::int32_t level)
{
    if (level >= 0 && level < 4)
        m_levelDone[static_cast<std::size_t>(level)] = true;
}

void TutorialBotController::fireMissile()
{
    // Overwrites the bot's Attack resource right before the request, so what it held earlier has
    // no effect on the missile.
    m_bot->setResource(ResourceKind::Attack, MISSILE_AMOUNT);
    m_abilitySystem->requestAbility(m_bot->getId(), m_human, ResourceKind::Attack);
}

void TutorialBotController::update(float dt)
{
    m_frameTime = dt;
    if (m_firingEnabled)
        updateFireTimer(dt);
    // Independent of m_firingEnabled: as long as the black hole is on the bot, the timer is
    // started again after each missile, which gives one missile per period.
    if (m_blackHoleOnBot && m_blackHoleTimer.isRunning()) {
        m_blackHoleTimer.update(dt);
        if (m_blackHoleTimer.isFinished()) {
            fireMissile();
            m_blackHoleTimer.start();
        }
    }
    if (m_puzzleLockOnBot && m_puzzleLockTimer.isRunning()) {
        m_puzzleLockTimer.update(dt);
        if (m_puzzleLockTimer.isFinished()) {
            breakPuzzleLock();
            m_puzzleLockTimer.start();
        }
    }
}

void TutorialBotController::breakPuzzleLock()
{
    // The lock is looked up by its instance id on each step, so no pointer to it is kept; if it is
    // no longer in the list, nothing happens.
    ResourceAbility::AbilityList abilities;
    m_abilitySystem->getAbilitiesTargeting(m_bot->getId(), abilities, SelfCast::Include);
    for (const auto& ability : abilities)
        if (ability->m_instanceId == m_puzzleLockId)
            if (auto* const lock = dynamic_cast<PuzzleLockAbility*>(ability.get()))
                lock->addUnlockProgress(1);
}

void TutorialBotController::updateFireTimer(float dt)
{
    if (const Player* const human = m_bot->getGameServer().getPlayer(m_human)) {
        const std::int32_t level = defenseLevel(human->getResource(ResourceKind::Defense));
        if (level != m_currentLevel) {
            m_currentLevel = level;
            // The delay is chosen only when the level changes. A level marked done while the human
            // stands on it gets the longer delay when he next comes back to it.
            m_fireDelay = isLevelDone(level) ? m_completedFireDelay : m_normalFireDelay;
        }
    }
    // At level 0 the fire timer stands still but keeps its time, so the wait goes on from there at
    // the next level.
    if (m_currentLevel == 0)
        return;
    m_fireTimer += dt;
    if (m_fireTimer < m_fireDelay)
        return;
    fireMissile();
    m_fireTimer = 0.0f;
}

void TutorialBotController::onAbilityStarted(const std::shared_ptr<ResourceAbility>& ability, ResourceAbilityType type)
{
    const std::uint8_t botId = m_bot->getId();
    if (m_firingEnabled) {
        // A level counts as defended when the human starts a Defense ability between the start and
        // the end of one of the bot's own missiles.
        if (type == ResourceAbilityType::Missile && ability->getSender() == botId)
            m_ownMissileInFlight = true;
        else if (ability->getResourceKind() == ResourceKind::Defense && ability->getSender() == m_human
            && m_ownMissileInFlight)
            markLevelDone(ability->getLevel());
    }
    if (ability->getTarget() != botId)
        return;
    if (type == ResourceAbilityType::PuzzleLock) {
        m_puzzleLockOnBot = true;
        m_puzzleLockTimer.start();
        m_puzzleLockId = ability->m_instanceId;
    } else if (type == ResourceAbilityType::BlackHole) {
        m_blackHoleOnBot = true;
        m_blackHoleTimer.start();
    }
}

void TutorialBotController::onAbilityEnded(const std::shared_ptr<ResourceAbility>& ability, ResourceAbilityType type)
{
    if (m_firingEnabled && type == ResourceAbilityType::Missile) {
        if (ability->getSender() == m_bot->getId())
            m_ownMissileInFlight = false;
        return;
    }
    if (ability->getTarget() != m_bot->getId())
        return;
    if (type == ResourceAbilityType::PuzzleLock) {
        m_puzzleLockOnBot = false;
        m_puzzleLockId = -1;
    } else if (type == ResourceAbilityType::BlackHole) {
        m_blackHoleOnBot = false;
    }
}

} // namespace qv
