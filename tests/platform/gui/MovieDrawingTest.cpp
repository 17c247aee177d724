#include "platform/gfx/Device.h"
#include "platform/gfx/GpuTexture.h"
#include "platform/gui/FontMap.h"
#include "platform/gui/FontShelf.h"
#include "platform/gui/GlyphAtlas.h"
#include "platform/gui/MovieDef.h"
#include "platform/gui/MoviePainter.h"
#include "platform/gui/MovieParser.h"
#include "platform/gui/MovieView.h"
#include "platform/gui/Renderer.h"
#include "platform/gui/TextFitter.h"
#include "support/MovieFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

using namespace platform::gui;
using platform::gfx::DrawCall;

namespace {

const std::string SCREEN = "var name Zoë\n"
                           "var power 25\n"
                           "text Title Été à Kraków\n"
                           "text Go Go\n"
                           "panel back 0 0 400 200 color=10203080\n"
                           "label title 10 10 380 40 parent=back text=Title size=24\n"
                           "button go 100 100 200 50 text=Go send=Go color=204060\n"
                           "bar power 0 180 400 20 var=power max=100 color=40C040\n"
                           "field name 10 60 200 30 var=name\n";

class MovieDrawingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_renderer->setDependentVideoMode(m_device.get(), {}, 1, nullptr));
        ASSERT_EQ(m_device->beginScene(), platform::gfx::Result::Ok);
    }

    std::shared_ptr<MovieView> load(const std::string& body)
    {
        testsupport::MovieSource source;
        source.version = 2;
        source.width = 400;
        source.height = 200;
        source.body = body;
        MovieData data;
        std::string error;
        if (!MovieParser::parse(testsupport::movieBytes(source), data, error)) {
            ADD_FAILURE() << error;
            return nullptr;
        }
        RenderConfig config;
        config.renderer = m_renderer;
        auto view = std::make_shared<MovieDef>("Screen.gfx", std::move(data), nullptr, config)
                        ->createInstance(MovieDef::FirstFrame::RunNow);
        // Drawn at twice its size, 50 pixels in and 20 down.
        Viewport viewport;
        viewport.bufferWidth = 1280;
        viewport.bufferHeight = 720;
        viewport.left = 50;
        viewport.top = 20;
        viewport.width = 800;
        viewport.height = 400;
        view->setViewport(viewport);
        return view;
    }

    std::vector<Quad> quadsOf(const MovieView& view, const std::string& id, Quad::Kind kind) const
    {
        const auto& elements = view.definition().data().elements;
        std::vector<Quad> found;
        for (const Quad& quad : m_renderer->lastQuads()) {
            if (quad.kind == kind && elements[static_cast<std::size_t>(quad.element)].id == id)
                found.push_back(quad);
        }
        return found;
    }

    // The glyphs a wrapping list of the whole movie's width and 104 units' height ("lines") draws in a
    // frame drawn now, each of which stands inside the list.
    std::vector<Quad> shownInTheWrappingChat(MovieView& view) const
    {
        view.display();
        const std::vector<Quad> glyphs = quadsOf(view, "lines", Quad::Kind::Glyph);
        for (const Quad& glyph : glyphs) {
            EXPECT_GE(glyph.area.x, 50.0f);
            EXPECT_LE(glyph.area.x + glyph.area.width, 50.0f + 800.0f);
            EXPECT_GE(glyph.area.y, 20.0f);
            EXPECT_LE(glyph.area.y + glyph.area.height, 20.0f + 208.0f);
        }
        return glyphs;
    }

    // The atlas of the fixture's movies' text: no font map, so every font draws with the default file.
    GlyphAtlas* textAtlas() const
    {
        float fontScale = 1.0f;
        return m_renderer->fonts().atlasFor("", fontScale);
    }

    std::shared_ptr<platform::gfx::Device> m_device =
        std::make_shared<platform::gfx::Device>(1, platform::gfx::DeviceSettings{}, platform::gfx::DeviceCaps{});
    std::shared_ptr<Renderer> m_renderer = Renderer::create();
};

template <typename Text>
Text repeated(const Text& piece, std::size_t count)
{
    Text text;
    for (std::size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}

std::u32string charactersOf(const std::vector<Quad>& quads)
{
    std::u32string text;
    for (const Quad& quad : quads)
        text += quad.character;
    return text;
}

} // namespace

