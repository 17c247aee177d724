/*
 * Rates a single missile by the target's health and the abilities at the bot, then queues earning
 * 2000 Attack and using it on the target. From 4000 Attack on it withdraws.
 */
#include "game/host/ai/FireMissile.h"

#include "game/host/abilities/BaseMissileAbility.h"
#include "game/host/ai/AILog.h"
#include "game/host/ai/AISettings.h"
#include "game/host/match/BotServerPlayer.h"
#include "game/shared/Player.h"
#include "game/shared/ResourceAbilityType.h"
#include "game/host/abilities/BlackHoleAbility.h"

namespace qv {

AIStateResult FireMissile::enter()
{
    aiLog("FireMissile: enter");
    return AIStateResult::Running;
}

float FireMissile::heuristic()
{
    const std::int32_t attack = amount(ResourceKind::Attack);
    if (attack >= 4000)
        return -1.0f;
    float h = 0.0f;
    if (isTargetBelow(damageRule("MissileDamage")))
        h = 0.3f;
    // With fewer than three foes any target earns this; with three or more only an existing foe
    // does.
    if (isFoe(getTarget()) || getBot().getFoes().size() < 3)
        h += 0.2f;
    // The list is walked twice, because the black hole terms below need the final counts whatever
    // the order of the abilities.
    const auto atBot = abilitiesAt(botId());
    std::int32_t boosts = 0;
    std::int32_t powerUps = 0;
    std::int32_t missiles = 0;
    for (const auto& ability : atBot) {
        boosts += ability->getType() == ResourceAbilityType::MissileBoost ? 1 : 0;
        powerUps += ability->getType() == ResourceAbilityType::PowerUp ? 1 : 0;
        missiles += isMissileAbilityType(*ability) ? 1 : 0;
    }
    h += 0.1f * static_cast<float>(boosts + powerUps);
    for (const auto& ability : atBot) {
        if (ability->getType() != ResourceAbilityType::BlackHole)
            continue;
        // One boost and one black hole cancel out, 0.1 - 0.1, before the other hole terms.
        if (boosts > 0)
            h -= 0.1f;
        if (powerUps > 0)
            h -= 0.1f;
        if (hasRunLessThan(*ability, 0.8f))
            h -= 0.1f;
        const auto* const hole = dynamic_cast<const BlackHoleAbility*>(ability.get());
        // A hole with room left favours firing; one filled to capacity adds nothing.
        if (hole != nullptr && hole->getArrived() < hole->getCapacity())
            h += 0.2f;
    }
    // A nearly beaten bot under three missiles or more is pushed to fire what it has; exactly 2000
    // Attack does not qualify.
    if (missiles >= 3 && getBot().getHealth() < 20 && attack > 2000 && attack < 4000)
        h += 0.1f;
    if (isOn(getTarget(), ResourceAbilityType::PowerUp))
        h -= 0.1f;
    return scale("FireMissile", SuddenDeathScale::Own) * h;
}

AIStateResult FireMissile::plan()
{
    queuePuzzle(ResourceKind::Attack, 2000);
    queueUse("Attack", getTarget());
    return AIStateResult::Running;
}

} // namespace qv
