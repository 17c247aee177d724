/*
 * Draws a movie view as a flat list of coloured and glyph quads in pixels. A pass walks the shown
 * elements in order, moves each rectangle by the viewport's origin and branches on the element's
 * kind; each branch ends in fill or write, which append to one shared buffer and stamp the current
 * element's index on the quad. Wrapping lists are first set into lines, and the same measurements
 * serve to find the oldest row that shows whole. The buffer has a fixed limit, which the loops
 * check so that they can stop early.
 */
#include "platform/gui/MoviePainter.h"

#include "platform/gui/FontShelf.h"
#include "platform/gui/GlyphAtlas.h"
#include "platform/gui/MovieDef.h"
#include "platform/gui/MovieView.h"
#include "platform/gui/TextFitter.h"
#include "platform/gui/Utf.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>

namespace platform::gui {

namespace {

// Colours are ARGB with the opacity in the top byte: 0x80 covers about half of what lies behind,
// 0xFF all of it. The row tints are translucent here and go through tintOver before they are
// drawn.
constexpr std::uint32_t TRACK_COLOR = 0x80101418;
constexpr std::uint32_t FIELD_COLOR = 0xFF0B1119;
constexpr std::uint32_t FULL_FIELD_COLOR = 0xFF2E0F14;
constexpr std::uint32_t ROW_SHADE = 0x18FFFFFF;
constexpr std::uint32_t ROW_SELECTED = 0x60F2B233;
constexpr std::uint32_t ROW_MARKED = 0xA0F2B233;
// The text of a marked row: dark on its light mark, which light text could hardly be read on.
constexpr std::uint32_t MARKED_INK = 0xFF02040A;
constexpr std::uint32_t BAR_OFF = 0x50FFFFFF;
constexpr std::uint32_t SCROLL_TRACK = 0x30FFFFFF;
constexpr std::int32_t SIGNAL_BARS = 4;

// Joins surrogate pairs into one code point, so that each entry asks the atlas for one glyph. D83D
// DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A surrogate without its partner is passed
// on unchanged as an entry of its own, also at the end of the text, where the length check keeps
// the look ahead within bounds.
std::u32string toCodePoints(const std::u16string& text)
{
    std::u32string points;
    points.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            points += static_cast<char32_t>(0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else {
            points += static_cast<char32_t>(unit);
        }
    }
    return points;
}

// Moves each colour channel a share of the way to white (positive) or black (negative).
std::uint32_t shade(std::uint32_t color, float share)
{
    // The opacity is kept as it is; only the three colour channels move. A channel of 100 with a
    // share of 0.18 becomes 100 + 155 * 0.18 = 127.9, cut to 127.
    std::uint32_t result = color & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const auto channel = static_cast<float>((color >> shift) & 0xFFu);
        const float target = share >= 0.0f ? 255.0f : 0.0f;
        const float mixed = channel + (target - channel) * std::fabs(share);
        result |= static_cast<std::uint32_t>(std::clamp(mixed, 0.0f, 255.0f)) << shift;
    }
    return result;
}

// The colour a list's rows are drawn on when a panel under it covers everything behind: the nearest
// filled panel it stands in, when that is opaque.
std::optional<std::uint32_t> opaqueGround(const MovieData& data, std::size_t index)
{
    for (std::int32_t parent = data.elements[index].parent; parent >= 0;
         parent = data.elements[static_cast<std::size_t>(parent)].parent) {
        const ElementDefinition& element = data.elements[static_cast<std::size_t>(parent)];
        const std::uint32_t alpha = element.color >> 24;
        // An ancestor that is no panel, or a fully transparent panel, is passed over. The first
        // panel with any opacity decides: a translucent one ends the search without a ground, even
        // when an opaque panel stands further out, because the colour seen through it is not known
        // here.
        if (element.kind != ElementKind::Panel || alpha == 0u)
            continue;
        if (alpha == 0xFFu)
            return element.color;
        return std::nullopt;
    }
    return std::nullopt;
}

// A row's tint as it shows over its ground. Over an opaque panel it is mixed in here and drawn opaque:
// the menus are drawn into a layer that the picture behind shows through by the layer's alpha, and a
// translucent fill there lowers that alpha even over an opaque panel, so the stars would show through
// the stripes of a board that hides them everywhere else.
std::uint32_t tintOver(std::uint32_t tint, const std::optional<std::uint32_t>& ground)
{
    if (!ground)
        return tint;
    // The tint's own opacity is its share of the mix. A white tint at 0x18 has a share of 24 /
    // 255, so over a channel of 32 it gives 24 + 29 = 53.
    const float share = static_cast<float>(tint >> 24) / 255.0f;
    std::uint32_t result = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const auto over = static_cast<float>((tint >> shift) & 0xFFu);
        const auto under = static_cast<float>((*ground >> shift) & 0xFFu);
        result |= static_cast<std::uint32_t>(std::lround(over * share + under * (1.0f - share))) << shift;
    }
    return result;
}

