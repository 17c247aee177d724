/*
 * Scores the missiles at the bot that have not been zapped yet, favouring boosted and distant
 * ones. The plan earns 4000 Defense, uses it, and may add a second defense.
 */
#include "game/host/ai/DefenseZap.h"

#include "game/host/abilities/BaseMissileAbility.h"
#include "game/host/ai/AILog.h"
#include "game/host/ai/AISettings.h"
#include "game/host/match/BotServerPlayer.h"
#include "game/shared/Player.h"
#include "game/shared/ResourceAbilityType.h"
#include "engine/core/Random.h"

namespace qv {

float DefenseZap::heuristic()
{
    // The limit is 6000 although the plan needs 4000, so a bot that already holds 4000 can still
    // zap.
    if (amount(ResourceKind::Defense) >= 6000)
        return -1.0f;
    const tamsic::util::ConfigFile& ai = getAISettings();
    float h = 0.0f;
    if (missingForLevel(ResourceKind::Defense, 2) < aisettings::readInt(ai, "DefenseZapResourceEffort", 1000))
        h = aisettings::readReal(ai, "DefenseZapEffortBonus", 0.5f);
    const float goodTime = aisettings::readFloat(ai, "DefenseZapGoodTime", 4.0f);
    for (const auto& ability : abilitiesAt(botId())) {
        if (!isMissileAbilityType(*ability))
            continue;
        const auto* const missile = dynamic_cast<const BaseMissileAbility*>(ability.get());
        if (missile == nullptr || missile->hasBeenZapped())
            continue;
        if (missile->hasBoostedMissile())
            h += 0.6f;
        // With the default of 4 seconds, a boosted missile 5 seconds away adds 0.6 + 0.2 = 0.8.
        if (missile->getTimeToImpact() > goodTime)
            h += 0.2f;
    }
    return scale("DefenseZap", SuddenDeathScale::Own) * h;
}

AIStateResult DefenseZap::plan()
{
    queuePuzzle(ResourceKind::Defense, 4000);
    queueUse("Defense");
    // The default 0.9 queues the follow-up in about nine plans of ten. It comes after the zap and
    // is a strategy whose own plan earns another 2000 Defense.
    if (tamsic::util::randomFloat(0.0f, 1.0f)
        < aisettings::readNonNegative(getAISettings(), "DefenseMissileAfterZapChance", 0.9f))
        queueUse("DefenseMissile");
    return AIStateResult::Running;
}

} // namespace qv
