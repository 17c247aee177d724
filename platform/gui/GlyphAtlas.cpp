/*
 * Rasterises characters on demand and packs them left to right in shelves, top to bottom, in one
 * square coverage image. A glyph is looked up by character and clamped size; a miss sets the
 * face's size, renders, finds a place and copies the pixels. The size set last is shared by the
 * metrics and glyph calls, so each goes through setSize first. Room is never reclaimed glyph by
 * glyph, only by clear().
 */
#include "platform/gui/GlyphAtlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

namespace platform::gui {

namespace {

// Empty pixels kept to the right of and below each glyph, so neighbours do not touch.
constexpr std::int32_t PADDING = 1;

std::int32_t clampedSize(std::int32_t pixelSize)
{
    return std::clamp(pixelSize, GlyphAtlas::MIN_PIXEL_SIZE, GlyphAtlas::MAX_PIXEL_SIZE);
}

// Rounds FreeType's 26.6 fixed point to whole pixels: 1000 (15.625) becomes 1032 >> 6 = 16.
std::int32_t fromFixed(FT_Pos value) { return static_cast<std::int32_t>((value + 32) >> 6); }

} // namespace

// The FreeType library and face, released in the right order.
struct GlyphAtlas::Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;

    // FT_Done_FreeType also destroys the library's remaining faces, so the face must go first. The
    // null checks cover an open that failed halfway.
    ~Face()
    {
        if (face != nullptr)
            FT_Done_Face(face);
        if (library != nullptr)
            FT_Done_FreeType(library);
    }
};

std::unique_ptr<GlyphAtlas> GlyphAtlas::open(const std::string& fontFile, std::string& error)
{
    auto face = std::make_unique<Face>();
    if (FT_Init_FreeType(&face->library) != 0) {
        error = "FreeType does not start";
        return nullptr;
    }
    if (FT_New_Face(face->library, fontFile.c_str(), 0, &face->face) != 0) {
        error = "cannot open the font file " + fontFile;
        return nullptr;
    }
    if (FT_Select_Charmap(face->face, FT_ENCODING_UNICODE) != 0) {
        error = "the font file " + fontFile + " has no Unicode character map";
        return nullptr;
    }
    return std::unique_ptr<GlyphAtlas>(new GlyphAtlas(std::move(face)));
}

GlyphAtlas::GlyphAtlas(std::unique_ptr<Face> face)
    : m_face(std::move(face)), m_coverage(static_cast<std::size_t>(SIDE) * SIDE, 0)
{
}

GlyphAtlas::~GlyphAtlas() = default;

bool GlyphAtlas::setSize(std::int32_t pixelSize)
{
    // m_currentSize starts at 0, below the smallest clamped size, so the first call reaches
    // FreeType.
    if (m_currentSize == pixelSize)
        return true;
    if (FT_Set_Pixel_Sizes(m_face->face, 0, static_cast<FT_UInt>(pixelSize)) != 0)
        return false;
    m_currentSize = pixelSize;
    return true;
}

std::int32_t GlyphAtlas::ascender(std::int32_t pixelSize)
{
    if (!setSize(clampedSize(pixelSize)))
        return pixelSize;
    return fromFixed(m_face->face->size->metrics.ascender);
}

std::int32_t GlyphAtlas::lineHeight(std::int32_t pixelSize)
{
    if (!setSize(clampedSize(pixelSize)))
        return pixelSize;
    return fromFixed(m_face->face->size->metrics.height);
}

const GlyphAtlas::Glyph* GlyphAtlas::glyph(char32_t character, std::int32_t pixelSize)
{
    ++m_requests;
    const std::int32_t size = clampedSize(pixelSize);
    const auto key = std::make_pair(character, size);
    if (const auto found = m_glyphs.find(key); found != m_glyphs.end())
        return &found->second;
    if (!setSize(size))
        return nullptr;
    FT_Face face = m_face->face;
    if (FT_Load_Char(face, character, FT_LOAD_RENDER) != 0)
        return nullptr;
    // The bitmap belongs to the face's glyph slot, which the next load overwrites, so its pixels
    // are copied out below.
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    const auto width = static_cast<std::int32_t>(bitmap.width);
    const auto height = static_cast<std::int32_t>(bitmap.rows);
    if (width + PADDING > SIDE || height + PADDING > SIDE) {
        m_overflowed = true;
        return nullptr;
    }
    // With m_shelfX at 1000, a glyph 30 wide needs 1031 > 1024, so a new shelf starts below the
    // tallest glyph of this one.
    if (m_shelfX + width + PADDING > SIDE) {
        m_shelfY += m_shelfHeight + PADDING;
        m_shelfX = 0;
        m_shelfHeight = 0;
    }
    if (m_shelfY + height + PADDING > SIDE) {
        m_overflowed = true;
        return nullptr;
    }

    Glyph glyph;
    glyph.x = m_shelfX;
    glyph.y = m_shelfY;
    glyph.width = width;
    glyph.height = height;
    glyph.left = face->glyph->bitmap_left;
    glyph.top = face->glyph->bitmap_top;
    glyph.advance = static_cast<float>(face->glyph->advance.x) / 64.0f;
    for (std::int32_t row = 0; row < height; ++row) {
        // Rows are pitch bytes apart, which can differ from the width.
        const unsigned char* source = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
        std::copy(source, source + width,
                  m_coverage.begin() + static_cast<std::ptrdiff_t>(m_shelfY + row) * SIDE + m_shelfX);
    }
    m_shelfX += width + PADDING;
    m_shelfHeight = std::max(m_shelfHeight, height);
    ++m_revision;
    // Map entries do not move when others are added, so the pointer holds until clear().
    return &m_glyphs.emplace(key, glyph).first->second;
}

void GlyphAtlas::clear()
{
    m_glyphs.clear();
    std::fill(m_coverage.begin(), m_coverage.end(), std::uint8_t{0});
    m_shelfX = 0;
    m_shelfY = 0;
    m_shelfHeight = 0;
    m_overflowed = false;
    // Counted up rather than reset, so a texture made before the clear sees that it is behind.
    ++m_revision;
}

} // namespace platform::gui
