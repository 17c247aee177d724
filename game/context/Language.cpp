/*
 * Translates between language codes and their numbers from one table, and builds the path of a
 * translation file from a code.
 */
#include "game/context/Language.h"

#include "engine/core/ConfigFile.h"
#include "engine/core/Log.h"

#include <array>

namespace qv {

namespace {

// Position plus one is the index, so the order is fixed: "en" at position 1 is 2. A missing entry
// would be a null pointer, which the string comparison cannot take.
const std::array<const char*, LANGUAGE_COUNT> LANGUAGE_CODES = {"sv", "en", "de", "es", "it", "fr", "pl", "su"};

} // namespace

std::int32_t languageCodeToIndex(const std::string& code)
{
    for (std::size_t i = 0; i < LANGUAGE_CODES.size(); ++i) {
        if (code == LANGUAGE_CODES[i])
            return static_cast<std::int32_t>(i) + 1;
    }
    return 0;
}

std::string languageIndexToCode(std::int32_t index)
{
    if (index < 1 || index > LANGUAGE_COUNT)
        return DEFAULT_LANGUAGE_CODE;
    return LANGUAGE_CODES[static_cast<std::size_t>(index - 1)];
}

std::string readLanguageCode(const tamsic::util::ConfigFile& userSettingsFile)
{
    std::string code = userSettingsFile.getValue("Language", DEFAULT_LANGUAGE_CODE);
    // The match is exact, so "DE" also ends up as "en".
    if (languageCodeToIndex(code) != 0)
        return code;
    // The text may be anything the file held; only its length goes to the log.
    tamsic::util::log(tamsic::util::LogLevel::Warning, "Unknown language in user settings (", code.size(),
                      " characters), using: ", DEFAULT_LANGUAGE_CODE);
    return DEFAULT_LANGUAGE_CODE;
}

// The code goes into the path as it stands, so pass only one from the table.
std::string translationFilePath(const std::string& code)
{
    return "data/localization/translate_" + code + ".lang";
}

} // namespace qv
