#include "game/shared/RuleSetting.h"

#include "engine/core/ConfigFile.h"
#include "engine/core/Log.h"

#include <cmath>

namespace qv {

namespace {

template <typename T>
bool inRange(T value, SettingRange range)
{
    if (range == SettingRange::NotNegative)
        return value >= T{0};
    if (range == SettingRange::Positive)
        return value > T{0};
    return true;
}

template <typename T>
T rejected(const char* key, T value, T defaultValue)
{
    tamsic::util::log(tamsic::util::LogLevel::Warning, "Invalid value for ", key, ": ", value, ", using default: ",
        defaultValue);
    return defaultValue;
}

} // namespace

float readRuleSetting(const tamsic::util::ConfigFile& rules, const char* key, float defaultValue, SettingRange range)
{
    const float value = rules.getValue(key, defaultValue);
    return std::isfinite(value) && inRange(value, range) ? value : rejected(key, value, defaultValue);
}

std::int32_t readRuleSetting(
    const tamsic::util::ConfigFile& rules, const char* key, std::int32_t defaultValue, SettingRange range)
{
    const std::int32_t value = rules.getValue<int>(key, defaultValue);
    return inRange(value, range) ? value : rejected(key, value, defaultValue);
}

} // namespace qv
