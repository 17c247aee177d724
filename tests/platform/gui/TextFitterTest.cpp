#include "platform/gui/FontShelf.h"
#include "platform/gui/GlyphAtlas.h"
#include "platform/gui/TextFitter.h"
#include "platform/gui/Utf.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

using namespace platform::gui;

namespace {

using Wrap = TextFitter::Wrap;

std::unique_ptr<GlyphAtlas> openAtlas()
{
    std::string error;
    auto atlas = GlyphAtlas::open(FontShelf::DEFAULT_FONT_FILE, error);
    EXPECT_NE(atlas, nullptr) << error;
    return atlas;
}

// The piece repeated up to the length, after the start.
std::u32string repeated(const std::u32string& start, const std::u32string& piece, std::size_t length)
{
    std::u32string text = start;
    while (text.size() < length)
        text += piece;
    text.resize(length);
    return text;
}

struct LongText {
    const char* name;
    std::u32string start;
    std::u32string piece;
    TextFitter::Box box;
    Wrap wrap;
};

// Texts far too long for their boxes, each cut where it no longer fits.
const LongText LONG_TEXTS[] = {
    {"a chat line", U"Anna: ", U"all work and no play ", {320.0f, 26.0f}, Wrap::No},
    {"a word longer than its label", U"Bjorn says ", U"W", {200.0f, 90.0f}, Wrap::AtBlanks},
    {"a word broken over its lines", U"Bjorn says ", U"W", {200.0f, 90.0f}, Wrap::AtBlanksOrInWords},
    {"lines of their own", U"", U"Mellow yellow wide line\n", {120.0f, 80.0f}, Wrap::No},
};

} // namespace

// Fitting a text too long for its box asks the font for each of its glyphs a few times for each size
// it tries, not once for each character it cuts: four times the text, four times the glyphs at most.
TEST(TextFitterTest, ALongTextIsMeasuredInTimeLinearInItsLength)
{
    const auto atlas = openAtlas();
    ASSERT_NE(atlas, nullptr);
    const auto requestsToFit = [&](const LongText& text, std::size_t length) {
        const std::uint64_t before = atlas->requests();
        const TextFitter::Setting setting =
            TextFitter::fit(*atlas, repeated(text.start, text.piece, length), text.box, 20, text.wrap);
        EXPECT_TRUE(setting.shortened);
        return atlas->requests() - before;
    };
    for (const LongText& text : LONG_TEXTS) {
        SCOPED_TRACE(text.name);
        EXPECT_LE(requestsToFit(text, 2000), 4 * requestsToFit(text, 500));
    }
}

// A line cut to fit keeps the longest start of it that fits with the ellipsis after it, less the
// blanks it ends in.
TEST(TextFitterTest, ACutLineKeepsTheLongestStartThatFits)
{
    const auto atlas = openAtlas();
    ASSERT_NE(atlas, nullptr);
    for (const LongText& text : LONG_TEXTS) {
        SCOPED_TRACE(text.name);
        const std::u32string whole = repeated(text.start, text.piece, 300);
        const TextFitter::Setting setting = TextFitter::fit(*atlas, whole, text.box, 20, text.wrap);
        const auto fits = [&](const std::u32string& line) {
            return TextFitter::lineWidth(*atlas, line + TextFitter::ELLIPSIS, setting.pixelSize) <= text.box.width + 1.0f;
        };
        std::size_t cut = 0;
        for (const std::u32string& line : setting.lines) {
            if (line.empty() || line.back() != TextFitter::ELLIPSIS)
                continue;
            ++cut;
            const std::u32string kept = line.substr(0, line.size() - 1);
            ASSERT_FALSE(kept.empty());
            EXPECT_NE(kept.back(), U' ');
            const std::size_t at = whole.find(kept);
            ASSERT_NE(at, std::u32string::npos);
            EXPECT_TRUE(fits(kept));
            // The next character that is not a blank no longer fits.
            const std::size_t next = whole.find_first_not_of(U' ', at + kept.size());
            ASSERT_NE(next, std::u32string::npos);
            EXPECT_FALSE(fits(whole.substr(at, next + 1 - at))) << whole.substr(at, next + 1 - at).size();
        }
        EXPECT_GT(cut, 0u);
    }
}

// A wrapped line never starts with a colon, a semicolon, an exclamation or question mark or a closing
// guillemet, nor ends in an opening one, where French sets them apart from their word by a blank: the
// sign goes to the next line with its word. Each box is just wide enough for the words before the sign.
TEST(TextFitterTest, AWrappedLineKeepsASignOnTheLineOfItsWord)
{
    const auto atlas = openAtlas();
    ASSERT_NE(atlas, nullptr);
    const struct {
        std::u32string before; // what the box takes whole
        std::u32string after;
    } cases[] = {
        {U"Remplissez le carré", U" : ils forment une étoile."},
        {U"Faites glisser la ligne", U" ; les blocs reviennent."},
        {U"Une étoile", U" ! Elle reste sur le plateau."},
        {U"Supprimer ce profil", U" ? Ses statistiques partent aussi."},
        {U"Cliquez sur « Suivant", U" » pour commencer."},
        {U"Cliquez sur «", U" Suivant » pour commencer."},
    };
    for (const auto& c : cases) {
        const std::u32string text = c.before + c.after;
        SCOPED_TRACE(utf16ToUtf8(std::u16string(text.begin(), text.end())));
        const float width = TextFitter::lineWidth(*atlas, c.before, 20);
        const std::vector<std::u32string> lines = TextFitter::breakLines(*atlas, text, width, 20, Wrap::AtBlanks);
        ASSERT_GT(lines.size(), 1u);
        std::u32string joined;
        for (const std::u32string& line : lines) {
            ASSERT_FALSE(line.empty());
            EXPECT_EQ(std::u32string_view(U":;!?\u00BB").find(line.front()), std::u32string_view::npos);
            EXPECT_NE(line.back(), U'\u00AB');
            joined += (joined.empty() ? U"" : U" ") + line;
        }
        EXPECT_EQ(joined, text);
    }
}
