/*
 * Rates and plans a puzzle run for boost. heuristic() gives -1 while stars are pending or boost
 * has reached 4000, and plan() queues the puzzle before the use.
 */
#include "game/ai/BoostPuzzle.h"

#include "game/abilities/BaseMissileAbility.h"
#include "game/ai/AILog.h"
#include "game/ai/AISettings.h"
#include "game/match/BotServerPlayer.h"
#include "game/shared/Player.h"
#include "game/shared/ResourceAbilityType.h"

namespace qv {

float BoostPuzzle::heuristic()
{
    const std::int32_t boost = amount(RESOURCE_BOOST);
    if (getBot().getNumPendingStars() > 0 || boost >= 4000)
        return -1.0f;
    float h = boost > 2000 ? 0.25f : 0.0f;
    const float least = aisettings::readFloat(getAISettings(), "PuzzleBoostMinResources", 0.2f);
    // With the default of 0.2, low means below 1200. Attack 1000, defense 3000, disrupt 900 and
    // boost 2500 add up to 0.75 before scaling.
    const auto low = [&](std::int32_t kind) { return static_cast<float>(amount(kind)) / 6000.0f < least; };
    h += low(RESOURCE_ATTACK) ? 0.25f : 0.0f;
    h += low(RESOURCE_DEFENSE) ? 0.25f : 0.0f;
    h += low(RESOURCE_DISRUPT) ? 0.25f : 0.0f;
    h += low(RESOURCE_BOOST) ? 0.15f : 0.0f;
    return scale("BoostPuzzle", SuddenDeathScale::Same) * h;
}

AIStateResult BoostPuzzle::plan()
{
    aiLog("BoostPuzzle: planning how to boost puzzle");
    queuePuzzle(RESOURCE_BOOST, 2000);
    queueUse("Boost");
    return AIStateResult::Running;
}

} // namespace qv
