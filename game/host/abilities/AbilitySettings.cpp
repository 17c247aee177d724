#include "game/host/abilities/AbilitySettings.h"

#include "engine/core/ConfigFile.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace qv {

using tamsic::util::log;
using tamsic::util::LogLevel;

namespace {

enum class Rule { Any, NotNegative, Positive };

template <typename T>
void replaceWithDefault(const std::string& key, T& value, T defaultValue, const char* why)
{
    log(LogLevel::Warning, "ResourceAbilitySystemServer - game rule ", key.c_str(), " ", why, ", using ", defaultValue);
    value = defaultValue;
}

void readInt(const tamsic::util::ConfigFile& rules, const std::string& key, std::int32_t& value, Rule rule)
{
    const std::int32_t defaultValue = value;
    value = rules.getValue<int>(key, defaultValue);
    if (rule == Rule::NotNegative && value < 0)
        replaceWithDefault(key, value, defaultValue, "is below 0");
    else if (rule == Rule::Positive && value <= 0)
        replaceWithDefault(key, value, defaultValue, "is not above 0");
}

void readFloat(const tamsic::util::ConfigFile& rules, const std::string& key, float& value, Rule rule)
{
    const float defaultValue = value;
    value = rules.getValue<float>(key, defaultValue);
    if (!std::isfinite(value))
        replaceWithDefault(key, value, defaultValue, "is not a finite number");
    else if (rule == Rule::NotNegative && value < 0.0f)
        replaceWithDefault(key, value, defaultValue, "is below 0");
    else if (rule == Rule::Positive && value <= 0.0f)
        replaceWithDefault(key, value, defaultValue, "is not above 0");
}

} // namespace

void AbilitySettings::read(const tamsic::util::ConfigFile& rules)
{
    const AbilitySettings defaults;
    const auto cost = [&](const char* key, std::int32_t& value) { readInt(rules, key, value, Rule::NotNegative); };
    const auto time = [&](const char* key, float& value) { readFloat(rules, key, value, Rule::Positive); };
    const auto factor = [&](const char* key, float& value) { readFloat(rules, key, value, Rule::Any); };
    const auto count = [&](const char* key, std::int32_t& value) { readInt(rules, key, value, Rule::Any); };

    cost(ABILITY_COST_RULES[ABILITY_MISSILE].key, missileCost);
    time("MissileTravelTime", missileTravelTime);
    count("MissileDamage", missileDamage);
    factor("MissilePerfectHitChance", missilePerfectHitChance);
    missilePerfectHitChance = std::max(missilePerfectHitChance, 0.0f);
    factor("MissilePerfectHitDamageFactor", missilePerfectHitDamageFactor);
    time("MissilePerfectHitTravelTimeModifier", missilePerfectHitTravelTimeModifier);
    time("MissileMinTravelTime", missileMinTravelTime);
    time("MissileMaxTravelTime", missileMaxTravelTime);
    cost(ABILITY_COST_RULES[ABILITY_MISSILE_REFLECTOR].key, missileReflectorCost);
    factor("MissileReflectorReactionTime", missileReflectorReactionTime);
    time("MissileReflectorTravelTimeModifier", missileReflectorTravelTimeModifier);
    cost(ABILITY_COST_RULES[ABILITY_MISSILE_BOOST].key, missileBoostCost);
    time("MissileBoostTravelTimeModifier", missileBoostTravelTimeModifier);
    count("MissileBoostNumBoosts", missileBoostNumBoosts);
    cost(ABILITY_COST_RULES[ABILITY_TRIPLE_MISSILE].key, tripleMissileCost);
    time("TripleMissileTravelTime", tripleMissileTravelTime);
    factor("TripleMissileSplitUpDistance", tripleMissileSplitUpDistance);
    count("TripleMissileDamage", tripleMissileDamage);
    factor("TripleMissilePerfectHitDamageFactor", tripleMissilePerfectHitDamageFactor);
    factor("TripleMissilePerfectHitChance", tripleMissilePerfectHitChance);
    tripleMissilePerfectHitChance = std::max(tripleMissilePerfectHitChance, 0.0f);
    cost(ABILITY_COST_RULES[ABILITY_STAR_GENERATOR].key, starGeneratorCost);
    time("StarGeneratorDuration", starGeneratorDuration);
    std::int32_t minRegions = 3;
    std::int32_t maxRegions = 5;
    count("StarGeneratorMinNumRegions", minRegions);
    count("StarGeneratorMaxNumRegions", maxRegions);
    if (minRegions > maxRegions)
        std::swap(minRegions, maxRegions);
    starGeneratorMinNumRegions = static_cast<float>(minRegions);
    starGeneratorMaxNumRegions = static_cast<float>(maxRegions);
    cost(ABILITY_COST_RULES[ABILITY_RADAR_JAM].key, radarJamCost);
    time("RadarJamDuration", radarJamDuration);
    cost(ABILITY_COST_RULES[ABILITY_PUZZLE_LOCK].key, puzzleLockCost);
    time("PuzzleLockAxisChangeTime", puzzleLockAxisChangeTime);
    count("PuzzleLockMinComboUnlockSize", puzzleLockMinComboUnlockSize);
    count("PuzzleLockMaxComboUnlockSize", puzzleLockMaxComboUnlockSize);
    if (puzzleLockMinComboUnlockSize > puzzleLockMaxComboUnlockSize)
        std::swap(puzzleLockMinComboUnlockSize, puzzleLockMaxComboUnlockSize);
    if (puzzleLockMinComboUnlockSize == puzzleLockMaxComboUnlockSize)
        puzzleLockMaxComboUnlockSize = puzzleLockMinComboUnlockSize + 1;
    cost(ABILITY_COST_RULES[ABILITY_BLACK_HOLE].key, blackHoleCost);
    time("BlackHoleDuration", blackHoleDuration);
    count("BlackHoleNumHits", blackHoleNumHits);
    time("BlackHoleMissileTravelTime", blackHoleMissileTravelTime);
    cost(ABILITY_COST_RULES[ABILITY_MISSILE_ZAPPER].key, missileZapperCost);
    factor("MissileZapperTravelTimeModifier", missileZapperTravelTimeModifier);
    missileZapperTravelTimeModifier = std::max(missileZapperTravelTimeModifier, 0.0f);
    cost(ABILITY_COST_RULES[ABILITY_MISSILE_DEFENSE].key, missileDefenseCost);
    time("MissileDefenseTravelTime", missileDefenseTravelTime);
    time("MissileDefenseCrashedTravelTime", missileDefenseCrashedTravelTime);
    cost(ABILITY_COST_RULES[ABILITY_MONSTER_MISSILE].key, monsterMissileCost);
    time("MonsterMissileTravelTime", monsterMissileTravelTime);
    count("MonsterMissileDamage", monsterMissileDamage);
    factor("MonsterMissilePerfectHitDamageFactor", monsterMissilePerfectHitDamageFactor);
    factor("MonsterMissilePerfectHitChance", monsterMissilePerfectHitChance);
    monsterMissilePerfectHitChance = std::max(monsterMissilePerfectHitChance, 0.0f);
    count("MonsterMissileMaxNumHitsByMissileDefense", monsterMissileMaxNumHitsByMissileDefense);
    monsterMissileMaxNumHitsByMissileDefense = std::max(monsterMissileMaxNumHitsByMissileDefense, 1);
    cost(ABILITY_COST_RULES[ABILITY_POWER_UP].key, powerUpCost);
    time("PowerUpDuration", powerUpDuration);
    count("PowerUpNumUses", powerUpNumUses);
    factor("PowerUpDefenseFactor", powerUpDefenseFactor);
    factor("FoeDamageBonusFactor", foeDamageBonusFactor);
    factor("CitySkillHotLavaMaxDamageBonus", citySkillHotLavaMaxDamageBonus);
    factor("CitySkillHotLavaMaxDamageHealthLeft", citySkillHotLavaMaxDamageHealthLeft);
    if (200.0f - 100.0f * citySkillHotLavaMaxDamageHealthLeft <= 0.0f)
        replaceWithDefault(std::string("CitySkillHotLavaMaxDamageHealthLeft"), citySkillHotLavaMaxDamageHealthLeft,
            defaults.citySkillHotLavaMaxDamageHealthLeft, "leaves no health range");
    time("CitySkillMonsterMansionTravelTimeModifier", citySkillMonsterMansionTravelTimeModifier);
    factor("CitySkillMonsterMansionDamageModifier", citySkillMonsterMansionDamageModifier);

    if (missileMinTravelTime > missileMaxTravelTime) {
        log(LogLevel::Warning, "ResourceAbilitySystemServer - game rule MissileMinTravelTime is above MissileMaxTravelTime, "
                         "using ", defaults.missileMinTravelTime, " and ", defaults.missileMaxTravelTime);
        missileMinTravelTime = defaults.missileMinTravelTime;
        missileMaxTravelTime = defaults.missileMaxTravelTime;
    }
}

