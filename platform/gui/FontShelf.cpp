/*
 * Resolves a movie font to a glyph atlas in two steps: name to library font, then library font to
 * file path. Atlases and failures are both remembered by path, so names that lead to the same file
 * share one atlas and its room.
 */
#include "platform/gui/FontShelf.h"

#include "platform/gui/FontMap.h"
#include "platform/gui/GlyphAtlas.h"

namespace platform::gui {

FontShelf::FontShelf() = default;
// Defined here, where GlyphAtlas is complete, as the unique_ptr members need for deletion.
FontShelf::~FontShelf() = default;

GlyphAtlas* FontShelf::atlasFor(const std::string& movieFont, float& scale)
{
    std::string libraryFont = movieFont;
    scale = 1.0f;
    if (m_fontMap) {
        const auto entry = m_fontMap->entries().find(movieFont);
        if (entry != m_fontMap->entries().end()) {
            libraryFont = entry->second.libraryFont;
            scale = entry->second.scale;
        }
    }
    const auto file = m_files.find(libraryFont);
    const std::string& path = file == m_files.end() ? m_defaultFile : file->second;
    if (const auto found = m_atlases.find(path); found != m_atlases.end())
        return found->second.get();
    if (m_failed.count(path) != 0)
        return nullptr;
    std::string error;
    std::unique_ptr<GlyphAtlas> atlas = GlyphAtlas::open(path, error);
    if (!atlas) {
        // Later calls for this path return null above, without another open or report.
        m_failed.insert(path);
        if (m_reportError)
            m_reportError("font " + libraryFont + ": " + error + "; its text is not drawn");
        return nullptr;
    }
    return m_atlases.emplace(path, std::move(atlas)).first->second.get();
}

bool FontShelf::clearOverflowed()
{
    bool cleared = false;
    for (auto& [path, atlas] : m_atlases) {
        if (atlas->overflowed()) {
            // Glyph pointers taken from this atlas earlier dangle after this.
            atlas->clear();
            cleared = true;
        }
    }
    return cleared;
}

} // namespace platform::gui
