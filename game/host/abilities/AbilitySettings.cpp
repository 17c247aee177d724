/*
 * Fills the ability settings from the rules file and turns them into the flight values of a
 * missile. read() hands one RuleReader through five functions in a fixed order; each value is
 * checked against a range as it is read, and limits that such a range cannot express are applied
 * right after. The two missile travel time limits are compared last. missileParams() then copies
 * what one attack level needs, so it gives the file's values only once read() has run, and the
 * defaults before that.
 */
#include "game/host/abilities/AbilitySettings.h"

#include "engine/core/ConfigFile.h"
#include "engine/core/Log.h"
#include "game/shared/RuleSetting.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace qv {

using tamsic::util::log;
using tamsic::util::LogLevel;

namespace {

// A value its own range allows that the rules cannot work with: the default, with a Warning that says why.
template <typename T>
void replaceWithDefault(const std::string& key, T& value, T defaultValue, const char* why)
{
    // The message names the value put in place, not the one refused.
    log(LogLevel::Warning, "ResourceAbilitySystemServer - game rule ", key.c_str(), " ", why, ", using ", defaultValue);
    value = defaultValue;
}

// The rules' reads by the value they check: costs never below 0, times above 0, factors and counts
// as they come.
class RuleReader {
public:
    explicit RuleReader(const tamsic::util::ConfigFile& rules) : m_rules(rules) {}

