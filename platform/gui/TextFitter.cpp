/*
 * Breaks a text into lines by summing glyph advances from the atlas and, when asked to fit a box,
 * tries smaller pixel sizes until the lines fit. A Clip request only has its lines broken at the
 * size given, while a Box request goes through fit, which breaks the text anew at each size. When
 * even the smallest size fails, fit drops the lines below the box and shorten marks the cuts with
 * an ellipsis. Breaking, fitting and shortening share one width tolerance, so they agree on what
 * fits.
 */
#include "platform/gui/TextFitter.h"

#include "platform/gui/GlyphAtlas.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace platform::gui {

namespace {

// Hinting rounds each advance, so a line may end a pixel past the width it was measured against.
constexpr float TOLERANCE = 1.0f;

std::size_t fittingLines(GlyphAtlas& atlas, float height, std::int32_t pixelSize)
{
    // A height of 50 with lines of 20 gives 2. The result is at least 1, so a box lower than one
    // line still shows text and fit has a last line to shorten.
    const auto lineHeight = static_cast<float>(atlas.lineHeight(pixelSize));
    return std::max<std::size_t>(static_cast<std::size_t>(height / std::max(lineHeight, 1.0f)), 1);
}

bool fitsWidth(GlyphAtlas& atlas, const std::u32string& line, float width, std::int32_t pixelSize)
{
    return TextFitter::lineWidth(atlas, line, pixelSize) <= width + TOLERANCE;
}

float advance(GlyphAtlas& atlas, char32_t c, std::int32_t pixelSize)
{
    // A character without a glyph counts as having no width.
    const GlyphAtlas::Glyph* glyph = atlas.glyph(c, pixelSize);
    return glyph != nullptr ? glyph->advance : 0.0f;
}

// Whether a wrapped line may break at the blank at that index of the text (see breakLines).
bool breaksAtBlank(const std::u32string& text, std::size_t blank)
{
    // The null character stands for the text's edge and is not among the signs, so a blank at
    // either end may break. In "Quoi ?" the blank may not, as a question mark follows it.
    const char32_t next = blank + 1 < text.size() ? text[blank + 1] : U'\0';
    const char32_t previous = blank > 0 ? text[blank - 1] : U'\0';
    return std::u32string_view(U":;!?\u00BB").find(next) == std::u32string_view::npos && previous != U'\u00AB';
}

} // namespace

std::int32_t TextFitter::smallestSize(std::int32_t pixelSize)
{
    // Size 20 may shrink to 15. Size 14 would give 11 but stops at 12, and size 10 stays 10,
    // because the outer minimum keeps small texts from growing.
    const auto shared = static_cast<std::int32_t>(std::ceil(static_cast<float>(pixelSize) * SMALLEST_SHARE));
    return std::min(pixelSize, std::max(SMALLEST_READABLE, shared));
}

// The widths of the line's starts are summed once, in the order lineWidth sums the whole line, so a
// start measures what lineWidth would make of it.
void TextFitter::shorten(GlyphAtlas& atlas, std::u32string& line, float width, std::int32_t pixelSize)
{
    std::vector<float> startWidths(line.size() + 1, 0.0f);
    for (std::size_t i = 0; i < line.size(); ++i)
        startWidths[i + 1] = startWidths[i] + advance(atlas, line[i], pixelSize);
    const float ellipsis = advance(atlas, ELLIPSIS, pixelSize);
    std::size_t kept = line.size();
    // With advances of 10, an ellipsis of 10 and a width of 50, four letters stay: 40 + 10 is
    // within 51, while 50 + 10 is not.
    while (kept > 0 && startWidths[kept] + ellipsis > width + TOLERANCE)
        --kept;
    line.resize(kept);
    while (!line.empty() && line.back() == U' ')
        line.pop_back();
    // Added even when nothing was kept, so a very narrow box gets the ellipsis alone.
    line += ELLIPSIS;
}

float TextFitter::lineWidth(GlyphAtlas& atlas, const std::u32string& line, std::int32_t pixelSize)
{
    float width = 0.0f;
    for (const char32_t c : line)
        width += advance(atlas, c, pixelSize);
    return width;
}

