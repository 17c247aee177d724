/*
 * Turns resource amounts into levels, and looks up ability types, costs and missile kinds in
 * ABILITY_TYPES.
 */
#include "game/shared/AbilityTypes.h"

#include "engine/core/ConfigFile.h"
#include "engine/core/MathUtil.h"
#include "game/shared/Player.h"

#include <algorithm>

namespace qv {

std::int32_t resourceLevel(std::int32_t amount)
{
    return tamsic::util::truncateToInt32(static_cast<float>(amount) / 6000.0f * 3.0f);
}

std::optional<ResourceAbilityType> abilityTypeOf(ResourceKind resourceKind, std::int32_t level)
{
    for (const AbilityTypeRow& row : ABILITY_TYPES)
        if (row.kind == resourceKind && row.level == level)
            return row.type;
    return std::nullopt;
}

AbilityCosts readAbilityCosts(const tamsic::util::ConfigFile& rules)
{
    AbilityCosts costs{};
    for (const AbilityTypeRow& row : ABILITY_TYPES) {
        const auto cost = rules.getValue<int>(row.costKey, row.defaultCost);
        // A cost of 0 is kept; only a negative one falls back to the row's default.
        costs[toIndex(row.type)] = cost < 0 ? row.defaultCost : cost;
    }
    return costs;
}

std::int32_t abilityAmountNeeded(const AbilityCosts& costs, ResourceKind kind, std::int32_t amount)
{
    // The clamp keeps the level within 1 to 3, where each of the table's kinds has a row, so the
    // optional dereferenced below holds a type. With a level 1 cost of 2500, an amount of 2200
    // gives max(2000, 2500) and returns 2500: the whole amount needed, not the missing 300.
    const std::int32_t level = std::clamp(resourceLevel(amount), 1, MAX_ABILITY_LEVEL);
    const std::int32_t needed =
        std::max(level * RESOURCE_PER_LEVEL, costs[toIndex(*abilityTypeOf(kind, level))]);
    return amount < needed ? needed : 0;
}

bool isAttackMissileType(ResourceAbilityType type)
{
    return abilityTypeRow(type).kind == ResourceKind::Attack;
}

bool isMissileType(ResourceAbilityType type)
{
    return isAttackMissileType(type) || type == ResourceAbilityType::MissileDefense;
}

} // namespace qv
