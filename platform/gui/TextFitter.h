#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::gui {

class GlyphAtlas;

// Sets a text in a box so that a player sees all of it or sees that some is missing: it breaks the
// text into lines (at "\n", and at blanks when it wraps), and when the lines do not fit it draws them
// smaller, down to the smallest size the box's size allows. A text that does not fit even then keeps
// the lines that fit, and the last of them ends in an ellipsis.
class TextFitter {
public:
    // AtBlanksOrInWords also breaks a word too long for a line of its own where the line ends, so
    // that every letter of the text is set.
    enum class Wrap : std::uint8_t { AtBlanks, AtBlanksOrInWords, No };

    // Box: the text is fitted to its box; Clip: its lines at its size, cut where the box ends when
    // drawn (a field being typed into keeps its size while it grows).
    enum class Fit : std::uint8_t { Box, Clip };

    struct Box {
        float width = 0.0f;
        float height = 0.0f;

        bool operator==(const Box&) const = default;
    };

    // A text to set, with all that its setting depends on but the font.
    struct Request {
        std::u32string text;
        Box box;
        std::int32_t pixelSize = 0;
        Wrap wrap = Wrap::No;
        Fit fit = Fit::Box;

        bool operator==(const Request&) const = default;
    };

    struct Setting {
        std::vector<std::u32string> lines;
        std::int32_t pixelSize = 0;
        bool shortened = false; // some of the text did not fit: the last line ends in an ellipsis
    };

    static constexpr char32_t ELLIPSIS = U'\u2026';
    // Below this a text is hard to read on any screen; a text drawn smaller to fit stops here.
    static constexpr std::int32_t SMALLEST_READABLE = 12;
    // A text drawn smaller to fit keeps at least this share of its size, so it still reads as the
    // box's kind of text (a title stays a title).
    static constexpr float SMALLEST_SHARE = 0.75f;

    // The smallest size a text of this size is drawn at to fit its box.
    static std::int32_t smallestSize(std::int32_t pixelSize);

    // Each of these measures a character a few times for each size it tries, never once for each
    // character it cuts.
    static Setting set(GlyphAtlas& atlas, const Request& request);
    static Setting fit(GlyphAtlas& atlas, const std::u32string& text, Box box, std::int32_t pixelSize, Wrap wrap);

    // The lines of the text at a size, without fitting them to the box's height. A wrapped line
    // breaks at a blank, but never before a colon, a semicolon, an exclamation or question mark or
    // a closing guillemet, nor after an opening one: French sets these signs apart from their word by
    // a blank, and a line that starts with one (or ends in an opening guillemet) reads as cut off.
    static std::vector<std::u32string> breakLines(GlyphAtlas& atlas, const std::u32string& text, float width,
                                                  std::int32_t pixelSize, Wrap wrap);
    static float lineWidth(GlyphAtlas& atlas, const std::u32string& line, std::int32_t pixelSize);
    // Cuts the line to its longest start that fits the width with an ellipsis after it, less the blanks
    // it would end in, and puts the ellipsis there: some of the text is left out.
    static void shorten(GlyphAtlas& atlas, std::u32string& line, float width, std::int32_t pixelSize);
};

} // namespace platform::gui
