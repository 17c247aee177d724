/*
 * Rates a triple missile by the target's health and jammed radar and by the bot's own distress,
 * then queues earning 4000 Attack and using it on the target.
 */
#include "game/host/ai/FireTrippleMissile.h"

#include "game/host/abilities/BaseMissileAbility.h"
#include "game/host/ai/AILog.h"
#include "game/host/ai/AISettings.h"
#include "game/host/match/BotServerPlayer.h"
#include "game/shared/Player.h"
#include "game/shared/ResourceAbilityType.h"

namespace qv {

AIStateResult FireTrippleMissile::enter()
{
    aiLog("FireTrippleMissile: enter");
    return AIStateResult::Running;
}

float FireTrippleMissile::heuristic()
{
    const std::int32_t attack = amount(ResourceKind::Attack);
    // At 6000 Attack this plan withdraws, while the monster missile's does not.
    if (attack >= 6000 || targetPlayer() == nullptr)
        return -1.0f;
    float h = 0.0f;
    if (isTargetBelow(damageRule("TripleMissileDamage", 3.0f)))
        h = 0.2f;
    // Stacks with the damage test above, so a target below both limits gives 0.4.
    if (isTargetBelow(30))
        h += 0.2f;
    if (isFoe(getTarget()))
        h += 0.1f;
    if (isOn(getTarget(), ResourceAbilityType::RadarJam))
        h += 0.2f;
    if (isOn(getTarget(), ResourceAbilityType::PowerUp))
        h -= 0.1f;
    std::int32_t missiles = 0;
    for (const auto& ability : abilitiesAt(botId())) {
        missiles += isMissileAbilityType(*ability) ? 1 : 0;
        if (ability->getType() == ResourceAbilityType::BlackHole && hasRunLessThan(*ability, 0.8f))
            h += 0.1f;
    }
    // Needs a worse state than the single missile does, health below 10 instead of 20, and Attack
    // strictly between 4000 and 6000.
    if (missiles >= 3 && getBot().getHealth() < 10 && attack > 4000 && attack < 6000)
        h += 0.2f;
    return scale("FireTrippleMissile", SuddenDeathScale::Own) * h;
}

AIStateResult FireTrippleMissile::plan()
{
    queuePuzzle(ResourceKind::Attack, 4000);
    queueUse("Attack", getTarget());
    return AIStateResult::Running;
}

} // namespace qv
