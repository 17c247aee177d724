#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace platform::gui {

class FontMap;
class GlyphAtlas;

// The font files the movies' fonts draw with, opened once each. A movie font goes through the font
// map to a library font, which names a file; a library font without a file of its own uses the
// default file. A file that cannot be opened is reported once, and its text is not drawn.
class FontShelf {
public:
    using ErrorReporter = std::function<void(const std::string&)>;

    static constexpr const char* DEFAULT_FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    static constexpr const char* BOLD_FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

    FontShelf();
    ~FontShelf();
    FontShelf(const FontShelf&) = delete;
    FontShelf& operator=(const FontShelf&) = delete;

    void setFontMap(std::shared_ptr<FontMap> fontMap) { m_fontMap = std::move(fontMap); }
    void setFontFile(const std::string& libraryFont, const std::string& path) { m_files[libraryFont] = path; }
    void setDefaultFontFile(const std::string& path) { m_defaultFile = path; }
    void setErrorReporter(ErrorReporter reporter) { m_reportError = std::move(reporter); }

    // The atlas of the movie font, with the size factor its font-map entry gives; null when its file
    // does not open.
    GlyphAtlas* atlasFor(const std::string& movieFont, float& scale);
    const std::set<std::string>& failedFiles() const { return m_failed; }
    // Clears every atlas that ran out of room; true when one did.
    bool clearOverflowed();

private:
    std::shared_ptr<FontMap> m_fontMap;
    std::map<std::string, std::string> m_files;
    std::string m_defaultFile = DEFAULT_FONT_FILE;
    std::map<std::string, std::unique_ptr<GlyphAtlas>> m_atlases;
    std::set<std::string> m_failed;
    ErrorReporter m_reportError;
};

} // namespace platform::gui