// The list's text names each row's own text in place of its first column.
bool namesRowTexts(const ElementDefinition& element) { return element.text.find('{') != std::string::npos; }

// What a row shows in the list's first column, or of a list of its text alone.
std::u16string firstColumnText(const MovieView& view, std::size_t index, const MovieView::Row& row)
{
    const ElementDefinition& element = view.definition().data().elements[index];
    if (element.columns.empty())
        return view.rowText(index, row).value_or(u"");
    const std::uint32_t argument = element.columns.front().argument;
    // Rows may hold fewer cells than the columns ask for, so the index is checked and a lacking
    // cell reads as empty.
    std::u16string cell = argument < row.size() ? row[argument] : std::u16string();
    if (element.text.empty())
        return cell;
    // When the view has no text for the row, a list text with a brace falls back to the row's own
    // cell, while a plain text leaves the column empty.
    return view.rowText(index, row).value_or(namesRowTexts(element) ? std::move(cell) : std::u16string());
}

// Reads the number a text starts with and ignores what follows, so "12/40" counts as 12. A text
// without a number gives 0, and so do infinity and NaN, which keeps the clamping and dividing in
// the callers well defined.
double leadingNumber(const std::u16string& text)
{
    const std::string narrow = utf16ToUtf8(text);
    const double value = std::strtod(narrow.c_str(), nullptr);
    return std::isfinite(value) ? value : 0.0;
}

} // namespace

std::vector<Quad> MoviePainter::paint(const MovieView& view)
{
    // The quads hold glyph positions in the atlas, which mean nothing once it has been emptied.
    // The whole first result is therefore replaced, not just the part drawn before the overflow.
    // At most two passes are made.
    std::vector<Quad> quads = paintOnce(view);
    // A glyph atlas that filled up starts empty, and the movie is drawn again from it.
    if (m_fonts.clearOverflowed())
        quads = paintOnce(view);
    return quads;
}

std::vector<Quad> MoviePainter::paintOnce(const MovieView& view)
{
    // The previous pass moved the buffer out to its caller; clearing brings the moved-from vector
    // back to a known, empty state.
    m_quads.clear();
    Viewport viewport;
    view.getViewport(viewport);
    const MovieData& data = view.definition().data();
    const float scale = MovieLayout::scale(data, static_cast<float>(viewport.width), static_cast<float>(viewport.height));
    std::vector<PixelRect> rects = view.layout();
    // Once the limit is reached the rest of the elements are left out, which are the ones that
    // would have been drawn on top.
    for (std::size_t i = 0; i < rects.size() && !full(); ++i) {
        if (!view.isShown(i))
            continue;
        PixelRect area = rects[i];
        // The layout counts from the viewport's own corner, while quads are in render-target
        // pixels, so the viewport's origin is added here and nowhere further down.
        area.x += static_cast<float>(viewport.left);
        area.y += static_cast<float>(viewport.top);
        // Has to be set before the element is painted, since fill and write take the index for
        // their quads from this member.
        m_element = static_cast<std::int32_t>(i);
        paintElement(view, i, area, scale);
    }
    if (m_quads.size() > MAX_QUADS)
        m_quads.resize(MAX_QUADS);
    return std::move(m_quads);
}

