/*
 * Rates a black hole by the target's power-up, his hostility and the Attack he could still fire,
 * then queues earning 6000 Disrupt for it.
 */
#include "game/host/ai/DisruptWormhole.h"

#include "game/host/abilities/BaseMissileAbility.h"
#include "game/host/ai/AILog.h"
#include "game/host/ai/AISettings.h"
#include "game/host/match/BotServerPlayer.h"
#include "game/shared/Player.h"
#include "game/shared/ResourceAbilityType.h"

namespace qv {

AIStateResult DisruptWormhole::enter()
{
    aiLog("DisruptWormhole: enter");
    return AIStateResult::Running;
}

float DisruptWormhole::heuristic()
{
    // The foes and resources are read through ServerPlayer; the cast also gives null when there is
    // no target.
    const auto* const target = dynamic_cast<const ServerPlayer*>(targetPlayer());
    if (target == nullptr)
        return -1.0f;
    float h = isOn(getTarget(), ResourceAbilityType::PowerUp) ? 0.3f : 0.0f;
    if (isFoe(getTarget()))
        h += 0.2f;
    // A target without foes who holds 3600 Attack adds 0.1 + 3600 / 18000 = 0.3.
    if (target->getFoes().empty())
        h += 0.1f + static_cast<float>(target->getResource(ResourceKind::Attack)) / 18000.0f;
    if (isOn(getTarget(), ResourceAbilityType::BlackHole))
        h -= 0.1f;
    return scale("DisruptWormhole", SuddenDeathScale::Same) * h + base("DisruptWormhole");
}

AIStateResult DisruptWormhole::plan()
{
    queuePuzzle(ResourceKind::Disrupt, 6000);
    queueUse("Disrupt", getTarget());
    return AIStateResult::Running;
}

} // namespace qv
