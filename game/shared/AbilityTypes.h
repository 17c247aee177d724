#pragma once

#include "game/shared/ResourceAbilityType.h"
#include "game/shared/ResourceKind.h"

#include <array>
#include <cstdint>

namespace tamsic::util {
class ConfigFile;
}

namespace qv {

// One ability level per 2000 of a resource, up to level 3 at the full 6000.
constexpr std::int32_t RESOURCE_PER_LEVEL = 2000;
constexpr std::int32_t MAX_ABILITY_LEVEL = 3;

// The level an amount reaches: 0 below 2000, 1 from 2000, 2 from 4000, 3 at 6000. Negative amounts
// give a level below 1 too.
std::int32_t resourceLevel(std::int32_t amount);

// The ability type spent with a kind at a level, or -1 for a level outside 1..3.
std::int32_t abilityTypeOf(ResourceKind resourceKind, std::int32_t level);

// The game rule that prices an ability, and its price when the rules leave it out, by ability type.
struct AbilityCostRule {
    const char* key;
    std::int32_t defaultCost;
};
inline constexpr std::array<AbilityCostRule, 12> ABILITY_COST_RULES = {{
    {"MissileCost", 1000},
    {"TripleMissileCost", 2000},
    {"MonsterMissileCost", 3000},
    {"StarGeneratorCost", 1000},
    {"MissileBoostCost", 2000},
    {"PowerUpCost", 3000},
    {"MissileDefenseCost", 1000},
    {"MissileZapperCost", 3000},
    {"MissileReflectorCost", 2000},
    {"RadarJamCost", 1000},
    {"PuzzleLockCost", 2000},
    {"BlackHoleCost", 3000},
}};

// What each ability type costs by the rules; a cost below 0 keeps its default, as on the host.
using AbilityCosts = std::array<std::int32_t, ABILITY_COST_RULES.size()>;
AbilityCosts readAbilityCosts(const tamsic::util::ConfigFile& rules);

// How much of a kind a player must hold before the host starts the ability his amount's level buys:
// the level's share and that ability's cost, and below level 1 what the first ability asks. 0 when
// the amount is enough already.
std::int32_t abilityAmountNeeded(const AbilityCosts& costs, ResourceKind kind, std::int32_t amount);

// Missile, TripleMissile and MonsterMissile.
bool isAttackMissileType(std::int32_t type);
// The attack missiles and the missile defence's interceptor.
bool isMissileType(std::int32_t type);

// What a missile update tells about one missile.
enum class MissileUpdateKind : std::uint8_t { Launched = 0, Changed = 1, Removed = 2 };

} // namespace qv