void MoviePainter::paintElement(const MovieView& view, std::size_t index, const PixelRect& area, float scale)
{
    const ElementDefinition& element = view.definition().data().elements[index];
    Text text;
    text.font = element.font;
    text.pixelSize = static_cast<float>(element.fontSize) * scale;
    text.color = element.ink;
    text.align = element.align;
    const bool focused = view.focusedElement() == index;
    const bool hovered = view.hoveredElement() == index;
    switch (element.kind) {
    case ElementKind::Panel:
        fill(area, element.color);
        return;
    case ElementKind::Label:
        text.characters = toCodePoints(view.elementText(index));
        text.wrap = TextFitter::Wrap::AtBlanks;
        write(area, std::move(text));
        return;
    case ElementKind::Button: {
        // A button held down looks pressed only while the pointer is still over it; moving off
        // takes the look away, though the view still counts it as pressed.
        const bool pressed = view.pressedElement() == index && hovered;
        fill(area, pressed ? shade(element.color, -0.3f) : hovered || focused ? shade(element.color, 0.18f) : element.color);
        if (focused)
            frame(area, std::max(2.0f * scale, 1.0f), FOCUS_COLOR);
        PixelRect inner = area;
        inner.x += BUTTON_MARGIN * scale;
        // The margin is taken off both sides: at a scale of 0.5 a button 100 pixels wide leaves 90
        // for its text. A button narrower than its margins leaves 0, not a negative width.
        inner.width = std::max(area.width - 2.0f * BUTTON_MARGIN * scale, 0.0f);
        text.characters = toCodePoints(view.elementText(index));
        write(inner, std::move(text));
        return;
    }
    case ElementKind::Bar: {
        fill(area, TRACK_COLOR);
        const double value = leadingNumber(view.getVariable(element.variable).value_or(u""));
        const double maximum = element.maximumVariable.empty()
                                   ? element.maximum
                                   : leadingNumber(view.getVariable(element.maximumVariable).value_or(u""));
        // A maximum of zero or less shows an empty bar and avoids the division. A value of 30 with
        // a maximum of 120 fills a quarter; values below zero or above the maximum stop at the
        // bar's ends.
        const auto share = maximum > 0.0 ? static_cast<float>(std::clamp(value / maximum, 0.0, 1.0)) : 0.0f;
        PixelRect filled = area;
        filled.width *= share;
        fill(filled, element.color);
        return;
    }
    case ElementKind::List:
        paintList(view, index, area, scale);
        return;
    case ElementKind::Field: {
        const bool full = view.isFull(index);
        fill(area, full ? FULL_FIELD_COLOR : FIELD_COLOR);
        // A full field shows its warning frame even while in focus, so the focus colour gives way
        // to it. The minimum widths keep both frames visible when the movie is scaled far down.
        if (full)
            frame(area, std::max(2.5f * scale, 2.0f), FULL_COLOR);
        else
            frame(area, std::max(scale, 1.0f), focused ? FOCUS_COLOR : element.color);
        PixelRect inner = area;
        inner.x += 6.0f * scale;
        inner.width -= 12.0f * scale;
        text.characters = toCodePoints(view.getVariable(element.variable).value_or(u""));
        // The caret also makes write go on with an empty text, so an empty field in focus is still
        // seen to take input.
        text.caret = focused;
        text.fit = TextFitter::Fit::Clip;
        write(inner, std::move(text));
        return;
    }
    }
}

