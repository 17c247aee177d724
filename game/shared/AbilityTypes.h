#pragma once

#include "game/shared/ResourceAbilityType.h"
#include "game/shared/ResourceKind.h"

#include <cstdint>

namespace qv {

// One ability level per 2000 of a resource, up to level 3 at the full 6000.
constexpr std::int32_t RESOURCE_PER_LEVEL = 2000;
constexpr std::int32_t MAX_ABILITY_LEVEL = 3;

// The level an amount reaches: 0 below 2000, 1 from 2000, 2 from 4000, 3 at 6000. Negative amounts
// give a level below 1 too.
std::int32_t resourceLevel(std::int32_t amount);

// The ability type spent with a kind at a level, or -1 for a level outside 1..3.
std::int32_t abilityTypeOf(ResourceKind resourceKind, std::int32_t level);

// Missile, TripleMissile and MonsterMissile.
bool isAttackMissileType(std::int32_t type);
// The attack missiles and the missile defence's interceptor.
bool isMissileType(std::int32_t type);

// What a missile update tells about one missile.
enum class MissileUpdateKind : std::uint8_t { Launched = 0, Changed = 1, Removed = 2 };

} // namespace qv
