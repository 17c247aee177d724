/*
 * Scores and carries out a saving plan. The score starts with a veto on the bot's total holdings
 * and then adds independent bonuses; the plan itself only pushes earning steps and spends nothing.
 */
#include "game/host/ai/Hoard.h"

#include "game/host/abilities/BaseMissileAbility.h"
#include "game/host/ai/AILog.h"
#include "game/host/ai/AISettings.h"
#include "game/host/match/BotServerPlayer.h"
#include "game/shared/Player.h"
#include "game/shared/ResourceAbilityType.h"
#include "game/host/abilities/ResourceAbilitySystemServer.h"

#include <algorithm>
#include <cmath>

namespace qv {

float Hoard::heuristic()
{
    const tamsic::util::ConfigFile& ai = getAISettings();
    const std::int32_t total = amount(ResourceKind::Attack) + amount(ResourceKind::Defense)
        + amount(ResourceKind::Boost) + amount(ResourceKind::Disrupt);
    // Flooring makes this a step: a total of 17999 gives 0 and passes the default limit of 0.1,
    // while 18000 gives 1 and returns -1 before any scaling.
    const float q = std::floor(static_cast<float>(total) / 18000.0f);
    if (aisettings::readFloat(ai, "HoardMaxResources", 0.1f) < q)
        return -1.0f;
    float h = 0.0f;
    ResourceAbility::AbilityList atBot;
    // Self-cast abilities are left out, so only what others aim at the bot counts as a threat.
    getAbilitySystem().getAbilitiesTargeting(botId(), atBot, SelfCast::Exclude);
    const bool threatened = std::any_of(atBot.begin(), atBot.end(), [](const auto& ability) {
        return isMissileAbilityType(*ability) || ability->getResourceKind() == ResourceKind::Disrupt;
    });
    if (!threatened)
        h = 0.25f;
    if (static_cast<std::int32_t>(getBot().getFoes().size()) <= aisettings::readInt(ai, "HoardMaxFoes", 3))
        h += 0.25f;
    if (getBot().getBotPlayTime() < aisettings::readFloat(ai, "HoardStartTime", 30.0f))
        h += 0.75f;
    // An unthreatened bot with few foes early in play reaches 0.25 + 0.25 + 0.75 = 1.25 before the
    // scale.
    return scale("Hoard", SuddenDeathScale::Own) * h;
}

AIStateResult Hoard::plan()
{
    aiLog("Hoarding!");
    queuePuzzle(ResourceKind::Attack, 6000);
    queuePuzzle(ResourceKind::Defense, 6000);
    queuePuzzle(ResourceKind::Boost, 6000);
    queuePuzzle(ResourceKind::Disrupt, 6000);
    return AIStateResult::Running;
}

} // namespace qv