TEST(GlyphAtlasTest, AccentedLettersFromTranslatedTextRasterise)
{
    std::string error;
    const auto atlas = GlyphAtlas::open(FontShelf::DEFAULT_FONT_FILE, error);
    ASSERT_NE(atlas, nullptr) << error;
    const std::u16string text = u"ÀÉÎõüçñŻłßœ€";
    for (const char16_t c : text) {
        SCOPED_TRACE(static_cast<int>(c));
        const GlyphAtlas::Glyph* glyph = atlas->glyph(c, 24);
        ASSERT_NE(glyph, nullptr);
        EXPECT_GT(glyph->width, 0);
        EXPECT_GT(glyph->advance, 0.0f);
        std::uint32_t ink = 0;
        for (std::int32_t y = glyph->y; y < glyph->y + glyph->height; ++y) {
            for (std::int32_t x = glyph->x; x < glyph->x + glyph->width; ++x)
                ink += atlas->coverage()[static_cast<std::size_t>(y * GlyphAtlas::SIDE + x)];
        }
        EXPECT_GT(ink, 0u);
    }
    // A glyph asked for again is the same one; another size is another.
    const std::size_t count = atlas->glyphCount();
    EXPECT_EQ(atlas->glyph(u'É', 24), atlas->glyph(u'É', 24));
    EXPECT_NE(atlas->glyph(u'É', 40), atlas->glyph(u'É', 24));
    EXPECT_EQ(atlas->glyphCount(), count + 1);

    EXPECT_EQ(GlyphAtlas::open("/nonexistent/font.ttf", error), nullptr);
    EXPECT_NE(error.find("/nonexistent/font.ttf"), std::string::npos);
}

TEST_F(MovieDrawingTest, ElementsDrawAsQuadsInTheirPlaceOnTheDevice)
{
    const auto view = load(SCREEN);
    ASSERT_NE(view, nullptr);
    view->display();
    ASSERT_EQ(m_renderer->displays().size(), 1u);
    EXPECT_EQ(m_renderer->displays()[0].quads, m_renderer->lastQuads().size());

    // The label writes every letter of its translated text, left to right, inside its place.
    const std::vector<Quad> title = quadsOf(*view, "title", Quad::Kind::Glyph);
    EXPECT_EQ(charactersOf(title), U"ÉtéàKraków");
    for (std::size_t i = 0; i < title.size(); ++i) {
        EXPECT_GE(title[i].area.x, 50.0f + 20.0f);
        EXPECT_LE(title[i].area.x + title[i].area.width, 50.0f + 20.0f + 760.0f);
        EXPECT_GE(title[i].area.y, 20.0f + 20.0f);
        EXPECT_LE(title[i].area.y + title[i].area.height, 20.0f + 20.0f + 80.0f);
        EXPECT_EQ(title[i].color, 0xFFF0F4F8u);
        if (i > 0) {
            EXPECT_GT(title[i].area.x, title[i - 1].area.x);
        }
    }

    // The button's rectangle, scaled and moved with the viewport, and its centred text.
    const std::vector<Quad> button = quadsOf(*view, "go", Quad::Kind::Fill);
    ASSERT_EQ(button.size(), 1u);
    EXPECT_FLOAT_EQ(button[0].area.x, 250.0f);
    EXPECT_FLOAT_EQ(button[0].area.y, 220.0f);
    EXPECT_FLOAT_EQ(button[0].area.width, 400.0f);
    EXPECT_FLOAT_EQ(button[0].area.height, 100.0f);
    EXPECT_EQ(button[0].color, 0xFF204060u);
    const std::vector<Quad> label = quadsOf(*view, "go", Quad::Kind::Glyph);
    ASSERT_EQ(charactersOf(label), U"Go");
    const float middle = (label.front().area.x + label.back().area.x + label.back().area.width) / 2.0f;
    EXPECT_NEAR(middle, 450.0f, 4.0f);

    // The bar fills its share; the field writes its variable.
    const std::vector<Quad> bar = quadsOf(*view, "power", Quad::Kind::Fill);
    ASSERT_EQ(bar.size(), 2u);
    EXPECT_FLOAT_EQ(bar[1].area.width, 200.0f);
    EXPECT_EQ(charactersOf(quadsOf(*view, "name", Quad::Kind::Glyph)), U"Zoë");

    // On the device: the background quad, then one sprite per quad, each glyph from the atlas.
    const auto& draws = m_device->draws();
    ASSERT_EQ(draws.size(), 1u + m_renderer->lastQuads().size());
    EXPECT_EQ(draws[0].kind, DrawCall::Kind::Primitive);
    EXPECT_TRUE(std::all_of(draws.begin() + 1, draws.end(), [](const DrawCall& d) { return d.kind == DrawCall::Kind::Sprite; }));
    const DrawCall& firstGlyph = draws[1 + static_cast<std::size_t>(std::find_if(m_renderer->lastQuads().begin(),
                                                                                m_renderer->lastQuads().end(),
                                                                                [](const Quad& q) { return q.kind == Quad::Kind::Glyph; }) -
                                                                   m_renderer->lastQuads().begin())];
    ASSERT_NE(firstGlyph.texture, nullptr);
    platform::gfx::SurfaceDesc atlas;
    firstGlyph.texture->getLevelDesc(0, atlas);
    EXPECT_EQ(atlas.width, static_cast<std::uint32_t>(GlyphAtlas::SIDE));
    platform::gfx::SurfaceDesc white;
    draws[1].texture->getLevelDesc(0, white);
    EXPECT_EQ(white.width, 1u);
    EXPECT_FLOAT_EQ(draws[1].transform.m[12], 50.0f);

    // A reset lets every texture go.
    m_device->clearRecords();
    m_renderer->clearRecords();
    m_renderer->resetVideoMode();
    EXPECT_EQ(m_device->liveResourceCount(platform::gfx::Pool::Managed), 0u);
}

