#pragma once

#include "game/shared/RuleSetting.h"

namespace tamsic {
class ConfigFile;
}

namespace qv {

// A controller setting from the rules, read through the rules' checked reader.
float readControllerSetting(const tamsic::ConfigFile& rules, const char* key, float defaultValue, SettingRange range);

} // namespace qv
