/*
 * Reads game rule values from a ConfigFile within limits. The SettingRange overloads share
 * readInRange, which turns the range into a least and a most value of the setting's type, while
 * the SettingBounds overload hands on its own two limits.
 */
#include "game/shared/RuleSetting.h"

#include "engine/core/ConfigFile.h"

#include <limits>
#include <type_traits>

namespace qv {

namespace {

// The smallest value the range allows; every range reaches up to the type's largest.
template <typename T>
T lowestAllowed(SettingRange range)
{
    if (range == SettingRange::NotNegative)
        return T{0};
    // lowest() and not min(), which for a float is the smallest positive normal value and would
    // shut out zero and negatives.
    if (range != SettingRange::Positive)
        return std::numeric_limits<T>::lowest();
    // The limit itself is an allowed value, so Positive starts at the first value above zero: the
    // smallest denormal for a float, 1 for an integer.
    if constexpr (std::is_floating_point_v<T>)
        return std::numeric_limits<T>::denorm_min();
    else
        return T{1};
}

template <typename T>
T readInRange(const tamsic::util::ConfigFile& rules, const char* key, T defaultValue, SettingRange range)
{
    return rules.getValueInRange<T>(key, defaultValue, lowestAllowed<T>(range), std::numeric_limits<T>::max());
}

} // namespace

float readRuleSetting(const tamsic::util::ConfigFile& rules, const char* key, float defaultValue, SettingRange range)
{
    return readInRange(rules, key, defaultValue, range);
}

std::int32_t readRuleSetting(
    const tamsic::util::ConfigFile& rules, const char* key, std::int32_t defaultValue, SettingRange range)
{
    return readInRange(rules, key, defaultValue, range);
}

float readRuleSetting(const tamsic::util::ConfigFile& rules, const char* key, float defaultValue, SettingBounds bounds)
{
    return rules.getValueInRange(key, defaultValue, bounds.least, bounds.most);
}

} // namespace qv