TEST_F(MovieDrawingTest, FocusHoverAndRowsShowOnScreen)
{
    const auto view = load("var online 1\nmethod AddGame nothing\nrows AddGame games add\n"
                           "button a 0 0 100 40 send=A\n"
                           "list games 0 50 400 100 row=25 rows=256 cols=2@0 bars=3@300 send=Join argcols=0,1\n");
    ASSERT_NE(view, nullptr);
    InputEvent down;
    down.type = EventType::KeyDown;
    down.keyCode = MovieView::KEY_DOWN;
    view->handleEvent(down);
    std::optional<std::u16string> result;
    for (std::int32_t i = 0; i < 300; ++i)
        view->invoke("AddGame", "%s,%d,%ls,%d", {std::string("h"), i, std::u16string(u"Partie n°") + u"1", i % 5}, result);
    view->display();
    // Focus is a frame of four edges around the button.
    EXPECT_EQ(quadsOf(*view, "a", Quad::Kind::Fill).size(), 5u);
    // Four rows fit: each writes its name and shows four signal bars.
    const std::vector<Quad> glyphs = quadsOf(*view, "games", Quad::Kind::Glyph);
    EXPECT_EQ(charactersOf(glyphs), U"Partien°1Partien°1Partien°1Partien°1");
    const std::size_t fills = quadsOf(*view, "games", Quad::Kind::Fill).size();
    EXPECT_EQ(fills, 4u * 4u + 2u); // bars and the shade of every second row
    EXPECT_EQ(view->rows("games").size(), 256u);
}

// A list's stripes over an opaque panel are opaque, the stripe's light mixed into the panel's colour,
// so nothing behind the movie shows through them; over a translucent panel they stay a translucent
// light, as they are over nothing.
TEST_F(MovieDrawingTest, StripesOverAnOpaquePanelAreOpaque)
{
    constexpr std::uint32_t TRANSLUCENT_LIGHT = 0x18FFFFFF;
    // 0E1726 a share of 0x18 / 0xFF of the way to white.
    constexpr std::uint32_t MIXED_INTO_THE_PANEL = 0xFF252D3A;
    const struct {
        std::string panels;
        std::uint32_t stripe;
    } cases[] = {
        {"panel box 0 0 400 200 color=0E1726FF\n", MIXED_INTO_THE_PANEL},
        {"panel box 0 0 400 200 color=0E1726FF\npanel inner 0 0 400 200 parent=box color=00000000\n", MIXED_INTO_THE_PANEL},
        {"panel box 0 0 400 200 color=0E1726D0\n", TRANSLUCENT_LIGHT},
        {"panel box 0 0 400 200 color=0E1726FF\npanel inner 0 0 400 200 parent=box color=18263A80\n", TRANSLUCENT_LIGHT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.panels);
        const std::string parent = c.panels.find("inner") != std::string::npos ? "inner" : "box";
        const auto view = load("method Add nothing\nrows Add players add\n" + c.panels +
                               "list players 0 0 400 200 parent=" + parent + " row=20 rows=16 cols=0@0\n");
        ASSERT_NE(view, nullptr);
        std::optional<std::u16string> result;
        for (const std::string name : {"Cleo", "Esme", "Bram"})
            view->invoke("Add", "%s", {name}, result);
        view->display();
        const std::vector<Quad> stripes = quadsOf(*view, "players", Quad::Kind::Fill);
        ASSERT_EQ(stripes.size(), 1u); // the second row's
        EXPECT_EQ(stripes.front().color, c.stripe) << std::hex << stripes.front().color;
    }
}