    // The key comes from the same table row as the default cost in the header, so a type's key and
    // default stay together.
    void cost(ResourceAbilityType type, std::int32_t& value) const
    {
        // The field's present value is passed in, which on a fresh record is the default from the
        // header.
        value = readRuleSetting(m_rules, abilityTypeRow(type).costKey, value, SettingRange::NotNegative);
    }
    // Also used for modifiers that are no times but must stay above 0, such as the boost and
    // perfect-hit ones, because the flight code divides by them.
    void time(const char* key, float& value) const
    {
        value = readRuleSetting(m_rules, key, value, SettingRange::Positive);
    }
    void factor(const char* key, float& value) const { value = readRuleSetting(m_rules, key, value, SettingRange::Finite); }
    // Negative numbers and 0 pass, so a caller that needs a lower limit sets it after reading.
    void count(const char* key, std::int32_t& value) const
    {
        value = readRuleSetting(m_rules, key, value, SettingRange::Finite);
    }

private:
    // Only referred to, so the file must outlive the reader; read() keeps the reader as a local
    // and so meets this.
    const tamsic::util::ConfigFile& m_rules;
};

// The perfect-hit travel time modifier read here serves every attack level, since missileParams()
// copies it before looking at the level. The chance and the damage factor of a perfect hit are
// read for each level on its own.
void readMissileRules(const RuleReader& read, AbilitySettings& settings)
{
    read.cost(ResourceAbilityType::Missile, settings.missileCost);
    read.time("MissileTravelTime", settings.missileTravelTime);
    read.count("MissileDamage", settings.missileDamage);
    read.factor("MissilePerfectHitChance", settings.missilePerfectHitChance);
    // A negative chance becomes 0 without a warning. A chance above 1 stays and makes every roll a
    // hit, as rolls lie between 0 and 1.
    settings.missilePerfectHitChance = std::max(settings.missilePerfectHitChance, 0.0f);
    read.factor("MissilePerfectHitDamageFactor", settings.missilePerfectHitDamageFactor);
    read.time("MissilePerfectHitTravelTimeModifier", settings.missilePerfectHitTravelTimeModifier);
    read.time("MissileMinTravelTime", settings.missileMinTravelTime);
    read.time("MissileMaxTravelTime", settings.missileMaxTravelTime);
    read.cost(ResourceAbilityType::MissileReflector, settings.missileReflectorCost);
    // Read as a factor, so 0 and below are allowed. The remaining time is then never under it, and
    // update() marks no missile as reflectable.
    read.factor("MissileReflectorReactionTime", settings.missileReflectorReactionTime);
    read.time("MissileReflectorTravelTimeModifier", settings.missileReflectorTravelTimeModifier);
    read.cost(ResourceAbilityType::MissileBoost, settings.missileBoostCost);
    read.time("MissileBoostTravelTimeModifier", settings.missileBoostTravelTimeModifier);
    read.count("MissileBoostNumBoosts", settings.missileBoostNumBoosts);
    read.cost(ResourceAbilityType::TripleMissile, settings.tripleMissileCost);
    read.time("TripleMissileTravelTime", settings.tripleMissileTravelTime);
    read.factor("TripleMissileSplitUpDistance", settings.tripleMissileSplitUpDistance);
    read.count("TripleMissileDamage", settings.tripleMissileDamage);
    read.factor("TripleMissilePerfectHitDamageFactor", settings.tripleMissilePerfectHitDamageFactor);
    read.factor("TripleMissilePerfectHitChance", settings.tripleMissilePerfectHitChance);
    settings.tripleMissilePerfectHitChance = std::max(settings.tripleMissilePerfectHitChance, 0.0f);
}

// The abilities that work on the foe's board rather than on a city.
void readBoardRules(const RuleReader& read, AbilitySettings& settings)
{
    read.cost(ResourceAbilityType::StarGenerator, settings.starGeneratorCost);
    read.time("StarGeneratorDuration", settings.starGeneratorDuration);
    // The record keeps these two as floats, so they are read as whole numbers first, starting from
    // the same 3 and 5 as the header.
    std::int32_t minRegions = 3;
    std::int32_t maxRegions = 5;
    read.count("StarGeneratorMinNumRegions", minRegions);
    read.count("StarGeneratorMaxNumRegions", maxRegions);
    // Limits given the wrong way round are exchanged, not refused: 6 and 2 become 2 and 6.
    if (minRegions > maxRegions)
        std::swap(minRegions, maxRegions);
    settings.starGeneratorMinNumRegions = static_cast<float>(minRegions);
    settings.starGeneratorMaxNumRegions = static_cast<float>(maxRegions);
    read.cost(ResourceAbilityType::RadarJam, settings.radarJamCost);
    read.time("RadarJamDuration", settings.radarJamDuration);
    read.cost(ResourceAbilityType::PuzzleLock, settings.puzzleLockCost);
    read.time("PuzzleLockAxisChangeTime", settings.puzzleLockAxisChangeTime);
    read.count("PuzzleLockMinComboUnlockSize", settings.puzzleLockMinComboUnlockSize);
    read.count("PuzzleLockMaxComboUnlockSize", settings.puzzleLockMaxComboUnlockSize);
    // A file that sets only the minimum can pass the default maximum: 10 against 8 becomes 8 and
    // 10.
    if (settings.puzzleLockMinComboUnlockSize > settings.puzzleLockMaxComboUnlockSize)
        std::swap(settings.puzzleLockMinComboUnlockSize, settings.puzzleLockMaxComboUnlockSize);
    // The sizes stand in order by now, so equal sizes are the one case left without a span: 4 and
    // 4 become 4 and 5.
    if (settings.puzzleLockMinComboUnlockSize == settings.puzzleLockMaxComboUnlockSize)
        settings.puzzleLockMaxComboUnlockSize = settings.puzzleLockMinComboUnlockSize + 1;
}

void readDefenceRules(const RuleReader& read, AbilitySettings& settings)
{
    read.cost(ResourceAbilityType::BlackHole, settings.blackHoleCost);
    read.time("BlackHoleDuration", settings.blackHoleDuration);
    read.count("BlackHoleNumHits", settings.blackHoleNumHits);
    read.time("BlackHoleMissileTravelTime", settings.blackHoleMissileTravelTime);
    read.cost(ResourceAbilityType::MissileZapper, settings.missileZapperCost);
    read.factor("MissileZapperTravelTimeModifier", settings.missileZapperTravelTimeModifier);
    // A 0 may stay, because setMissileSpeed() lifts the resulting travel time to the minimum, 3
    // seconds by default.
    settings.missileZapperTravelTimeModifier = std::max(settings.missileZapperTravelTimeModifier, 0.0f);
    read.cost(ResourceAbilityType::MissileDefense, settings.missileDefenseCost);
    read.time("MissileDefenseTravelTime", settings.missileDefenseTravelTime);
    read.time("MissileDefenseCrashedTravelTime", settings.missileDefenseCrashedTravelTime);
}

void readMonsterMissileRules(const RuleReader& read, AbilitySettings& settings)
{
    read.cost(ResourceAbilityType::MonsterMissile, settings.monsterMissileCost);
    read.time("MonsterMissileTravelTime", settings.monsterMissileTravelTime);
    read.count("MonsterMissileDamage", settings.monsterMissileDamage);
    read.factor("MonsterMissilePerfectHitDamageFactor", settings.monsterMissilePerfectHitDamageFactor);
    read.factor("MonsterMissilePerfectHitChance", settings.monsterMissilePerfectHitChance);
    settings.monsterMissilePerfectHitChance = std::max(settings.monsterMissilePerfectHitChance, 0.0f);
    read.count("MonsterMissileMaxNumHitsByMissileDefense", settings.monsterMissileMaxNumHitsByMissileDefense);
    // A missile starts with this number as its strength, and one that arrives with strength 0 does
    // no damage, so at least 1 is needed.
    settings.monsterMissileMaxNumHitsByMissileDefense = std::max(settings.monsterMissileMaxNumHitsByMissileDefense, 1);
}

void readPowerUpAndCitySkillRules(const RuleReader& read, AbilitySettings& settings)
{
    // A fresh record, since the fields of settings may already hold the file's values.
    const AbilitySettings defaults;
    read.cost(ResourceAbilityType::PowerUp, settings.powerUpCost);
    read.time("PowerUpDuration", settings.powerUpDuration);
    read.count("PowerUpNumUses", settings.powerUpNumUses);
    read.factor("PowerUpDefenseFactor", settings.powerUpDefenseFactor);
    read.factor("FoeDamageBonusFactor", settings.foeDamageBonusFactor);
    read.factor("CitySkillHotLavaMaxDamageBonus", settings.citySkillHotLavaMaxDamageBonus);
    read.factor("CitySkillHotLavaMaxDamageHealthLeft", settings.citySkillHotLavaMaxDamageHealthLeft);
    // killMissile() divides by this same term. With the default of 0.1 it is 190; from 2 upwards
    // it is 0 or less, so the default takes over.
    if (200.0f - 100.0f * settings.citySkillHotLavaMaxDamageHealthLeft <= 0.0f)
        replaceWithDefault(std::string("CitySkillHotLavaMaxDamageHealthLeft"), settings.citySkillHotLavaMaxDamageHealthLeft,
            defaults.citySkillHotLavaMaxDamageHealthLeft, "leaves no health range");
    read.time("CitySkillMonsterMansionTravelTimeModifier", settings.citySkillMonsterMansionTravelTimeModifier);
    read.factor("CitySkillMonsterMansionDamageModifier", settings.citySkillMonsterMansionDamageModifier);
}

} // namespace

