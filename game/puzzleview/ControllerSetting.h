#pragma once

namespace tamsic {
class ConfigFile;
}

namespace qv {

// What a controller setting must be to be used; anything else gives the default and a Warning.
enum class SettingRange {
    Finite,
    NotNegative, // thresholds
    Positive,    // speeds, ramps and repeat times
};

float readControllerSetting(const tamsic::ConfigFile& rules, const char* key, float defaultValue, SettingRange range);

} // namespace qv
