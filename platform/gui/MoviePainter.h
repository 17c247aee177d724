#pragma once

#include "platform/gui/FittedTexts.h"
#include "platform/gui/MovieLayout.h"
#include "platform/gui/TextFitter.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::gui {

class FontShelf;
class GlyphAtlas;
class MovieView;

// One textured rectangle of a drawn movie: a fill (a white texel scaled and tinted) or a glyph
// cut from a font atlas and tinted.
struct Quad {
    enum class Kind { Fill, Glyph };

    Kind kind = Kind::Fill;
    PixelRect area;            // render-target pixels
    std::int32_t sourceX = 0;  // glyphs: the glyph's place in the atlas
    std::int32_t sourceY = 0;
    std::int32_t sourceWidth = 0;
    std::int32_t sourceHeight = 0;
    std::uint32_t color = 0;   // ARGB
    GlyphAtlas* atlas = nullptr;
    char32_t character = 0;
    std::int32_t element = -1; // the element that drew it
};

// Turns a movie's shown elements into quads, in element order (parents under their children).
// Panels fill, labels write their text (wrapped at blanks, "\n" breaks a line), buttons fill and
// write, a margin in from their sides, and show hover, press and focus (a text too long for its
// element is drawn smaller or ends in an ellipsis, see TextFitter), bars fill their share of the
// maximum, lists write the rows that fit with signal bars where asked and shade every second row
// (opaque over an opaque panel), a
// wrapping list each row on as many lines as its text takes (the newest lines shown with tail=; a row
// longer than the whole list shows its start, ending in an ellipsis),
// fields write their text with a caret while in focus, a text longer than the field scrolled so that
// its end and the caret show.
class MoviePainter {
public:
    static constexpr std::size_t MAX_QUADS = 20000;
    static constexpr std::uint32_t FOCUS_COLOR = 0xFFF2B233;
    // A button's text stands this many authored units in from its left and right edges: a long word
    // is drawn smaller, or cut, before it runs from one edge to the other.
    static constexpr float BUTTON_MARGIN = 10.0f;

    explicit MoviePainter(FontShelf& fonts) : m_fonts(fonts) {}

    std::vector<Quad> paint(const MovieView& view);

private:
    struct Text {
        std::u32string characters;
        std::string font;
        float pixelSize = 0.0f;
        std::uint32_t color = 0;
        Edge align = Edge::Start;
        TextFitter::Wrap wrap = TextFitter::Wrap::No;
        TextFitter::Fit fit = TextFitter::Fit::Box;
        bool caret = false;
    };

    std::vector<Quad> paintOnce(const MovieView& view);
    void fill(const PixelRect& area, std::uint32_t color);
    void frame(const PixelRect& area, float thickness, std::uint32_t color);
    void write(const PixelRect& area, Text text);
    void paintElement(const MovieView& view, std::size_t index, const PixelRect& area, float scale);
    void paintList(const MovieView& view, std::size_t index, const PixelRect& area, float scale);
    void paintWrappedList(const MovieView& view, std::size_t index, const PixelRect& area, float scale);
    // The lines a wrapping list's row takes at that size in that width.
    std::vector<std::u32string> wrappedLines(GlyphAtlas& atlas, std::int32_t size, std::u32string text, float width);
    void signalBars(const PixelRect& cell, const std::u16string& value, std::uint32_t color);
    bool full() const { return m_quads.size() >= MAX_QUADS; }

    FontShelf& m_fonts;
    FittedTexts m_fitted;
    std::vector<Quad> m_quads;
    std::int32_t m_element = -1;
};

} // namespace platform::gui
