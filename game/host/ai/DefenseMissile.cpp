/*
 * Weighs the effort still needed for a level-1 Defense against the kind of missile coming in, and
 * plans to earn 2000 Defense and use it.
 */
#include "game/host/ai/DefenseMissile.h"

#include "game/host/abilities/BaseMissileAbility.h"
#include "game/host/ai/AILog.h"
#include "game/host/ai/AISettings.h"
#include "game/host/match/BotServerPlayer.h"
#include "game/shared/Player.h"
#include "game/shared/ResourceAbilityType.h"
#include "game/host/abilities/TripleMissileAbility.h"

namespace qv {

float DefenseMissile::heuristic()
{
    if (amount(ResourceKind::Defense) >= 4000)
        return -1.0f;
    const tamsic::util::ConfigFile& ai = getAISettings();
    float h = 0.0f;
    // The bonus needs less than 1000 missing by default; a gap of exactly 1000 gets none.
    if (missingForLevel(ResourceKind::Defense, 1) < aisettings::readInt(ai, "DefenseMissileResourceEffort", 1000))
        h = aisettings::readReal(ai, "DefenseMissileEffortBonus", 0.5f);
    const auto missile = findIncomingMissile();
    // There may be no incoming missile, and a boosted one adds nothing here. With the default
    // effort bonus, an unsplit triple reaches 0.5 + 1.5 = 2.0 and a single missile 1.5.
    if (missile && !missile->hasBoostedMissile()) {
        const auto* const triple = dynamic_cast<const TripleMissileAbility*>(missile.get());
        if (triple != nullptr && !triple->hasSplit())
            h += 1.5f;
        else if (missile->getType() == ResourceAbilityType::Missile)
            h += 1.0f;
        else if (missile->getType() == ResourceAbilityType::MonsterMissile)
            h += 0.2f;
    }
    return scale("DefenseMissile", SuddenDeathScale::Own) * h;
}

AIStateResult DefenseMissile::plan()
{
    queuePuzzle(ResourceKind::Defense, 2000);
    queueUse("Defense");
    return AIStateResult::Running;
}

} // namespace qv