void MoviePainter::paintList(const MovieView& view, std::size_t index, const PixelRect& area, float scale)
{
    const ElementDefinition& element = view.definition().data().elements[index];
    const std::deque<MovieView::Row>& rows = view.rows(element.id);
    const float rowHeight = static_cast<float>(element.rowHeight) * scale;
    // Rows without height would all lie on the same line and never reach the bottom check that
    // ends the loop below.
    if (rowHeight <= 0.0f)
        return;
    if (element.columns.empty() && element.text.empty())
        return; // a list that only counts
    if (element.wraps) {
        paintWrappedList(view, index, area, scale);
        return;
    }
    const std::size_t first = view.firstShownRow(index, area);
    const bool chosen = view.focusedElement() == index || view.hoveredElement() == index;
    const std::optional<std::size_t> marked = view.markedRow(index);
    const std::optional<std::uint32_t> ground = opaqueGround(view.definition().data(), index);
    for (std::size_t row = first; row < rows.size() && !full(); ++row) {
        PixelRect line{area.x, area.y + static_cast<float>(row - first) * rowHeight, area.width, rowHeight};
        // Only whole rows are drawn. The half pixel allows for rounding: three rows of 33.4 take
        // 100.2 pixels and still fit in a list 100 high.
        if (line.y + rowHeight > area.y + area.height + 0.5f)
            break;
        // One tint at most lies under a row, the mark before the selection and the selection
        // before the stripe. The stripe goes by the row's index in the list, not by its place on
        // screen, so it travels with the row when the list scrolls.
        if (marked == row)
            fill(line, tintOver(ROW_MARKED, ground));
        else if (chosen && view.selectedRow() == row)
            fill(line, tintOver(ROW_SELECTED, ground));
        else if (element.shaded && row % 2 == 1)
            fill(line, tintOver(ROW_SHADE, ground));
        const std::uint32_t ink = marked == row ? MARKED_INK : element.ink;
        if (!element.columns.empty()) {
            paintCells(view, index, rows[row], line, ink, scale);
            continue;
        }
        // A list of its text alone: one action on each row of the lists beside it.
        Text text = listText(element, toCodePoints(view.rowText(index, rows[row]).value_or(u"")), ink, scale);
        text.align = element.align;
        write(line, std::move(text));
    }
}

void MoviePainter::paintCells(const MovieView& view, std::size_t index, const MovieView::Row& row, const PixelRect& line,
                              std::uint32_t ink, float scale)
{
    const ElementDefinition& element = view.definition().data().elements[index];
    for (std::size_t c = 0; c < element.columns.size(); ++c) {
        const ListColumn& column = element.columns[c];
        // A row that is short of cells leaves the column blank and goes on with the next one.
        if (column.argument >= row.size())
            continue;
        const float start = static_cast<float>(column.offset) * scale;
        // A column reaches to the offset of the next, so the offsets have to rise from column to
        // column; the last one ends with the line. With offsets 0 and 120 at a scale of 0.5 the
        // first column spans 60 pixels, of which the cell takes 56, starting 2 in.
        const float end = c + 1 < element.columns.size() ? static_cast<float>(element.columns[c + 1].offset) * scale
                                                        : line.width;
        const PixelRect cell{line.x + start + 4.0f * scale, line.y, std::max(end - start - 8.0f * scale, 0.0f), line.height};
        const std::u16string& value = row[column.argument];
        // Bars, meters and marks are drawn in the element's own colour; only text takes the ink
        // passed in, which changes on a marked row.
        switch (column.look) {
        case ListColumn::Look::SignalBars:
            signalBars(cell, value, element.color);
            break;
        case ListColumn::Look::Meter:
            meter(cell, value, element.color);
            break;
        case ListColumn::Look::Mark:
            // The comparison is with the exact text "1"; a cell holding any other value, "01"
            // included, stays blank.
            if (value == u"1")
                write(cell, listText(element, toCodePoints(view.getText(element.markText).value_or(u"")), element.color, scale));
            break;
        case ListColumn::Look::Text:
            // The first column of a list with a text shows that text, or the text its name names.
            write(cell, listText(element, c == 0 ? toCodePoints(firstColumnText(view, index, row)) : toCodePoints(value),
                                 ink, scale));
            break;
        }
    }
}

MoviePainter::Text MoviePainter::listText(const ElementDefinition& element, std::u32string characters, std::uint32_t color,
                                          float scale)
{
    // Alignment, wrapping and fit keep their defaults here: start, no wrapping and Box. Callers
    // that need something else set it on the result.
    Text text;
    text.characters = std::move(characters);
    text.font = element.font;
    text.pixelSize = static_cast<float>(element.fontSize) * scale;
    text.color = color;
    return text;
}

