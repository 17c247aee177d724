/*
 * Passes the key, default and range unchanged to readRuleSetting.
 */
#include "game/puzzleview/ControllerSetting.h"

namespace qv {

float readControllerSetting(const tamsic::ConfigFile& rules, const char* key, float defaultValue, SettingRange range)
{
    return readRuleSetting(rules, key, defaultValue, range);
}

} // namespace qv
