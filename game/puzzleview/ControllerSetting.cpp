#include "game/puzzleview/ControllerSetting.h"

#include "engine/core/ConfigFile.h"
#include "engine/core/Log.h"

#include <cmath>

namespace qv {

float readControllerSetting(const tamsic::ConfigFile& rules, const char* key, float defaultValue, SettingRange range)
{
    const float value = rules.getValue(key, defaultValue);
    bool valid = std::isfinite(value);
    if (range == SettingRange::NotNegative)
        valid = valid && value >= 0.0f;
    else if (range == SettingRange::Positive)
        valid = valid && value > 0.0f;
    if (valid)
        return value;
    tamsic::util::log(tamsic::util::LOG_WARNING, "Invalid value for ", key, ": ", value, ", using default: ",
        defaultValue);
    return defaultValue;
}

} // namespace qv
