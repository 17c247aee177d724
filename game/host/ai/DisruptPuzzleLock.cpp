/*
 * Rates locking the target's puzzle by how dangerous and how beset the target is, then queues
 * earning 4000 Disrupt before using it on him.
 */
#include "game/host/ai/DisruptPuzzleLock.h"

#include "game/host/abilities/BaseMissileAbility.h"
#include "game/host/ai/AILog.h"
#include "game/host/ai/AISettings.h"
#include "game/host/match/BotServerPlayer.h"
#include "game/shared/Player.h"
#include "game/shared/ResourceAbilityType.h"

namespace qv {

AIStateResult DisruptPuzzleLock::enter()
{
    aiLog("DisruptPuzzleLock: enter");
    return AIStateResult::Running;
}

float DisruptPuzzleLock::heuristic()
{
    if (amount(ResourceKind::Disrupt) >= 6000 || isOn(getTarget(), ResourceAbilityType::PuzzleLock))
        return -1.0f;
    float h = isOn(getTarget(), ResourceAbilityType::PowerUp) ? 0.2f : 0.0f;
    if (isFoe(getTarget()))
        h += 0.2f;
    // A contender counts only once the bot has three foes or more.
    if (isContender(getTarget()) && getBot().getFoes().size() >= 3)
        h += 0.1f;
    // Each missile at the target weighs most: two on a foe give 0.2 + 2 * 0.4 = 1.0.
    for (const auto& ability : abilitiesAt(getTarget()))
        h += isMissileAbilityType(*ability) ? 0.4f : 0.0f;
    // The base is added after scaling, so a scale of 0 still leaves it.
    return scale("DisruptPuzzleLock", SuddenDeathScale::Same) * h + base("DisruptPuzzleLock");
}

AIStateResult DisruptPuzzleLock::plan()
{
    queuePuzzle(ResourceKind::Disrupt, 4000);
    queueUse("Disrupt", getTarget());
    return AIStateResult::Running;
}

} // namespace qv