std::optional<MoviePainter::WrappedSetting> MoviePainter::wrappedSetting(const ElementDefinition& element,
                                                                         const PixelRect& area, float scale)
{
    WrappedSetting setting;
    setting.rowHeight = static_cast<float>(element.rowHeight) * scale;
    if (setting.rowHeight <= 0.0f)
        return std::nullopt;
    // Counts whole lines, with half a pixel allowed for rounding: a height of 99.7 with lines of
    // 20 holds 5, not 4. At least one line is kept, so even a list lower than a line shows
    // something.
    setting.fitting = std::max<std::size_t>(static_cast<std::size_t>((area.height + 0.5f) / setting.rowHeight), 1);
    const float offset = element.columns.empty() ? 0.0f : static_cast<float>(element.columns.front().offset) * scale;
    // Text stands 4 authored units in from the first column's offset and ends as far before the
    // list's right edge, which is why the width below gives up 8.
    setting.left = area.x + offset + 4.0f * scale;
    setting.width = std::max(area.width - offset - 8.0f * scale, 0.0f);
    float fontScale = 1.0f;
    setting.atlas = m_fonts.atlasFor(element.font, fontScale);
    if (setting.atlas == nullptr)
        return std::nullopt;
    // The same product, rounded in the same way, as the authored size in write. If the two
    // differed, lines would be broken at one size and drawn at another, and could run past the
    // width they were measured for.
    setting.size = static_cast<std::int32_t>(std::lround(static_cast<float>(element.fontSize) * scale * fontScale));
    return setting;
}

std::vector<std::u32string> MoviePainter::rowLines(const MovieView& view, std::size_t index, std::size_t row,
                                                   const WrappedSetting& setting)
{
    // The row has to be a valid index into the list's rows. The lines come back by value, because
    // shownRows cuts them and paintWrappedList moves their text away.
    const MovieView::Row& cells = view.rows(view.definition().data().elements[index].id)[row];
    return m_fitted
        .setting(*setting.atlas, {toCodePoints(firstColumnText(view, index, cells)), {setting.width, 0.0f}, setting.size,
                                  TextFitter::Wrap::AtBlanksOrInWords, TextFitter::Fit::Clip})
        .lines;
}

std::size_t MoviePainter::firstWholeRow(const MovieView& view, std::size_t list, const PixelRect& area, float scale)
{
    // Without a row height or an atlas no lines can be set, so the answer falls back to the view's
    // own first row.
    const std::optional<WrappedSetting> setting = wrappedSetting(view.definition().data().elements[list], area, scale);
    if (!setting)
        return view.firstShownRow(list, area);
    return firstWholeRow(view, list, *setting);
}

// A newest row longer than the whole list counts as whole: the row before it is the first the wheel
// brings to the top.
std::size_t MoviePainter::firstWholeRow(const MovieView& view, std::size_t index, const WrappedSetting& setting)
{
    const std::size_t count = view.rows(view.definition().data().elements[index].id).size();
    std::size_t lines = 0;
    // Counts lines back from the newest row until they no longer fit. With 10 rows, room for 5
    // lines and rows 9, 8 and 7 taking 2, 2 and 3, the sum reaches 7 at row 7, so row 8 is the
    // oldest whole one. The decrement inside the condition lets the unsigned index end at row 0,
    // and an empty list goes straight to 0.
    for (std::size_t row = count; row-- > 0;) {
        lines += rowLines(view, index, row, setting).size();
        // When the newest row alone is too long, row + 1 would equal the count and point past the
        // end; the minimum holds the answer at the last row.
        if (lines > setting.fitting)
            return std::min(row + 1, count - 1);
    }
    return 0;
}

