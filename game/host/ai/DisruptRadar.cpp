/*
 * Rates a radar jam by the missiles flying at the target and the Attack the bot has stored, then
 * queues earning 2000 Disrupt and using it.
 */
#include "game/host/ai/DisruptRadar.h"

#include "game/host/abilities/BaseMissileAbility.h"
#include "game/host/ai/AILog.h"
#include "game/host/ai/AISettings.h"
#include "game/host/match/BotServerPlayer.h"
#include "game/shared/Player.h"
#include "game/shared/ResourceAbilityType.h"
#include <algorithm>

namespace qv {

AIStateResult DisruptRadar::enter()
{
    aiLog("DisruptRadar: enter");
    return AIStateResult::Running;
}

float DisruptRadar::heuristic()
{
    if (amount(ResourceKind::Disrupt) >= 4000)
        return -1.0f;
    float h = 0.0f;
    for (const auto& ability : abilitiesAt(getTarget())) {
        if (!isMissileAbilityType(*ability))
            continue;
        // Counted per missile, so two missiles at a foe add 1.2. Being a foe takes precedence over
        // being a contender.
        if (isFoe(getTarget()))
            h += 0.6f;
        else if (isContender(getTarget()))
            h += 0.4f;
    }
    h += static_cast<float>(amount(ResourceKind::Attack)) / 18000.0f;
    // An existing jam lowers the score without ruling the plan out, and the floor keeps this sum
    // from going negative.
    if (isOn(getTarget(), ResourceAbilityType::RadarJam))
        h = std::max(0.0f, h - 0.2f);
    return scale("DisruptRadar", SuddenDeathScale::Same) * h + base("DisruptRadar");
}

AIStateResult DisruptRadar::plan()
{
    queuePuzzle(ResourceKind::Disrupt, 2000);
    queueUse("Disrupt", getTarget());
    return AIStateResult::Running;
}

} // namespace qv