std::vector<std::u32string> TextFitter::breakLines(GlyphAtlas& atlas, const std::u32string& text, float width,
                                                   std::int32_t pixelSize, Wrap wrap)
{
    // Starting with one line means that an empty text gives one empty line, and a newline at the
    // end gives an empty last line.
    std::vector<std::u32string> lines(1);
    float shownWidth = 0.0f;
    std::size_t lastBlank = std::u32string::npos;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char32_t c = text[at];
        if (c == U'\n') {
            lines.emplace_back();
            shownWidth = 0.0f;
            lastBlank = std::u32string::npos;
            continue;
        }
        lines.back() += c;
        shownWidth += advance(atlas, c, pixelSize);
        if (c == U' ' && breaksAtBlank(text, at))
            lastBlank = lines.back().size() - 1;
        // At a width of 50 with advances of 10, "abc defg" overflows at "e": "abc" stays, the
        // blank is dropped and "de" starts the next line. The loop runs again because the rest may
        // itself be too wide.
        while (wrap != Wrap::No && shownWidth > width + TOLERANCE) {
            std::u32string& line = lines.back();
            std::u32string rest;
            if (lastBlank != std::u32string::npos) {
                rest = line.substr(lastBlank + 1);
                line.resize(lastBlank);
            } else if (wrap == Wrap::AtBlanksOrInWords && line.size() > 1) {
                // A word longer than a line of its own: its start that fits stays, at least a letter.
                std::size_t kept = line.size();
                float keptWidth = shownWidth;
                while (kept > 1 && keptWidth > width + TOLERANCE)
                    keptWidth -= advance(atlas, line[--kept], pixelSize);
                rest = line.substr(kept);
                line.resize(kept);
            } else {
                // A word with no place to break stays too wide here; a later blank can still end
                // its line, and fit sees the excess through fitsWidth.
                break;
            }
            shownWidth = lineWidth(atlas, rest, pixelSize);
            lines.push_back(std::move(rest));
            // The index belonged to the line just closed and would point at the wrong character in
            // the new one.
            lastBlank = std::u32string::npos;
        }
    }
    return lines;
}

TextFitter::Setting TextFitter::set(GlyphAtlas& atlas, const Request& request)
{
    if (request.fit == Fit::Box)
        return fit(atlas, request.text, request.box, request.pixelSize, request.wrap);
    return {breakLines(atlas, request.text, request.box.width, request.pixelSize, request.wrap), request.pixelSize, false};
}

TextFitter::Setting TextFitter::fit(GlyphAtlas& atlas, const std::u32string& text, Box box, std::int32_t pixelSize,
                                    Wrap wrap)
{
    const std::int32_t smallest = smallestSize(pixelSize);
    // The smallest size never exceeds the requested one, so at least one size is tried, and the
    // first that fits is the largest that does.
    for (std::int32_t size = pixelSize; size >= smallest; --size) {
        std::vector<std::u32string> lines = breakLines(atlas, text, box.width, size, wrap);
        const bool fits = lines.size() <= fittingLines(atlas, box.height, size) &&
                          std::all_of(lines.begin(), lines.end(), [&](const std::u32string& line) {
                              return fitsWidth(atlas, line, box.width, size);
                          });
        if (fits)
            return {std::move(lines), size, false};
    }
    Setting setting{breakLines(atlas, text, box.width, smallest, wrap), smallest, true};
    const std::size_t fitting = fittingLines(atlas, box.height, smallest);
    const bool dropsLines = setting.lines.size() > fitting;
    // The minimum lets the list shrink but not grow: when only the width failed, the box may have
    // room for more lines than there are.
    setting.lines.resize(std::min(setting.lines.size(), fitting));
    for (std::u32string& line : setting.lines) {
        // Lines that are too wide are each shortened. The last kept line is shortened even if it
        // fits when lines were dropped after it, so that the loss shows; comparing addresses picks
        // that line even if another has the same text.
        if (!fitsWidth(atlas, line, box.width, smallest) || (dropsLines && &line == &setting.lines.back()))
            shorten(atlas, line, box.width, smallest);
    }
    return setting;
}

} // namespace platform::gui
