/*
 * Scores how much the bot's unboosted missiles and stored Attack would gain from a boost, then
 * queues earning 4000 Boost before its use.
 */
#include "game/host/ai/BoostMissile.h"

#include "game/host/abilities/BaseMissileAbility.h"
#include "game/host/ai/AILog.h"
#include "game/host/ai/AISettings.h"
#include "game/host/match/BotServerPlayer.h"
#include "game/shared/Player.h"
#include "game/shared/ResourceAbilityType.h"

namespace qv {

float BoostMissile::heuristic()
{
    // Returns ahead of the scaling, so the caller gets exactly -1 while a boost is already on the
    // bot.
    if (isOn(botId(), ResourceAbilityType::MissileBoost))
        return -1.0f;
    float h = isOn(botId(), ResourceAbilityType::PowerUp) ? 0.2f : 0.0f;
    for (const auto& ability : abilitiesFromBot()) {
        if (!isMissileAbilityType(*ability))
            continue;
        const auto* const missile = dynamic_cast<const BaseMissileAbility*>(ability.get());
        if (missile != nullptr && !missile->hasBoostedMissile())
            h += 0.2f;
    }
    // 6000 Attack adds 6000 / 18000 = 0.33, less than the 0.4 from two unboosted missiles.
    h += static_cast<float>(amount(ResourceKind::Attack)) / 18000.0f;
    return scale("BoostMissile", SuddenDeathScale::Same) * h;
}

AIStateResult BoostMissile::plan()
{
    queuePuzzle(ResourceKind::Boost, 4000);
    queueUse("Boost");
    return AIStateResult::Running;
}

} // namespace qv
