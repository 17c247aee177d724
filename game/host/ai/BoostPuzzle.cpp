/*
 * Favours a cheap 2000 Boost while the bot's amounts run low, and steps aside for pending stars or
 * once 4000 Boost is held.
 */
#include "game/host/ai/BoostPuzzle.h"

#include "game/host/abilities/BaseMissileAbility.h"
#include "game/host/ai/AILog.h"
#include "game/host/ai/AISettings.h"
#include "game/host/match/BotServerPlayer.h"
#include "game/shared/Player.h"
#include "game/shared/ResourceAbilityType.h"

namespace qv {

float BoostPuzzle::heuristic()
{
    const std::int32_t boost = amount(ResourceKind::Boost);
    if (getBot().getNumPendingStars() > 0 || boost >= 4000)
        return -1.0f;
    float h = boost > 2000 ? 0.25f : 0.0f;
    // The setting is a fraction of 6000, so the default 0.2 calls an amount low under 1200.
    const float least = aisettings::readFloat(getAISettings(), "PuzzleBoostMinResources", 0.2f);
    const auto low = [&](ResourceKind kind) { return static_cast<float>(amount(kind)) / 6000.0f < least; };
    h += low(ResourceKind::Attack) ? 0.25f : 0.0f;
    h += low(ResourceKind::Defense) ? 0.25f : 0.0f;
    h += low(ResourceKind::Disrupt) ? 0.25f : 0.0f;
    // At the default setting this excludes the bonus for more than 2000 Boost, so the sum peaks at
    // 0.25 + 3 * 0.25 = 1.0.
    h += low(ResourceKind::Boost) ? 0.15f : 0.0f;
    return scale("BoostPuzzle", SuddenDeathScale::Same) * h;
}

AIStateResult BoostPuzzle::plan()
{
    aiLog("BoostPuzzle: planning how to boost puzzle");
    queuePuzzle(ResourceKind::Boost, 2000);
    queueUse("Boost");
    return AIStateResult::Running;
}

} // namespace qv
