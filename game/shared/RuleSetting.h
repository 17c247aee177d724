#pragma once

#include <cstdint>

namespace tamsic::util {
class ConfigFile;
}

namespace qv {

// What a rule value must be to be used; anything else gives the default and a Warning.
enum class SettingRange {
    Finite,
    NotNegative, // thresholds, multipliers and bonuses
    Positive,    // speeds, ramps and repeat times
};

// A value's own bounds, both included, where no value of a range can be used up to the type's largest.
struct SettingBounds {
    float least;
    float most;
};

// The checked readers of the game rules, the one way host and client read a rule value: a value that is
// missing or cannot be read gives the default with the file's Warning, and so does one out of its range or
// bounds or not finite, with the file's out-of-range Warning naming the key.
float readRuleSetting(const tamsic::util::ConfigFile& rules, const char* key, float defaultValue, SettingRange range);
std::int32_t readRuleSetting(
    const tamsic::util::ConfigFile& rules, const char* key, std::int32_t defaultValue, SettingRange range);
float readRuleSetting(const tamsic::util::ConfigFile& rules, const char* key, float defaultValue, SettingBounds bounds);

} // namespace qv