// Rows are taken back from the newest (tail=, unless the list is scrolled back) or on from the first
// (or the row scrolled to), until their lines fill the list; the farthest row taken gives up the lines
// that do not fit at its end, which an ellipsis marks. So every row shown starts where it starts: a
// line said with the name of who said it.
std::deque<MoviePainter::WrappedRow> MoviePainter::shownRows(const MovieView& view, std::size_t index,
                                                             const WrappedSetting& setting)
{
    const ElementDefinition& element = view.definition().data().elements[index];
    const std::size_t count = view.rows(element.id).size();
    // An empty value means that rows are taken back from the newest. A list that is not a tail
    // starts from row 0 and ignores any scrolling.
    const std::optional<std::size_t> top = element.tail ? view.scrolledTo(index) : std::optional<std::size_t>{0};
    // The limit keeps count - first from wrapping around when the position scrolled to lies beyond
    // the rows held; no row is then taken.
    const std::size_t first = top ? std::min(*top, count) : 0;
    std::deque<WrappedRow> shown;
    std::size_t lines = 0;
    for (std::size_t taken = 0; taken < count - first && lines < setting.fitting; ++taken) {
        const std::size_t row = top ? first + taken : count - 1 - taken;
        WrappedRow each{row, rowLines(view, index, row, setting)};
        lines += each.lines.size();
        // Rows taken forwards go to the back and rows taken backwards to the front, so the result
        // runs from older to newer either way, as the painting and the scroll bar expect.
        if (top)
            shown.push_back(std::move(each));
        else
            shown.push_front(std::move(each));
    }
    if (lines > setting.fitting) {
        std::vector<std::u32string>& cut = top ? shown.back().lines : shown.front().lines;
        // The row taken last is the one that overflowed. Before it was added there was still room
        // for a line, so at least one of its lines remains and back() below is valid. With room
        // for 5 and 4 already taken, a row of 3 loses 2 and keeps 1.
        cut.resize(cut.size() - (lines - setting.fitting));
        TextFitter::shorten(*setting.atlas, cut.back(), setting.width, setting.size);
    }
    return shown;
}

void MoviePainter::paintWrappedList(const MovieView& view, std::size_t index, const PixelRect& area, float scale)
{
    const ElementDefinition& element = view.definition().data().elements[index];
    const std::optional<WrappedSetting> setting = wrappedSetting(element, area, scale);
    if (!setting)
        return;
    std::deque<WrappedRow> shown = shownRows(view, index, *setting);
    const std::optional<std::uint32_t> ground = opaqueGround(view.definition().data(), index);
    float top = area.y;
    for (WrappedRow& each : shown) {
        for (std::u32string& line : each.lines) {
            if (full())
                return;
            // The stripe goes by the row and not by the line, so all lines of one wrapped row
            // share a shade.
            if (element.shaded && each.row % 2 == 1)
                fill({area.x, top, area.width, setting->rowHeight}, tintOver(ROW_SHADE, ground));
            // Moves the line's text out of the row. Only the row's index is needed after the loop,
            // for the scroll bar.
            Text text = listText(element, std::move(line), element.ink, scale);
            text.align = element.align;
            text.fit = TextFitter::Fit::Clip;
            write({setting->left, top, setting->width, setting->rowHeight}, std::move(text));
            top += setting->rowHeight;
        }
    }
    // The bar belongs to a tail list that is scrolled back. The check for an empty result guards
    // front() and back(), and it also means that the count scrollBar divides by is not zero.
    if (element.tail && view.scrolledTo(index) && !shown.empty())
        scrollBar(area, shown.front().row, shown.back().row + 1, view.rows(element.id).size(), scale);
}

