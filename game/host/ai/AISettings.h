#pragma once

#include <cstdint>
#include <string>

namespace tamsic::util {
class ConfigFile;
}

namespace qv::aisettings {

// Checked reads of the bots' settings. A missing key gives the default with the configuration's
// usual warning; a value that is not finite, or one below zero where only a delay, chance, amount or
// count makes sense, gives the default with the configuration's out-of-range warning naming the key.
float readFloat(const tamsic::util::ConfigFile& config, const std::string& key, float defaultValue);
float readNonNegative(const tamsic::util::ConfigFile& config, const std::string& key, float defaultValue);
// Read through the double getter, kept as float: a value beyond a float's range gives the default too.
float readReal(const tamsic::util::ConfigFile& config, const std::string& key, float defaultValue);
float readNonNegativeReal(const tamsic::util::ConfigFile& config, const std::string& key, float defaultValue);
std::int32_t readCount(const tamsic::util::ConfigFile& config, const std::string& key, std::int32_t defaultValue);
// Ints that may be below zero (health levels).
std::int32_t readInt(const tamsic::util::ConfigFile& config, const std::string& key, std::int32_t defaultValue);
bool readBool(const tamsic::util::ConfigFile& config, const std::string& key, bool defaultValue);

} // namespace qv::aisettings
