/*
 * Rates the most expensive attack by the target's health and the abilities at the bot, then queues
 * earning 6000 Attack and using it on the target. No stored amount of Attack rules it out.
 */
#include "game/host/ai/FireMonsterMissile.h"

#include "game/host/abilities/BaseMissileAbility.h"
#include "game/host/ai/AILog.h"
#include "game/host/ai/AISettings.h"
#include "game/host/match/BotServerPlayer.h"
#include "game/shared/Player.h"
#include "game/shared/ResourceAbilityType.h"

namespace qv {

AIStateResult FireMonsterMissile::enter()
{
    aiLog("FireMonsterMissile: enter");
    return AIStateResult::Running;
}

float FireMonsterMissile::heuristic()
{
    if (targetPlayer() == nullptr)
        return -1.0f;
    float h = 0.0f;
    // This and the next test stack, so a target below both limits gives 0.3 + 0.1 = 0.4.
    if (isTargetBelow(damageRule("MonsterMissileDamage")))
        h = 0.3f;
    if (isTargetBelow(50))
        h += 0.1f;
    if (isFoe(getTarget()))
        h += 0.2f;
    if (isOn(getTarget(), ResourceAbilityType::PowerUp))
        h -= 0.1f;
    // Counted per ability: a black hole and a boost together add 0.3.
    for (const auto& ability : abilitiesAt(botId())) {
        if (ability->getType() == ResourceAbilityType::BlackHole)
            h += 0.2f;
        else if (ability->getType() == ResourceAbilityType::MissileBoost)
            h += 0.1f;
    }
    return scale("FireMonsterMissile", SuddenDeathScale::Own) * h;
}

AIStateResult FireMonsterMissile::plan()
{
    queuePuzzle(ResourceKind::Attack, 6000);
    queueUse("Attack", getTarget());
    return AIStateResult::Running;
}

} // namespace qv
