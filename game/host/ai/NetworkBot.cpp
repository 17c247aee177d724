/*
 * Runs the bot's endless loop and its interruption by attacks. A resume pushes a pause and one
 * action; an update polls for a threat and, on finding one, replaces the pushed states with the
 * defence. The m_handlingThreat flag links the two: update sets it, checkThreat reports nothing
 * while it is set, and the next resume clears it.
 */
#include "game/host/ai/NetworkBot.h"

#include "engine/core/Random.h"
#include "game/host/abilities/ResourceAbilitySystemServer.h"
#include "game/host/ai/AILog.h"
#include "game/host/ai/AISettings.h"
#include "game/host/match/BotServerPlayer.h"
#include "game/shared/ResourceAbilityType.h"

#include <algorithm>

namespace qv {

namespace {

constexpr float FIRST_CHECK_INTERVAL = 2.0f;

} // namespace

AIStateResult NetworkBot::enter()
{
    const tamsic::util::ConfigFile& ai = getAISettings();
    m_neutralAbilityChance = aisettings::readNonNegative(ai, "NeutralAbilityChance", 0.1f);
    m_defenseDelayLower = aisettings::readNonNegative(ai, "DefenseDelayLowerValue", 1.0f);
    // Keeps the range upright: a lower value of 3 with an upper value of 2 gives 3 for both.
    m_defenseDelayUpper = std::max(m_defenseDelayLower, aisettings::readNonNegative(ai, "DefenseDelayUpperValue", 2.0f));
    m_chanceToDetectAttack = aisettings::readNonNegative(ai, "ChanceToDetectAttack", 0.75f);
    m_chanceToDetectAttackIfRadarDisrupt = aisettings::readNonNegative(ai, "ChanceToDetectAttackIfRadarDisrupt", 0.1f);
    m_checkTimer = 0.0f;
    m_checkInterval = FIRST_CHECK_INTERVAL;
    return AIStateResult::Running;
}

AIStateResult NetworkBot::onResume(AIStateResult)
{
    m_handlingThreat = false;
    pushState("Sleep");
    if (tamsic::util::randomFloat(0.0f, 1.0f) < m_neutralAbilityChance) {
        aiLog("networkbot: want to use a neutral ability");
        const std::string key = chooseWeighted(m_neutralStrategies, 1.0f);
        if (!key.empty()) {
            aiLog("networkbot: selected ability ", key);
            pushState(key);
            return AIStateResult::Running;
        }
        aiLog("networkbot: didt find any suitable neutral ability", key);
    }
    // Also reached when the neutral draw succeeded but no strategy was chosen, so the sleep is
    // paired with an action either way.
    aiLog("networkbot: attack someone");
    pushState("AttackSomeone");
    return AIStateResult::Running;
}

AIStateResult NetworkBot::update()
{
    if (checkThreat()) {
        clearChildren();
        m_handlingThreat = true;
        pushState("HandleDefense");
    }
    return AIStateResult::Running;
}

bool NetworkBot::checkThreat()
{
    m_checkTimer += getFrameTime();
    // The timer keeps counting while a threat is handled, so a check may be due as soon as the
    // flag clears.
    if (m_checkTimer < m_checkInterval || m_handlingThreat)
        return false;
    // Reset before the draw, so a missed detection costs a full new interval.
    m_checkTimer = 0.0f;
    m_checkInterval = tamsic::util::randomFloat(m_defenseDelayLower, m_defenseDelayUpper);
    const float chance = getAbilitySystem().isAbilityActiveOn(getBot().getId(), ResourceAbilityType::RadarJam)
        ? m_chanceToDetectAttackIfRadarDisrupt
        : m_chanceToDetectAttack;
    return tamsic::util::randomFloat(0.0f, 1.0f) <= chance && isUnderAttack();
}

} // namespace qv