// In the right margin of a list scrolled back: a track its height, and on it the stretch the rows
// shown take of all the rows it holds. That the stretch stops short of the bottom says there is more
// below.
void MoviePainter::scrollBar(const PixelRect& area, std::size_t first, std::size_t end, std::size_t count, float scale)
{
    const float width = std::max(3.0f * scale, 2.0f);
    const PixelRect track{area.x + area.width - width, area.y, width, area.height};
    fill(track, SCROLL_TRACK);
    // The pixels that stand for one row. With 50 rows on a track of 200, each takes 4, so rows 10
    // up to 20 give a stretch 40 long that starts 40 down.
    const float share = area.height / static_cast<float>(count);
    // A long list would shrink the stretch to almost nothing, so it is at least twice as long as
    // it is wide, but never longer than the track.
    const float length = std::min(std::max(share * static_cast<float>(end - first), 2.0f * width), area.height);
    // A stretch lengthened to its minimum could run past the bottom near the end of the list, so
    // its start is held back by its length.
    const float start = std::min(area.y + share * static_cast<float>(first), area.y + area.height - length);
    fill({track.x, start, width, length}, FOCUS_COLOR);
}

void MoviePainter::signalBars(const PixelRect& cell, const std::u16string& value, std::uint32_t color)
{
    // Clamped before the conversion, so that a huge number cannot overflow the integer. Fractions
    // are dropped: 2.7 lights two bars.
    const auto lit = static_cast<std::int32_t>(std::clamp(leadingNumber(value), 0.0, static_cast<double>(SIGNAL_BARS)));
    const float width = cell.height * 0.16f;
    for (std::int32_t bar = 0; bar < SIGNAL_BARS; ++bar) {
        // The bars are 20, 40, 60 and 80 percent of the cell's height and stand on a common line
        // at 90 percent. Their width and spacing come from the height too, so all four together
        // are 0.88 of the height wide, whatever the cell's width.
        const float height = cell.height * 0.2f * static_cast<float>(bar + 1);
        PixelRect area{cell.x + static_cast<float>(bar) * width * 1.5f, cell.y + cell.height * 0.9f - height, width, height};
        fill(area, bar < lit ? color : BAR_OFF);
    }
}

void MoviePainter::meter(const PixelRect& cell, const std::u16string& value, std::uint32_t color)
{
    const PixelRect track{cell.x, cell.y + cell.height * 0.3f, cell.width, cell.height * 0.4f};
    fill(track, TRACK_COLOR);
    // The value is a share from 0 to 1 and not a percentage: "0.25" fills a quarter, while "25"
    // fills the whole meter.
    const auto share = static_cast<float>(std::clamp(leadingNumber(value), 0.0, 1.0));
    fill({track.x, track.y, track.width * share, track.height}, color);
}

void MoviePainter::fill(const PixelRect& area, std::uint32_t color)
{
    // Callers rely on this check and pass areas on untested: an empty bar, a meter at zero or a
    // transparent panel adds no quad.
    if (full() || area.width <= 0.0f || area.height <= 0.0f || (color >> 24) == 0)
        return;
    Quad quad;
    quad.area = area;
    quad.color = color;
    quad.element = m_element;
    m_quads.push_back(quad);
}

void MoviePainter::frame(const PixelRect& area, float thickness, std::uint32_t color)
{
    // All four strips lie inside the area, so a frame does not make the element larger. It has to
    // be drawn after the element's fill, which would cover it otherwise.
    fill({area.x, area.y, area.width, thickness}, color);
    fill({area.x, area.y + area.height - thickness, area.width, thickness}, color);
    fill({area.x, area.y, thickness, area.height}, color);
    fill({area.x + area.width - thickness, area.y, thickness, area.height}, color);
}

