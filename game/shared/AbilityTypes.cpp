#include "game/shared/AbilityTypes.h"

#include "game/shared/Player.h"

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

bool isAttackMissileType(std::int32_t type)
{
    return type == ABILITY_MISSILE || type == ABILITY_TRIPLE_MISSILE || type == ABILITY_MONSTER_MISSILE;
}

bool isMissileType(std::int32_t type)
{
    return isAttackMissileType(type) || type == ABILITY_MISSILE_DEFENSE;
}

} // namespace qv
