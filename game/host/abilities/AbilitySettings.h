#pragma once

#include "game/shared/AbilityTypes.h"

#include <cstdint>
#include <limits>

namespace tamsic::util {
class ConfigFile;
}

namespace qv {

// What one missile ability flies with: copied from the settings of its level when it is created.
// A default record (the missile defence's interceptor) does no damage and is never clamped.
struct MissileParams {
    std::int32_t damage = 0;
    float boostTravelTimeModifier = 0.0f;
    float zapTravelTimeModifier = 0.0f;
    float perfectHitChance = 0.0f;
    float perfectHitDamageFactor = 0.0f;
    float perfectHitTravelTimeModifier = 0.0f;
    float reflectorReactionTime = 0.0f;
    float reflectorTravelTimeModifier = 0.0f;
    float blackHoleTravelTime = 0.0f;
    float hotLavaMaxDamageBonus = 0.0f;
    float hotLavaHealthLeft = 0.0f;
    float curveExponent = 1.0f;
    std::int32_t hitsAllowed = 0;
    float minTravelTime = 0.0f;
    float maxTravelTime = std::numeric_limits<float>::max();
    float damageMultiplier = 1.0f;
};

// Every ability setting of the game rules, read once with its default. A value that is not finite,
// a cost below 0, a time at or below 0, a minimum travel time above the maximum or a Hot Lava value
// that would divide by 0 or less takes its default instead, with a Warning.
struct AbilitySettings {
    std::int32_t missileCost = abilityTypeRow(ResourceAbilityType::Missile).defaultCost;
    float missileTravelTime = 25.0f;
    std::int32_t missileDamage = 20;
    float missilePerfectHitChance = 0.1f;
    float missilePerfectHitDamageFactor = 1.1f;
    float missilePerfectHitTravelTimeModifier = 1.0f;
    float missileMinTravelTime = 3.0f;
    float missileMaxTravelTime = 60.0f;
    std::int32_t missileReflectorCost = abilityTypeRow(ResourceAbilityType::MissileReflector).defaultCost;
    float missileReflectorReactionTime = 1.5f;
    float missileReflectorTravelTimeModifier = 0.75f;
    std::int32_t missileBoostCost = abilityTypeRow(ResourceAbilityType::MissileBoost).defaultCost;
    float missileBoostTravelTimeModifier = 2.0f;
    std::int32_t missileBoostNumBoosts = 3;
    std::int32_t tripleMissileCost = abilityTypeRow(ResourceAbilityType::TripleMissile).defaultCost;
    float tripleMissileTravelTime = 25.0f;
    float tripleMissileSplitUpDistance = 0.5f;
    std::int32_t tripleMissileDamage = 15;
    float tripleMissilePerfectHitDamageFactor = 1.1f;
    float tripleMissilePerfectHitChance = 0.1f;
    std::int32_t starGeneratorCost = abilityTypeRow(ResourceAbilityType::StarGenerator).defaultCost;
    float starGeneratorDuration = 25.0f;
    float starGeneratorMinNumRegions = 3.0f;
    float starGeneratorMaxNumRegions = 5.0f;
    std::int32_t radarJamCost = abilityTypeRow(ResourceAbilityType::RadarJam).defaultCost;
    float radarJamDuration = 5.0f;
    std::int32_t puzzleLockCost = abilityTypeRow(ResourceAbilityType::PuzzleLock).defaultCost;
    float puzzleLockAxisChangeTime = 15.0f;
    std::int32_t puzzleLockMinComboUnlockSize = 4;
    std::int32_t puzzleLockMaxComboUnlockSize = 8;
    std::int32_t blackHoleCost = abilityTypeRow(ResourceAbilityType::BlackHole).defaultCost;
    float blackHoleDuration = 10.0f;
    std::int32_t blackHoleNumHits = 3;
    float blackHoleMissileTravelTime = 6.0f;
    std::int32_t missileZapperCost = abilityTypeRow(ResourceAbilityType::MissileZapper).defaultCost;
    float missileZapperTravelTimeModifier = 2.0f;
    std::int32_t missileDefenseCost = abilityTypeRow(ResourceAbilityType::MissileDefense).defaultCost;
    float missileDefenseTravelTime = 2.0f;
    float missileDefenseCrashedTravelTime = 3.0f;
    std::int32_t monsterMissileCost = abilityTypeRow(ResourceAbilityType::MonsterMissile).defaultCost;
    float monsterMissileTravelTime = 25.0f;
    std::int32_t monsterMissileDamage = 60;
    float monsterMissilePerfectHitDamageFactor = 1.1f;
    float monsterMissilePerfectHitChance = 0.1f;
    std::int32_t monsterMissileMaxNumHitsByMissileDefense = 2;
    std::int32_t powerUpCost = abilityTypeRow(ResourceAbilityType::PowerUp).defaultCost;
    float powerUpDuration = 30.0f;
    std::int32_t powerUpNumUses = 6;
    float powerUpDefenseFactor = 0.5f;
    float foeDamageBonusFactor = 1.1f;
    float citySkillHotLavaMaxDamageBonus = 1.1f;
    float citySkillHotLavaMaxDamageHealthLeft = 0.1f;
    float citySkillMonsterMansionTravelTimeModifier = 1.2f;
    float citySkillMonsterMansionDamageModifier = 1.2f;

    // Reads every key in the rules' order and applies the corrections above.
    void read(const tamsic::util::ConfigFile& rules);
    bool operator==(const AbilitySettings&) const = default;
    // The record of an attack level (1 to 3), before the damage is set at use.
    MissileParams missileParams(std::int32_t level, float damageMultiplier) const;
};

} // namespace qv