// Sets the text in the area (see TextFitter and FittedTexts), or for a field in one line cut at the
// area's edge, centres the lines vertically and aligns each.
void MoviePainter::write(const PixelRect& area, Text text)
{
    float fontScale = 1.0f;
    if (text.characters.empty() && !text.caret)
        return;
    GlyphAtlas* atlas = m_fonts.atlasFor(text.font, fontScale);
    if (atlas == nullptr)
        return;
    const auto authoredSize = static_cast<std::int32_t>(std::lround(text.pixelSize * fontScale));
    // The characters are moved into the request, so from here on the text is read from the
    // setting's lines.
    const TextFitter::Setting& setting = m_fitted.setting(
        *atlas, {std::move(text.characters), {area.width, area.height}, authoredSize, text.wrap, text.fit});
    // The fitter may have chosen a smaller size than authored, so every glyph and line measure
    // below has to be asked for at this size.
    const std::int32_t size = setting.pixelSize;
    const auto advance = [&](char32_t c) {
        const GlyphAtlas::Glyph* glyph = atlas->glyph(c, size);
        // A character without a glyph counts as having no width, just as the drawing loop skips it
        // without moving the pen; otherwise centred and right-aligned lines would be off.
        return glyph != nullptr ? glyph->advance : 0.0f;
    };
    const auto lineHeight = static_cast<float>(atlas->lineHeight(size));
    const auto ascender = static_cast<float>(atlas->ascender(size));
    // Lines beyond the area's height are left out from the end, but one is always kept. The lower
    // limit of 1 on the line height avoids dividing by zero.
    const auto fitting = std::max<std::size_t>(static_cast<std::size_t>(area.height / std::max(lineHeight, 1.0f)), 1);
    const std::size_t shown = std::min(setting.lines.size(), fitting);
    const float caretWidth = std::max(lineHeight * 0.08f, 1.0f);
    // Centres the lines as a block: two lines of 20 in a height of 50 start 5 down. A single line
    // taller than the area gets a negative offset and sticks out equally above and below.
    float top = area.y + (area.height - lineHeight * static_cast<float>(shown)) * 0.5f;
    for (std::size_t i = 0; i < shown; ++i) {
        const std::u32string& line = setting.lines[i];
        const bool caretLine = text.caret && i + 1 == shown;
        float width = 0.0f;
        for (const char32_t c : line)
            width += advance(c);
        float pen = area.x;
        if (text.align == Edge::Centre)
            pen += (area.width - width) * 0.5f;
        else if (text.align == Edge::End)
            pen += area.width - width;
        // The caret stands after the last character typed: a line too long for its field scrolls to
        // show its end, its start cut at the field's left edge, so the caret stays in the field.
        const float caretRoom = 1.0f + caretWidth;
        // Takes the place of the alignment. In a field 100 wide with a caret of 1, a line of 130
        // starts at 100 - 2 - 130 = -32, and the caret then covers the field's last pixel, from 99
        // to 100.
        if (caretLine && width + caretRoom > area.width)
            pen = area.x + area.width - caretRoom - width;
        // A whole-pixel baseline keeps the glyphs of a line level and their bitmaps on the pixel
        // grid.
        const float baseline = std::round(top + ascender);
        for (const char32_t c : line) {
            const GlyphAtlas::Glyph* glyph = atlas->glyph(c, size);
            if (glyph == nullptr || full())
                continue;
            // Glyphs without a bitmap, such as blanks, only move the pen. A glyph more than a
            // pixel outside the area is left out whole rather than cut, yet its advance still
            // counts, so the rest of a scrolled line keeps its place.
            if (glyph->width > 0 && glyph->height > 0 && pen >= area.x - 1.0f &&
                pen + glyph->advance <= area.x + area.width + 1.0f) {
                Quad quad;
                quad.kind = Quad::Kind::Glyph;
                // Only the drawn position is rounded; the pen keeps its fraction, so rounding
                // errors do not add up along the line. The glyph's top counts upwards from the
                // baseline and is therefore subtracted.
                quad.area = {std::round(pen) + static_cast<float>(glyph->left), baseline - static_cast<float>(glyph->top),
                             static_cast<float>(glyph->width), static_cast<float>(glyph->height)};
                quad.sourceX = glyph->x;
                quad.sourceY = glyph->y;
                quad.sourceWidth = glyph->width;
                quad.sourceHeight = glyph->height;
                quad.color = text.color;
                quad.atlas = atlas;
                quad.character = c;
                quad.element = m_element;
                m_quads.push_back(quad);
            }
            pen += glyph->advance;
        }
        // Comes after the characters, when the pen stands at the end of the line.
        if (caretLine)
            fill({pen + 1.0f, top + lineHeight * 0.15f, caretWidth, lineHeight * 0.7f}, text.color);
        top += lineHeight;
    }
}

} // namespace platform::gui
