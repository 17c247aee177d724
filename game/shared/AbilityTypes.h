#pragma once

#include "game/shared/ResourceAbilityType.h"
#include "game/shared/ResourceKind.h"

#include <array>
#include <cstdint>
#include <optional>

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

// The ability type spent with a kind at a level; none for a level outside 1..3.
std::optional<ResourceAbilityType> abilityTypeOf(ResourceKind resourceKind, std::int32_t level);

// What every side knows of an ability type: the kind and level that buy it, and the game rule that
// prices it with its price when the rules leave it out. A new ability adds its row here.
struct AbilityTypeRow {
    ResourceAbilityType type;
    ResourceKind kind;
    std::int32_t level;
    const char* costKey;
    std::int32_t defaultCost;
};
inline constexpr std::array<AbilityTypeRow, RESOURCE_ABILITY_TYPE_COUNT> ABILITY_TYPES = {{
    {ResourceAbilityType::Missile, ResourceKind::Attack, 1, "MissileCost", 1000},
    {ResourceAbilityType::TripleMissile, ResourceKind::Attack, 2, "TripleMissileCost", 2000},
    {ResourceAbilityType::MonsterMissile, ResourceKind::Attack, 3, "MonsterMissileCost", 3000},
    {ResourceAbilityType::StarGenerator, ResourceKind::Boost, 1, "StarGeneratorCost", 1000},
    {ResourceAbilityType::MissileBoost, ResourceKind::Boost, 2, "MissileBoostCost", 2000},
    {ResourceAbilityType::PowerUp, ResourceKind::Boost, 3, "PowerUpCost", 3000},
    {ResourceAbilityType::MissileDefense, ResourceKind::Defense, 1, "MissileDefenseCost", 1000},
    {ResourceAbilityType::MissileZapper, ResourceKind::Defense, 2, "MissileZapperCost", 3000},
    {ResourceAbilityType::MissileReflector, ResourceKind::Defense, 3, "MissileReflectorCost", 2000},
    {ResourceAbilityType::RadarJam, ResourceKind::Disrupt, 1, "RadarJamCost", 1000},
    {ResourceAbilityType::PuzzleLock, ResourceKind::Disrupt, 2, "PuzzleLockCost", 2000},
    {ResourceAbilityType::BlackHole, ResourceKind::Disrupt, 3, "BlackHoleCost", 3000},
}};
static_assert(isInTypeOrder(ABILITY_TYPES), "one row per ability type, in the order of the types");

constexpr const AbilityTypeRow& abilityTypeRow(ResourceAbilityType type) { return ABILITY_TYPES[toIndex(type)]; }

// What each ability type costs by the rules; a cost below 0 keeps its default, as on the host.
using AbilityCosts = std::array<std::int32_t, RESOURCE_ABILITY_TYPE_COUNT>;
AbilityCosts readAbilityCosts(const tamsic::util::ConfigFile& rules);

// How much of a kind a player must hold before the host starts the ability his amount's level buys:
// the level's share and that ability's cost, and below level 1 what the first ability asks. 0 when
// the amount is enough already.
std::int32_t abilityAmountNeeded(const AbilityCosts& costs, ResourceKind kind, std::int32_t amount);

// Missile, TripleMissile and MonsterMissile.
bool isAttackMissileType(ResourceAbilityType type);
// The attack missiles and the missile defence's interceptor.
bool isMissileType(ResourceAbilityType type);

// What a missile update tells about one missile.
enum class MissileUpdateKind : std::uint8_t { Launched = 0, Changed = 1, Removed = 2 };

} // namespace qv