// A list whose text names its rows' texts by their cells shows each row in words; a row whose text
// the movie lacks shows its first cell. A list unshaded shades no row.
TEST_F(MovieDrawingTest, RowsShowTheTextTheirCellsName)
{
    const auto view = load("method Add nothing\nrows Add combos add\n"
                           "text Kind000 Combos: {0}\ntext Kind100 Lines: {0}\ntext Kind010 Chain {0}\n"
                           "text Kind011 Blocks: {4}\n"
                           "list combos 0 0 400 200 row=20 rows=16 cols=0@0 text=Kind{2}{3}{4?} shade=0\n");
    ASSERT_NE(view, nullptr);
    std::optional<std::u16string> result;
    const struct {
        std::int32_t count, line, chain, value;
    } rows[] = {{3, 0, 0, -1}, {2, 1, 0, -1}, {4, 0, 1, -1}, {0, 0, 1, 12}, {5, 1, 1, -1}};
    for (const auto& row : rows)
        view->invoke("Add", "%d, %d, %d, %d, %d", {row.count, 0, row.line, row.chain, row.value}, result);
    view->display();
    // Words per row at their names; no text "Kind110" for the last row: its count alone.
    EXPECT_EQ(charactersOf(quadsOf(*view, "combos", Quad::Kind::Glyph)), U"Combos:3Lines:2Chain4Blocks:125");
    EXPECT_TRUE(quadsOf(*view, "combos", Quad::Kind::Fill).empty());
}

// A list of columns whose text names no cell draws that text in its first column instead of the
// cell, a row's key that means nothing to the player.
TEST_F(MovieDrawingTest, AListsPlainTextStandsInItsFirstColumn)
{
    const auto view = load("method Add nothing\nrows Add missiles add\ntext Word Missile\n"
                           "list missiles 0 0 400 200 row=20 rows=16 cols=0@0,1@200 text=Word shade=0\n");
    ASSERT_NE(view, nullptr);
    std::optional<std::u16string> result;
    for (const std::int32_t id : {8, 12})
        view->invoke("Add", "%d, %s", {id, std::string("far")}, result);
    view->display();
    EXPECT_EQ(charactersOf(quadsOf(*view, "missiles", Quad::Kind::Glyph)), U"MissilefarMissilefar");
}

TEST_F(MovieDrawingTest, AMissingFontFileIsReportedOnceAndItsTextSkipped)
{
    std::vector<std::string> errors;
    m_renderer->fonts().setErrorReporter([&errors](const std::string& error) { errors.push_back(error); });
    auto fontMap = std::make_shared<FontMap>();
    fontMap->mapFont("$Body", "Teen", 0, 1.0f);
    m_renderer->fonts().setFontMap(fontMap);
    m_renderer->fonts().setFontFile("Teen", "/nonexistent/Teen.ttf");
    const auto view = load(SCREEN);
    ASSERT_NE(view, nullptr);
    view->display();
    view->display();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("/nonexistent/Teen.ttf"), std::string::npos);
    EXPECT_TRUE(quadsOf(*view, "title", Quad::Kind::Glyph).empty());
    EXPECT_EQ(quadsOf(*view, "go", Quad::Kind::Fill).size(), 1u);
}

TEST_F(MovieDrawingTest, LongTextWrapsAndStaysInsideItsLabel)
{
    const auto view = load("text Long " + repeated<std::string>("mot ", 5000) + "\nlabel long 0 0 200 60 text=Long size=16\n");
    ASSERT_NE(view, nullptr);
    view->display();
    const std::vector<Quad> glyphs = quadsOf(*view, "long", Quad::Kind::Glyph);
    ASSERT_FALSE(glyphs.empty());
    EXPECT_LT(glyphs.size(), 400u);
    float lastY = 0.0f;
    for (const Quad& glyph : glyphs) {
        EXPECT_LE(glyph.area.x + glyph.area.width, 50.0f + 400.0f + 1.0f);
        EXPECT_LE(glyph.area.y + glyph.area.height, 20.0f + 120.0f + 1.0f);
        lastY = std::max(lastY, glyph.area.y);
    }
    EXPECT_GT(lastY, glyphs.front().area.y); // more than one line
}

namespace {

// How wide a line is drawn in the fixture's movies (twice their units) at an authored size, in units.
float unitsWide(const std::u32string& line, std::int32_t size)
{
    std::string error;
    const auto atlas = GlyphAtlas::open(FontShelf::DEFAULT_FONT_FILE, error);
    EXPECT_NE(atlas, nullptr) << error;
    return atlas ? TextFitter::lineWidth(*atlas, line, size * 2) / 2.0f : 0.0f;
}

} // namespace

