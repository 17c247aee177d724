#include "game/shared/AbilityTypes.h"

#include "engine/core/ConfigFile.h"
#include "game/shared/Player.h"

#include <algorithm>

namespace qv {

std::int32_t resourceLevel(std::int32_t amount)
{
    return static_cast<std::int32_t>(static_cast<float>(amount) / 6000.0f * 3.0f);
}

std::int32_t abilityTypeOf(ResourceKind resourceKind, std::int32_t level)
{
    if (level < 1 || level > MAX_ABILITY_LEVEL)
        return -1;
    // The types run Attack, Boost, Defense, Disrupt, three levels each.
    std::int32_t group = 0;
    switch (resourceKind) {
    case ResourceKind::Attack: group = 0; break;
    case ResourceKind::Boost: group = 1; break;
    case ResourceKind::Defense: group = 2; break;
    case ResourceKind::Disrupt: group = 3; break;
    }
    return 3 * group + level - 1;
}

AbilityCosts readAbilityCosts(const tamsic::util::ConfigFile& rules)
{
    AbilityCosts costs{};
    for (std::size_t type = 0; type < costs.size(); ++type) {
        const AbilityCostRule& rule = ABILITY_COST_RULES[type];
        const auto cost = rules.getValue<int>(rule.key, rule.defaultCost);
        costs[type] = cost < 0 ? rule.defaultCost : cost;
    }
    return costs;
}

std::int32_t abilityAmountNeeded(const AbilityCosts& costs, ResourceKind kind, std::int32_t amount)
{
    const std::int32_t level = std::clamp(resourceLevel(amount), 1, MAX_ABILITY_LEVEL);
    const std::int32_t needed =
        std::max(level * RESOURCE_PER_LEVEL, costs[static_cast<std::size_t>(abilityTypeOf(kind, level))]);
    return amount < needed ? needed : 0;
}

bool isAttackMissileType(std::int32_t type)
{
    return type == ABILITY_MISSILE || type == ABILITY_TRIPLE_MISSILE || type == ABILITY_MONSTER_MISSILE;
}

bool isMissileType(std::int32_t type)
{
    return isAttackMissileType(type) || type == ABILITY_MISSILE_DEFENSE;
}

} // namespace qv
