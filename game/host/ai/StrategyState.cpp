/*
 * Gives plans their common frame and shortcuts. The first resume calls plan, which can push child
 * states through queuePuzzle and queueUse; a later resume returns the child's result as the plan's
 * own. The other helpers read weights from the AI settings, damage from the game rules, and
 * current abilities and amounts from the match.
 */
#include "game/host/ai/StrategyState.h"

#include "engine/core/MathUtil.h"
#include "game/host/abilities/ResourceAbilitySystemServer.h"
#include "game/host/ai/AISettings.h"
#include "game/host/ai/Puzzle.h"
#include "game/host/match/BotServerPlayer.h"
#include "game/host/match/GameServer.h"

#include <cmath>

namespace qv {

AIStateResult StrategyState::onResume(AIStateResult childResult)
{
    return childResult == AIStateResult::None ? plan() : childResult;
}

void StrategyState::queuePuzzle(ResourceKind kind, std::int32_t wanted)
{
    auto puzzle = std::dynamic_pointer_cast<Puzzle>(pushState("Puzzle"));
    if (!puzzle)
        return;
    // Setting these after the push works because Puzzle's enter doesn't reset them.
    puzzle->setWantedResource(kind);
    puzzle->setWantedAmount(wanted);
}

void StrategyState::queueUse(const std::string& key, std::uint8_t target)
{
    if (const auto state = pushState(key))
        state->setTarget(target);
}

float StrategyState::scale(const std::string& name, SuddenDeathScale suddenDeathScale) const
{
    const bool suddenDeath = suddenDeathScale == SuddenDeathScale::Own && getBot().isInSuddenDeath();
    // With Own, "Panic" in sudden death reads PanicHeuristicScaleSD; if that key is missing the
    // result is 1, not the ordinary scale.
    return aisettings::readFloat(getAISettings(), name + (suddenDeath ? "HeuristicScaleSD" : "HeuristicScale"), 1.0f);
}

float StrategyState::base(const std::string& name) const
{
    return aisettings::readFloat(getAISettings(), name + "HeuristicBase", 0.0f);
}

std::int32_t StrategyState::damageRule(const std::string& key, float factor) const
{
    // Multiplied before truncating: 2.5 with a factor of 2 gives 5, not 4.
    return tamsic::util::truncateToInt32(static_cast<double>(aisettings::readFloat(getGameRules(), key, 1.0f) * factor));
}

ResourceAbility::AbilityList StrategyState::abilitiesAt(std::uint8_t playerId) const
{
    ResourceAbility::AbilityList list;
    getAbilitySystem().getAbilitiesTargeting(playerId, list, SelfCast::Include);
    return list;
}

ResourceAbility::AbilityList StrategyState::abilitiesFromBot() const
{
    ResourceAbility::AbilityList list;
    getAbilitySystem().getAbilitiesFrom(botId(), list, SelfCast::Include);
    return list;
}

bool StrategyState::isOn(std::uint8_t playerId, ResourceAbilityType type) const
{
    return getAbilitySystem().isAbilityActiveOn(playerId, type);
}

std::int32_t StrategyState::amount(ResourceKind kind) const
{
    return getBot().getResource(kind);
}

const Player* StrategyState::targetPlayer() const
{
    // Can be null when no player has the target's id, so callers must check.
    return getBot().getGameServer().getPlayerById(getTarget());
}

bool StrategyState::hasRunLessThan(const ResourceAbility& ability, float fraction)
{
    // The duration test comes first to avoid dividing by zero. With a fraction of 0.5, 3 of 10
    // seconds passes and 5 of 10 does not.
    return ability.getDuration() > 0.0f && ability.getElapsed() / ability.getDuration() < fraction;
}

std::uint8_t StrategyState::botId() const
{
    return getBot().getId();
}

} // namespace qv
