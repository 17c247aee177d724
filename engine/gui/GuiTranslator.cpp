/*
 * Expands '$' tokens from left to right on a wide-character copy of the text, using the
 * configuration that load last put in place.
 */
#include "engine/gui/GuiTranslator.h"

#include "engine/core/ConfigFile.h"
#include "engine/core/Exception.h"
#include "engine/core/Log.h"
#include "engine/core/TextConversion.h"

namespace tamsic::gui {

bool GuiTranslator::translate(std::u16string& result, const std::u16string& key)
{
    if (!m_file)
        return false;
    std::wstring text = util::fromUtf16(key);
    std::size_t start = text.find(L'$');
    if (start == std::wstring::npos)
        return false;
    while (start != std::wstring::npos) {
        // A second '$' does not end a token, so "$A$B" looks up the single name "A$B".
        const std::size_t end = text.find_first_of(L" \n<", start + 1);
        const std::wstring token = text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        const std::string name = util::wideToUtf8(token.substr(1));
        const std::wstring value =
            m_file->hasValue(name) ? util::utf8ToWide(m_file->getValue<std::string>(name, std::string())) : token;
        text.replace(start, token.size(), value);
        // With OK set to "Yes", "<b>$OK</b>" has its token at 3 to 5, becomes "<b>Yes</b>", and
        // the search resumes at 6. Skipping the value keeps a '$' inside it, or an unknown token
        // left in place, from looping forever.
        start = text.find(L'$', start + value.size());
    }
    result = util::toUtf16(text);
    return true;
}

void GuiTranslator::load(const std::string& path)
{
    util::log(util::LogLevel::Debug, "Using translation file: ", path);
    try {
        // A file that does not load logs its own Error line and leaves an empty configuration.
        m_file = std::make_shared<util::ConfigFile>(path, util::ConfigFile::Warnings::Silent);
    } catch (const util::Exception& error) {
        util::log(util::LogLevel::Error, error.what());
        m_file.reset();
    }
}

} // namespace tamsic::gui
