#pragma once

#include "platform/gui/FittedTexts.h"
#include "platform/gui/MovieLayout.h"
#include "platform/gui/MovieView.h"
#include "platform/gui/TextFitter.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace platform::gui {

class FontShelf;
class GlyphAtlas;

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
// (opaque over an opaque panel), a wrapping list each row on as many lines as its text takes (the
// newest rows shown with tail=, unless it is scrolled back, which a bar in its margin then shows; a
// row that does not fit whole shows its start, ending in an ellipsis), fields write their text with a
// caret while in focus, a text longer than the field scrolled so that its end and the caret show, and
// a field that takes no more characters is framed in red on a dark red.
class MoviePainter {
public:
    static constexpr std::size_t MAX_QUADS = 20000;
    static constexpr std::uint32_t FOCUS_COLOR = 0xFFF2B233;
    // A button's text stands this many authored units in from its left and right edges: a long word
    // is drawn smaller, or cut, before it runs from one edge to the other.
    static constexpr float BUTTON_MARGIN = 10.0f;
    // The frame of a field that takes no more characters, which is also drawn on a dark red: a key that
    // adds nothing is seen to be refused.
    static constexpr std::uint32_t FULL_COLOR = 0xFFE5483B;

    explicit MoviePainter(FontShelf& fonts) : m_fonts(fonts) {}

    std::vector<Quad> paint(const MovieView& view);
    // The oldest row a wrapping list that shows its newest rows shows whole (see MovieView::scrolledTo),
    // laid out at the area and scale.
    std::size_t firstWholeRow(const MovieView& view, std::size_t list, const PixelRect& area, float scale);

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

    // A wrapping list's rows are set in this font, size and width, on lines of this height, so many
    // of which the list holds.
    struct WrappedSetting {
        GlyphAtlas* atlas = nullptr;
        std::int32_t size = 0;
        float left = 0.0f;
        float width = 0.0f;
        float rowHeight = 0.0f;
        std::size_t fitting = 1;
    };
    // A row of a wrapping list with the lines of it that show.
    struct WrappedRow {
        std::size_t row = 0;
        std::vector<std::u32string> lines;
    };

    std::vector<Quad> paintOnce(const MovieView& view);
    void fill(const PixelRect& area, std::uint32_t color);
    void frame(const PixelRect& area, float thickness, std::uint32_t color);
    void write(const PixelRect& area, Text text);
    void paintElement(const MovieView& view, std::size_t index, const PixelRect& area, float scale);
    void paintList(const MovieView& view, std::size_t index, const PixelRect& area, float scale);
    void paintCells(const MovieView& view, std::size_t index, const MovieView::Row& row, const PixelRect& line,
                    std::uint32_t ink, float scale);
    static Text listText(const ElementDefinition& element, std::u32string characters, std::uint32_t color, float scale);
    void paintWrappedList(const MovieView& view, std::size_t index, const PixelRect& area, float scale);
    std::optional<WrappedSetting> wrappedSetting(const ElementDefinition& element, const PixelRect& area, float scale);
    // The lines the list's row takes.
    std::vector<std::u32string> rowLines(const MovieView& view, std::size_t index, std::size_t row,
                                         const WrappedSetting& setting);
    std::size_t firstWholeRow(const MovieView& view, std::size_t index, const WrappedSetting& setting);
    std::deque<WrappedRow> shownRows(const MovieView& view, std::size_t index, const WrappedSetting& setting);
    void scrollBar(const PixelRect& area, std::size_t first, std::size_t end, std::size_t count, float scale);
    void signalBars(const PixelRect& cell, const std::u16string& value, std::uint32_t color);
    void meter(const PixelRect& cell, const std::u16string& value, std::uint32_t color);
    bool full() const { return m_quads.size() >= MAX_QUADS; }

    FontShelf& m_fonts;
    FittedTexts m_fitted;
    std::vector<Quad> m_quads;
    std::int32_t m_element = -1;
};

} // namespace platform::gui