MissileParams AbilitySettings::missileParams(std::int32_t level, float damageMultiplier) const
{
    MissileParams params;
    params.boostTravelTimeModifier = missileBoostTravelTimeModifier;
    params.zapTravelTimeModifier = missileZapperTravelTimeModifier;
    params.perfectHitTravelTimeModifier = missilePerfectHitTravelTimeModifier;
    params.reflectorReactionTime = missileReflectorReactionTime;
    params.reflectorTravelTimeModifier = missileReflectorTravelTimeModifier;
    params.blackHoleTravelTime = blackHoleMissileTravelTime;
    params.hotLavaMaxDamageBonus = citySkillHotLavaMaxDamageBonus;
    params.hotLavaHealthLeft = citySkillHotLavaMaxDamageHealthLeft;
    params.curveExponent = 1.5f;
    params.hitsAllowed = 1;
    params.minTravelTime = missileMinTravelTime;
    params.maxTravelTime = missileMaxTravelTime;
    params.damageMultiplier = damageMultiplier;
    if (level == 1) {
        params.damage = missileDamage;
        params.perfectHitChance = missilePerfectHitChance;
        params.perfectHitDamageFactor = missilePerfectHitDamageFactor;
    } else if (level == 2) {
        params.damage = tripleMissileDamage;
        params.perfectHitChance = tripleMissilePerfectHitChance;
        params.perfectHitDamageFactor = tripleMissilePerfectHitDamageFactor;
    } else {
        params.damage = monsterMissileDamage;
        params.perfectHitChance = monsterMissilePerfectHitChance;
        params.perfectHitDamageFactor = monsterMissilePerfectHitDamageFactor;
        params.hitsAllowed = monsterMissileMaxNumHitsByMissileDefense;
    }
    return params;
}

} // namespace qv