// A text a little too wide for its label, button (within its margins) or list cell is drawn whole, a
// little smaller, on its one line; one far too long keeps what fits and ends in an ellipsis, so a
// player sees that some is missing. Wrapped at blanks, a label's text keeps the lines that fit, the
// last with an ellipsis.
TEST_F(MovieDrawingTest, ATextTooLongForItsElementIsDrawnSmallerOrEndsInAnEllipsis)
{
    const std::u32string name = U"Anna Bjorn";
    const float narrow = unitsWide(name, 20) * 0.9f;
    const std::string w = std::to_string(static_cast<std::int32_t>(narrow));
    const auto margin = static_cast<std::int32_t>(MoviePainter::BUTTON_MARGIN);
    const std::string buttonWidth = std::to_string(static_cast<std::int32_t>(narrow) + 2 * margin);
    const std::string sentence = repeated<std::string>("Joined the game ", 8);
    const auto view = load("var who Anna Bjorn\ntext Long " + sentence + "\nmethod Add nothing\nrows Add lines add\n" +
                           "label wide 0 0 400 26 var=who size=20\n"      // the size the name is authored at
                           "label name 0 30 " + w + " 26 var=who size=20\n" // before: "Anna" only
                           "button press 0 60 " + buttonWidth + " 26 var=who size=20 align=left send=Press\n"
                           "list lines 0 90 400 26 row=26 rows=4 cols=0@0,1@" + w + " size=20\n"
                           "label cut 0 120 200 26 text=Long size=20\n"
                           "label lines2 0 150 200 56 text=Long size=20\n");
    ASSERT_NE(view, nullptr);
    std::optional<std::u16string> result;
    ASSERT_TRUE(view->invoke("Add", "%ls, %ls", {std::u16string(u"Anna Bjorn"), std::u16string(u"hello")}, result));
    view->display();

    const float fullHeight = quadsOf(*view, "wide", Quad::Kind::Glyph).front().area.height;
    for (const std::string id : {"name", "press", "lines"}) {
        SCOPED_TRACE(id);
        const std::vector<Quad> glyphs = quadsOf(*view, id, Quad::Kind::Glyph);
        ASSERT_FALSE(glyphs.empty());
        EXPECT_EQ(charactersOf(glyphs).substr(0, 9), U"AnnaBjorn");
        EXPECT_LT(glyphs.front().area.height, fullHeight);
        EXPECT_EQ(glyphs[4].area.y, glyphs[0].area.y); // "B" on the line of "A"
        const float inset = id == "press" ? 2.0f * MoviePainter::BUTTON_MARGIN : 0.0f;
        EXPECT_GE(glyphs[0].area.x, 50.0f + inset - 1.0f);
        EXPECT_LE(glyphs[8].area.x + glyphs[8].area.width, 50.0f + inset + 2.0f * narrow + 1.0f);
    }

    const std::u32string cut = charactersOf(quadsOf(*view, "cut", Quad::Kind::Glyph));
    ASSERT_FALSE(cut.empty());
    EXPECT_EQ(cut.back(), TextFitter::ELLIPSIS);
    EXPECT_EQ(cut.substr(0, 13), U"Joinedthegame");
    for (const Quad& glyph : quadsOf(*view, "cut", Quad::Kind::Glyph))
        EXPECT_LE(glyph.area.x + glyph.area.width, 50.0f + 400.0f + 1.0f);

    const std::vector<Quad> twoLines = quadsOf(*view, "lines2", Quad::Kind::Glyph);
    ASSERT_FALSE(twoLines.empty());
    EXPECT_EQ(twoLines.back().character, TextFitter::ELLIPSIS);
    EXPECT_GT(twoLines.back().area.y, twoLines.front().area.y + fullHeight * 0.5f);
    EXPECT_LE(twoLines.back().area.y + twoLines.back().area.height, 20.0f + 2.0f * 206.0f + 1.0f);
}

namespace {

// A chat's list: three rows of "name: line" shown, the latest last.
const std::string CHAT = "text Line {0}: {1}\nmethod Add nothing\nrows Add lines add\n"
                         "list lines 0 0 320 78 row=26 rows=50 tail=1 cols=0@0 text=Line{2} size=20\n";

void addLine(MovieView& view, const std::u16string& name, const std::u16string& line)
{
    std::optional<std::u16string> result;
    ASSERT_TRUE(view.invoke("Add", "%ls, %ls", {name, line}, result));
}

} // namespace

