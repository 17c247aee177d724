/*
 * Scores only a bot at low health, and turns its affordable resources into use states. Attack and
 * Disrupt need an incoming missile, whose sender becomes the target; Boost and the defences do
 * not. The plan looks the missile up again, so it may differ from the one that was scored.
 */
#include "game/host/ai/Panic.h"

#include "game/host/abilities/BaseMissileAbility.h"
#include "game/host/ai/AILog.h"
#include "game/host/ai/AISettings.h"
#include "game/host/match/BotServerPlayer.h"
#include "game/shared/Player.h"
#include "game/shared/ResourceAbilityType.h"
#include <cmath>

namespace qv {

AIStateResult Panic::enter()
{
    aiLog("Panic: enter..PANIC!!!");
    return AIStateResult::Running;
}

float Panic::heuristic()
{
    const tamsic::util::ConfigFile& ai = getAISettings();
    float h = 0.0f;
    if (getBot().getHealth() <= aisettings::readInt(ai, "PanicHealth", 25)) {
        h = 1.0f;
        const auto missile = findIncomingMissile();
        // Truncated to whole seconds, so a setting of 2.9 acts like 2.
        const float soon = std::trunc(aisettings::readFloat(ai, "PanicTimeToImpact", 2.0f));
        if (missile && missile->getTimeToImpact() < soon)
            h += 0.5f;
    }
    return scale("Panic", SuddenDeathScale::Own) * h;
}

AIStateResult Panic::plan()
{
    const auto missile = findIncomingMissile();
    bool queued = false;
    if (missingForLevel(ResourceKind::Attack, 1) == 0 && missile) {
        queueUse("Attack", missile->getSender());
        queued = true;
    }
    if (missingForLevel(ResourceKind::Disrupt, 1) == 0 && missile) {
        queueUse("Disrupt", missile->getSender());
        queued = true;
    }
    if (missingForLevel(ResourceKind::Boost, 1) == 0) {
        queueUse("Boost");
        queued = true;
    }
    // At most one defence is queued. Having none fails the plan only when nothing else was queued
    // either.
    if (missingForLevel(ResourceKind::Defense, 3) == 0)
        queueUse("DefenseReflect");
    else if (amount(ResourceKind::Defense) >= 2000)
        queueUse("Defense");
    else if (!queued)
        return AIStateResult::Failed;
    return AIStateResult::Running;
}

} // namespace qv
