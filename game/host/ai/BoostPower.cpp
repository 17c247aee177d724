/*
 * Adds up signs that the bot is weak, hunted or well armed, and scales the sum into a score. The
 * plan then queues earning 6000 Boost before using it on the bot.
 */
#include "game/host/ai/BoostPower.h"

#include "game/host/abilities/BaseMissileAbility.h"
#include "game/host/ai/AILog.h"
#include "game/host/ai/AISettings.h"
#include "game/host/match/BotServerPlayer.h"
#include "game/shared/Player.h"
#include "game/shared/ResourceAbilityType.h"

namespace qv {

AIStateResult BoostPower::enter()
{
    aiLog("BoostPower: enter");
    return AIStateResult::Running;
}

float BoostPower::heuristic()
{
    // A running power-up ends the scoring before the bot or the settings are read.
    if (isOn(botId(), ResourceAbilityType::PowerUp))
        return -1.0f;
    const BotServerPlayer& bot = getBot();
    const tamsic::util::ConfigFile& ai = getAISettings();
    float h = static_cast<float>(bot.getHealth()) < aisettings::readFloat(ai, "PowerBoostHealthLevel", 20.0f) ? 0.2f
                                                                                                              : 0.0f;
    // Two foes and one contender add 0.15 * 2 + 0.1 * 1 = 0.4, twice the low-health bonus.
    h += 0.15f * static_cast<float>(bot.getFoes().size()) + 0.1f * static_cast<float>(bot.getContenders().size());
    for (const auto& ability : abilitiesAt(botId()))
        h += isMissileAbilityType(*ability) ? 0.1f : 0.0f;
    const float attack = static_cast<float>(amount(ResourceKind::Attack));
    if (attack >= aisettings::readFloat(ai, "PowerBoostAttackResources", 4000.0f))
        h += 0.25f;
    // Only exactly 6000 counts, the same amount plan() queues for.
    if (amount(ResourceKind::Boost) == 6000)
        h += 0.2f;
    aiLog("BoostPower heuristic: ", h);
    return scale("BoostPower", SuddenDeathScale::Same) * h;
}

AIStateResult BoostPower::plan()
{
    queuePuzzle(ResourceKind::Boost, 6000);
    queueUse("Boost");
    return AIStateResult::Running;
}

} // namespace qv