// A text drawn frame after frame is set once: a frame that draws the same long chat lines again asks
// the font for fewer glyphs than the lines hold. A line that changes and a size that changes are set
// anew.
TEST_F(MovieDrawingTest, ALongTextIsSetOnceUntilItChanges)
{
    const auto view = load(CHAT);
    ASSERT_NE(view, nullptr);
    const std::u16string line = repeated<std::u16string>(u"all work and no play ", 24);
    for (const char16_t* name : {u"Anna", u"Bjorn", u"Chiara"})
        addLine(*view, name, line);
    const GlyphAtlas* atlas = textAtlas();
    ASSERT_NE(atlas, nullptr);
    view->display();
    const std::uint64_t requests = atlas->requests();
    view->display();
    EXPECT_LT(atlas->requests() - requests, 3 * line.size());
    const std::vector<Quad> first = quadsOf(*view, "lines", Quad::Kind::Glyph);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(charactersOf(first).substr(0, 5), U"Anna:");
    EXPECT_EQ(first.back().character, TextFitter::ELLIPSIS);

    // Each shown row now holds the line after the one it held.
    addLine(*view, u"Dora", u"hello");
    view->display();
    const std::u32string shown = charactersOf(quadsOf(*view, "lines", Quad::Kind::Glyph));
    EXPECT_EQ(shown.substr(0, 6), U"Bjorn:");
    EXPECT_EQ(shown.substr(shown.size() - 10), U"Dora:hello");

    Viewport larger;
    view->getViewport(larger);
    larger.width = larger.width * 3 / 2;
    larger.height = larger.height * 3 / 2;
    view->setViewport(larger);
    view->display();
    const std::vector<Quad> grown = quadsOf(*view, "lines", Quad::Kind::Glyph);
    ASSERT_FALSE(grown.empty());
    EXPECT_GT(grown.front().area.height, first.front().area.height);
    EXPECT_EQ(charactersOf(grown).substr(0, 6), U"Bjorn:");
}

namespace {

// A chat whose list wraps: a line said is "name: line", a player who came or went "name came" or "name
// went", each from its own method; four lines of the list show, 784 pixels wide (its 400 units drawn
// at twice their size, less its margins).
const std::string WRAPPING_CHAT = "text Line {0}: {1}\ntext Moved0 {0} came\ntext Moved1 {0} went\n"
                                  "method Say nothing\nrows Say lines add text=Line\n"
                                  "method Move nothing\nrows Move lines add text=Moved{1}\n"
                                  "list lines 0 0 400 104 row=26 rows=50 tail=1 cols=0@0 wrap=1 size=20\n";

// The letters of a text, which each draw one glyph.
std::u32string lettersOf(const std::u16string& text)
{
    std::u32string letters;
    for (const char16_t c : text)
        if (c != u' ')
            letters += static_cast<char32_t>(c);
    return letters;
}

// The oldest row a wrapping list shows, when what it drew reads as its newest rows: that row whole or its
// start ending in an ellipsis, then each row after it whole; none when it reads otherwise.
std::optional<std::size_t> oldestShownRow(const std::u32string& drawn, const std::vector<std::u32string>& rows)
{
    std::u32string newer;
    for (std::size_t row = rows.size(); row-- > 0;) {
        if (drawn == rows[row] + newer)
            return row;
        const std::u32string cutEnd = TextFitter::ELLIPSIS + newer;
        if (drawn.size() > cutEnd.size() && drawn.ends_with(cutEnd) &&
            rows[row].starts_with(drawn.substr(0, drawn.size() - cutEnd.size())))
            return row;
        newer = rows[row] + newer;
    }
    return std::nullopt;
}

// The letters of each line the glyphs stand on, top to bottom: a glyph left of the one before starts a
// line.
std::vector<std::u32string> linesOf(const std::vector<Quad>& glyphs)
{
    std::vector<std::u32string> lines;
    float lastX = 0.0f;
    for (const Quad& glyph : glyphs) {
        if (lines.empty() || glyph.area.x < lastX)
            lines.emplace_back();
        lines.back() += glyph.character;
        lastX = glyph.area.x;
    }
    return lines;
}

} // namespace

