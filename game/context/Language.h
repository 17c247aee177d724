#pragma once

#include <cstdint>
#include <string>

namespace tamsic::util {
class ConfigFile;
}

namespace qv {

// The game's languages by index: 1 "sv", 2 "en", 3 "de", 4 "es", 5 "it", 6 "fr", 7 "pl", 8 "su".
// The code names the translation file, so only these eight ever reach a path.
constexpr std::int32_t LANGUAGE_COUNT = 8;
constexpr const char* DEFAULT_LANGUAGE_CODE = "en";

// Any other text gives 0.
std::int32_t languageCodeToIndex(const std::string& code);
// Any other number gives "en".
std::string languageIndexToCode(std::int32_t index);

// "Language" of the user settings file when it is one of the eight codes; else "en" and a Warning.
std::string readLanguageCode(const tamsic::util::ConfigFile& userSettingsFile);

// "data/localization/translate_" + code + ".lang".
std::string translationFilePath(const std::string& code);

} // namespace qv