void AbilitySettings::read(const tamsic::util::ConfigFile& rules)
{
    const RuleReader reader(rules);
    readMissileRules(reader, *this);
    readBoardRules(reader, *this);
    readDefenceRules(reader, *this);
    readMonsterMissileRules(reader, *this);
    readPowerUpAndCitySkillRules(reader, *this);

    // Checked after every key is read, so its warning follows theirs as it always has.
    if (missileMinTravelTime > missileMaxTravelTime) {
        // Both limits go back together, because one default alone could still clash with the
        // file's other value: with 5 and 2, a minimum put back to 3 would still lie above 2.
        // setMissileSpeed() gives both to std::clamp, which needs them in order.
        const AbilitySettings defaults;
        log(LogLevel::Warning, "ResourceAbilitySystemServer - game rule MissileMinTravelTime is above MissileMaxTravelTime, "
                         "using ", defaults.missileMinTravelTime, " and ", defaults.missileMaxTravelTime);
        missileMinTravelTime = defaults.missileMinTravelTime;
        missileMaxTravelTime = defaults.missileMaxTravelTime;
    }
}

// Level 1 takes the plain missile's values, level 2 the triple missile's, and any other number the
// monster missile's. What is set before the branch is the same for every level.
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
    // Above 1 the flight starts slowly and ends fast: after half the time a missile has covered
    // 0.5 to the power of 1.5, about 0.35 of its path.
    params.curveExponent = 1.5f;
    // Stays 1 for levels 1 and 2; only the last branch replaces it, by default with 2.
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