// A list that wraps shows each row on as many lines as its text takes: wrapped at blanks, and inside
// a word too long for a line. Once it is full its newest rows show whole, and the oldest row shown keeps
// its start, the name of who said it first, giving up lines at its end, which an ellipsis marks, until
// none of it fits: no line shows without its sender. A row longer than the whole list shows its start,
// ending in an ellipsis. Rows added by two methods read each as its own text, and a call naming no text
// of the movie adds no row.
TEST_F(MovieDrawingTest, AWrappingListShowsItsNewestRowsEachFromItsStart)
{
    const auto view = load(WRAPPING_CHAT);
    ASSERT_NE(view, nullptr);
    std::optional<std::u16string> result;
    std::vector<std::u32string> rows;
    const auto say = [&](const std::u16string& name, const std::u16string& line) {
        ASSERT_TRUE(view->invoke("Say", "%ls, %ls", {name, line}, result));
        rows.push_back(lettersOf(name + u": " + line));
    };
    const auto shown = [&] { return shownInTheWrappingChat(*view); };

    const std::u16string longLine = u"This is a long chat line from me, which runs on well past the edge of the field";
    say(u"Tomas Lind", longLine);
    ASSERT_TRUE(view->invoke("Move", "%ls, %d", {std::u16string(u"Kira"), 0}, result));
    ASSERT_TRUE(view->invoke("Move", "%ls, %d", {std::u16string(u"Kira"), 7}, result)); // no such text
    rows.push_back(lettersOf(u"Kira came"));
    ASSERT_EQ(view->rows("lines").size(), 2u);
    std::vector<std::u32string> lines = linesOf(shown());
    EXPECT_EQ(charactersOf(shown()), rows[0] + rows[1]);
    ASSERT_EQ(lines.size(), 4u);

    // Each line more takes a line from the end of the long row, which keeps its start, until it leaves.
    for (std::size_t kept = 2; kept > 0; --kept) {
        SCOPED_TRACE(kept);
        say(u"Bea", u"hi");
        const std::vector<Quad> glyphs = shown();
        lines = linesOf(glyphs);
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(oldestShownRow(charactersOf(glyphs), rows), 0u);
        EXPECT_TRUE(lines.front().starts_with(U"TomasLind:")) << std::string(lines.front().begin(), lines.front().end());
        EXPECT_EQ(lines[kept - 1].back(), TextFitter::ELLIPSIS);
    }
    say(u"Bea", u"hi");
    EXPECT_EQ(charactersOf(shown()), rows[1] + rows[2] + rows[3] + rows[4]);

    // A word longer than a line breaks where the line ends, every letter of it shown.
    const std::u16string word(30, u'W');
    say(u"Esme", word);
    lines = linesOf(shown());
    EXPECT_TRUE(charactersOf(shown()).ends_with(lettersOf(u"Esme: " + word)));
    EXPECT_EQ(lines.back(), std::u32string(lines.back().size(), U'W'));
    EXPECT_TRUE(oldestShownRow(charactersOf(shown()), rows).has_value());

    // Longer than the whole list: its start, the name first, and an ellipsis.
    std::u16string endless;
    for (int i = 0; i < 40; ++i)
        endless += u"and so on ";
    say(u"Bram", endless);
    const std::vector<Quad> glyphs = shown();
    EXPECT_EQ(linesOf(glyphs).size(), 4u);
    EXPECT_TRUE(charactersOf(glyphs).starts_with(U"Bram:andsoon"));
    EXPECT_EQ(glyphs.back().character, TextFitter::ELLIPSIS);
}

// The wheel turned away from the player over a wrapping list that shows its newest rows scrolls back
// through the rows before them a whole row a notch, so that a row's lines come and go together: first
// to the row they show only the start of, whole at the top, then a row further each notch, down to
// the first; turned back, forward again a row a notch until the newest rows show. While the list is
// scrolled back a bar in its margin shows where the rows shown stand, and a row that comes meanwhile
// leaves them in view; a line sent from the field brings the newest rows back. The wheel over anything
// else does nothing.
TEST_F(MovieDrawingTest, TheWheelScrollsAWrappingListBackAWholeRowANotch)
{
    const auto view = load(WRAPPING_CHAT + "var typed\nkey 13 Send\nfield entry 0 150 400 40 var=typed length=8 clear=13\n");
    ASSERT_NE(view, nullptr);
    std::optional<std::u16string> result;
    std::vector<std::u32string> rows;
    const auto say = [&](const std::u16string& name, const std::u16string& line) {
        ASSERT_TRUE(view->invoke("Say", "%ls, %ls", {name, line}, result));
        rows.push_back(lettersOf(name + u": " + line));
    };
    const auto move = [&](const std::u16string& name, std::int32_t status) {
        ASSERT_TRUE(view->invoke("Move", "%ls, %d", {name, status}, result));
        rows.push_back(lettersOf(name + (status == 0 ? u" came" : u" went")));
    };
    say(u"Ada", u"ok");
    say(u"Tomas Lind", u"This is a long chat line from me, which runs on well past the edge of the field");
    for (const char16_t* name : {u"Kira", u"Dino", u"Ola"})
        move(name, 0);
    // The list's 784 x 208 pixels are drawn 50 in and 20 down; the wheel's place is the movie's own.
    const auto wheel = [&](std::int32_t notches, std::int32_t y = 100) {
        InputEvent event;
        event.type = EventType::MouseWheel;
        event.x = 300;
        event.y = y;
        event.scrollDelta = notches;
        view->handleEvent(event);
    };
    const auto drawn = [&] { return charactersOf(shownInTheWrappingChat(*view)); };
    const auto barShows = [&] {
        const std::vector<Quad> fills = quadsOf(*view, "lines", Quad::Kind::Fill);
        return std::any_of(fills.begin(), fills.end(), [](const Quad& fill) { return fill.color == MoviePainter::FOCUS_COLOR; });
    };
    const std::u32string newest = drawn();
    EXPECT_TRUE(newest.starts_with(U"TomasLind:"));
    EXPECT_TRUE(newest.ends_with(TextFitter::ELLIPSIS + rows[2] + rows[3] + rows[4]));
    EXPECT_FALSE(barShows());

    wheel(1);
    EXPECT_EQ(drawn(), rows[1] + rows[2]);
    EXPECT_TRUE(barShows());
    wheel(1);
    EXPECT_EQ(drawn(), rows[0] + rows[1]);
    wheel(3);
    EXPECT_EQ(drawn(), rows[0] + rows[1]);
    wheel(-1);
    EXPECT_EQ(drawn(), rows[1] + rows[2]);
    wheel(-1);
    EXPECT_EQ(drawn(), newest);
    EXPECT_FALSE(barShows());
    wheel(-1);
    EXPECT_EQ(drawn(), newest);

    wheel(1);
    move(u"Ulf", 1);
    EXPECT_EQ(drawn(), rows[1] + rows[2]);
    EXPECT_TRUE(barShows());
    wheel(1, 340); // over the field
    EXPECT_EQ(drawn(), rows[1] + rows[2]);

    InputEvent typed;
    typed.type = EventType::Char;
    typed.wideCharacter = 'k';
    view->handleEvent(typed);
    InputEvent enter;
    enter.type = EventType::KeyDown;
    enter.keyCode = MovieView::KEY_ENTER;
    view->handleEvent(enter);
    EXPECT_EQ(drawn(), rows[2] + rows[3] + rows[4] + rows[5]);
    EXPECT_FALSE(barShows());
}

