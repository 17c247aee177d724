#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform::gui {

// The glyphs of one font file rasterised by FreeType into one coverage image, packed in shelves
// as they are first asked for. A full atlas gives no more glyphs until it is cleared; the renderer
// clears it and draws again, so only the glyphs in use come back.
class GlyphAtlas {
public:
    struct Glyph {
        std::int32_t x = 0; // place in the atlas
        std::int32_t y = 0;
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::int32_t left = 0; // from the pen to the bitmap's left edge
        std::int32_t top = 0;  // from the baseline up to the bitmap's top edge
        float advance = 0.0f;
    };

    static constexpr std::int32_t SIDE = 1024;
    static constexpr std::int32_t MIN_PIXEL_SIZE = 4;
    static constexpr std::int32_t MAX_PIXEL_SIZE = 320;

    // Null with the reason when FreeType cannot open the file as a font.
    static std::unique_ptr<GlyphAtlas> open(const std::string& fontFile, std::string& error);
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    // The glyph of a character at a pixel size (clamped to MIN..MAX_PIXEL_SIZE); null when the atlas
    // is full. A character the font lacks gives the font's missing-glyph box.
    const Glyph* glyph(char32_t character, std::int32_t pixelSize);
    // The distance from the top of a line to its baseline, and the line's height.
    std::int32_t ascender(std::int32_t pixelSize);
    std::int32_t lineHeight(std::int32_t pixelSize);

    // Coverage, one byte per pixel, SIDE x SIDE rows.
    const std::vector<std::uint8_t>& coverage() const { return m_coverage; }
    // Counts up whenever glyphs are added, so a texture made from the coverage knows it is behind.
    std::uint32_t revision() const { return m_revision; }
    std::size_t glyphCount() const { return m_glyphs.size(); }
    // How many times a glyph was asked for: what measuring and drawing texts costs, in a count that
    // does not depend on the machine's speed.
    std::uint64_t requests() const { return m_requests; }
    // Whether a glyph found no room since the last clear.
    bool overflowed() const { return m_overflowed; }
    void clear();

private:
    struct Face;

    explicit GlyphAtlas(std::unique_ptr<Face> face);
    bool setSize(std::int32_t pixelSize);

    std::unique_ptr<Face> m_face;
    std::map<std::pair<char32_t, std::int32_t>, Glyph> m_glyphs;
    std::vector<std::uint8_t> m_coverage;
    std::int32_t m_shelfX = 0;
    std::int32_t m_shelfY = 0;
    std::int32_t m_shelfHeight = 0;
    std::int32_t m_currentSize = 0;
    std::uint32_t m_revision = 0;
    std::uint64_t m_requests = 0;
    bool m_overflowed = false;
};

} // namespace platform::gui
