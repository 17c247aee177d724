#pragma once

#include "platform/gui/Translator.h"

#include <memory>
#include <string>

namespace tamsic::util {
class ConfigFile;
}

namespace tamsic::gui {

// Replaces every token of a movie text that starts with '$' (up to a blank, a line break, a '<' or
// the end) by the value of the token's name in the translation file, a Lua file of UTF-8 strings.
// A name the file lacks leaves its token as it is.
class GuiTranslator : public platform::gui::Translator {
public:
    static constexpr std::uint32_t CAPS = 7;

    std::uint32_t getCaps() const override { return CAPS; }
    // False without a translation file or without a '$' in the key.
    bool translate(std::u16string& result, const std::u16string& key) override;

    // A file that is not valid Lua leaves an Error line and no translations.
    void load(const std::string& path);
    bool hasFile() const { return m_file != nullptr; }

private:
    std::shared_ptr<util::ConfigFile> m_file;
};

} // namespace tamsic::gui
