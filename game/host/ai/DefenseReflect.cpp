/*
 * Times a full Defense against the most threatening missile at the bot. enter() loads the timing
 * settings, which computeReflectTime() needs, so it must run before plan(). plan() queues earning
 * the Defense and sets the first countdown; update() runs it down, corrects it at intervals and
 * pushes the Defense state at zero. onResume() tells the end of the earning from the end of the
 * reflect by a shared flag.
 */
#include "game/host/ai/DefenseReflect.h"

#include "engine/core/Random.h"
#include "game/host/abilities/BaseMissileAbility.h"
#include "game/host/abilities/TripleMissileAbility.h"
#include "game/host/ai/AILog.h"
#include "game/host/ai/AISettings.h"
#include "game/shared/Player.h"
#include "game/shared/ResourceAbilityType.h"

#include <algorithm>

namespace qv {

namespace {

constexpr float REEVALUATION_INTERVAL = 1.0f;

// Returns null for anything that is not a missile, so callers must test the result. The pointer is
// borrowed from the ability and lives no longer than it.
const BaseMissileAbility* asMissile(const ResourceAbility& ability)
{
    return isMissileAbilityType(ability) ? dynamic_cast<const BaseMissileAbility*>(&ability) : nullptr;
}

} // namespace

AIStateResult DefenseReflect::enter()
{
    m_reflectRandomTime = aisettings::readNonNegative(getAISettings(), "ReflectRandomTime", 0.0f);
    m_reactionTime = aisettings::readNonNegative(getGameRules(), "MissileReflectorReactionTime", 1.0f);
    m_reevaluationTimer = REEVALUATION_INTERVAL;
    m_reflectQueued = false;
    m_useTime = 0.0f;
    return AIStateResult::Running;
}

float DefenseReflect::heuristic()
{
    const tamsic::util::ConfigFile& ai = getAISettings();
    float h = 0.0f;
    if (missingForLevel(ResourceKind::Defense, 3) < aisettings::readInt(ai, "DefenseReflectResourceEffort", 1000))
        h = aisettings::readReal(ai, "DefenseReflectEffortBonus", 0.5f);
    for (const auto& ability : abilitiesAt(botId())) {
        const BaseMissileAbility* const missile = asMissile(*ability);
        if (missile == nullptr)
            continue;
        const auto* const triple = dynamic_cast<const TripleMissileAbility*>(missile);
        // A split triple from a powered-up sender with a boost adds 0.8 + 0.2 + 0.2 = 1.2. The two
        // smaller bonuses also count for missiles that match neither branch.
        if (triple != nullptr && triple->hasSplit())
            h += 0.8f;
        else if (missile->getType() == ResourceAbilityType::MonsterMissile)
            h += 1.0f;
        if (isOn(missile->getSender(), ResourceAbilityType::PowerUp))
            h += 0.2f;
        if (missile->hasBoostedMissile())
            h += 0.2f;
    }
    return scale("DefenseReflect", SuddenDeathScale::Own) * h;
}

// Ranks the missiles by score, not by arrival, and derives the time from the winner alone. A
// boosted single missile from a powered-up sender scores 0.5 + 1.0 + 0.5 = 2.0, level with a plain
// triple.
float DefenseReflect::computeReflectTime() const
{
    float best = 0.0f;
    float t = 0.0f;
    for (const auto& ability : abilitiesAt(botId())) {
        const BaseMissileAbility* const missile = asMissile(*ability);
        if (missile == nullptr)
            continue;
        float score = 0.0f;
        if (missile->getType() == ResourceAbilityType::Missile)
            score = 0.5f;
        else if (missile->getType() == ResourceAbilityType::TripleMissile)
            score = 2.0f;
        else if (missile->getType() == ResourceAbilityType::MonsterMissile)
            score = 3.0f;
        if (isOn(missile->getSender(), ResourceAbilityType::PowerUp))
            score += 1.0f;
        if (missile->hasBoostedMissile())
            score += 0.5f;
        // The strict comparison keeps the first missile found on a tie.
        if (score > best) {
            best = score;
            // Half the reaction time is taken off as a lead: an impact in 5 seconds with a
            // reaction time of 1 gives 4.5.
            t = missile->getTimeToImpact() - 0.5f * m_reactionTime;
        }
    }
    // The random shift varies the moment; a range of 0.3 turns 4.5 into 4.2 to 4.8. The default
    // range of 0 leaves it alone.
    return std::max(0.0f, t + tamsic::util::randomFloat(-m_reflectRandomTime, m_reflectRandomTime));
}

AIStateResult DefenseReflect::plan()
{
    queuePuzzle(ResourceKind::Defense, 6000);
    m_useTime = computeReflectTime();
    aiLog("Use reflect in ", m_useTime);
    if (m_useTime <= 0.0f) {
        aiLog("No target to reflect", m_useTime);
        return AIStateResult::Done;
    }
    return AIStateResult::Running;
}

// None starts the plan. A child that ends as Done finishes this state only if the reflect was
// pushed; after the earning it keeps running, so that update() can count down. Other results, such
// as Failed, pass through.
AIStateResult DefenseReflect::onResume(AIStateResult childResult)
{
    if (childResult == AIStateResult::None)
        return plan();
    if (childResult == AIStateResult::Done)
        return m_reflectQueued ? AIStateResult::Done : AIStateResult::Running;
    return childResult;
}

AIStateResult DefenseReflect::update()
{
    m_reevaluationTimer -= getFrameTime();
    if (m_reevaluationTimer <= 0.0f) {
        m_reevaluationTimer = REEVALUATION_INTERVAL;
        // Replaces the countdown instead of adjusting it, so a new worst missile can move the
        // moment either way.
        m_useTime = computeReflectTime();
        aiLog("Re-evaluated use time to ", m_useTime);
        if (m_useTime <= 0.0f) {
            aiLog("Threat gone !!!! :D");
            return AIStateResult::Done;
        }
    }
    m_useTime -= getFrameTime();
    if (m_useTime > 0.0f || m_reflectQueued)
        return AIStateResult::Running;
    aiLog("REFLECT , It is time");
    pushState("Defense");
    // Keeps later updates from pushing Defense again, and lets onResume() finish.
    m_reflectQueued = true;
    return AIStateResult::Running;
}

} // namespace qv