// A field that holds as many characters as it takes is framed in red, so that a key that adds nothing
// is seen to be refused; a character less, and it is framed as before.
TEST_F(MovieDrawingTest, AFieldThatTakesNoMoreCharactersIsFramedInRed)
{
    const auto view = load("var typed\nfield entry 0 0 400 40 var=typed length=5\n");
    ASSERT_NE(view, nullptr);
    const auto type = [&](std::int32_t key, char32_t character) {
        InputEvent event;
        event.type = key != 0 ? EventType::KeyDown : EventType::Char;
        event.keyCode = key;
        event.wideCharacter = character;
        view->handleEvent(event);
    };
    const auto framedFull = [&] {
        view->display();
        const std::vector<Quad> fills = quadsOf(*view, "entry", Quad::Kind::Fill);
        return std::any_of(fills.begin(), fills.end(), [](const Quad& fill) { return fill.color == MoviePainter::FULL_COLOR; });
    };
    for (const char32_t c : U"abcd")
        if (c != 0)
            type(0, c);
    EXPECT_FALSE(framedFull());
    type(0, U'e');
    EXPECT_TRUE(framedFull());
    type(0, U'f');
    EXPECT_EQ(view->getVariable("typed"), u"abcde");
    EXPECT_TRUE(framedFull());
    type(MovieView::KEY_BACKSPACE, 0);
    EXPECT_FALSE(framedFull());
}

// Glyphs that found no room in a full atlas measure as nothing, so a text set then is set again once
// the renderer has cleared the atlas: a text too long for its label still ends in its ellipsis.
TEST_F(MovieDrawingTest, ATextSetWhileTheAtlasWasFullIsSetAgain)
{
    const auto view = load("text Long " + repeated<std::string>("Joined the game ", 8) +
                           "\nlabel cut 0 0 200 26 text=Long size=20\n");
    ASSERT_NE(view, nullptr);
    GlyphAtlas* atlas = textAtlas();
    ASSERT_NE(atlas, nullptr);
    // Filled with other letters, each size half the last, until no letter of the label's finds room.
    char32_t filler = U'\u0100';
    for (std::int32_t size = GlyphAtlas::MAX_PIXEL_SIZE; size >= GlyphAtlas::MIN_PIXEL_SIZE; size /= 2) {
        while (filler < U'\u3000' && atlas->glyph(filler, size) != nullptr)
            ++filler;
    }
    ASSERT_TRUE(atlas->overflowed());
    ASSERT_EQ(atlas->glyph(U'e', 30), nullptr);
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        view->display();
        const std::u32string cut = charactersOf(quadsOf(*view, "cut", Quad::Kind::Glyph));
        ASSERT_FALSE(cut.empty());
        EXPECT_EQ(cut.back(), TextFitter::ELLIPSIS);
    }
}
