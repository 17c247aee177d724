#include "platform/gui/CommandHandler.h"
#include "platform/gui/ElementReader.h"
#include "platform/gui/MovieDef.h"
#include "platform/gui/MovieParser.h"
#include "platform/gui/MovieView.h"
#include "platform/gui/Utf.h"
#include "platform/gui/Value.h"
#include "support/MovieFiles.h"
#include "support/StandingButtons.h"

#include <gtest/gtest.h>

#include <functional>

using namespace platform::gui;
using testsupport::MovieSource;

namespace {

using Sent = std::vector<std::pair<std::string, std::string>>;

class Recorder : public CommandHandler {
public:
    void callback(MovieView&, const std::string& command, const std::string& argument) override
    {
        received.emplace_back(command, argument);
    }
    Sent received;
};

// A menu of two buttons side by side and one below, a name field, a list of games and a bar.
const std::string MENU = "var name Player\n"
                         "var power 5\n"
                         "var screen 1\n"
                         "text Play $Play\n"
                         "text Quit $Quit\n"
                         "text Title1 First\n"
                         "text Title2 Second\n"
                         "method AddGame nothing\n"
                         "method UpdateGame nothing\n"
                         "method ClearGames nothing\n"
                         "method RemoveGame nothing\n"
                         "method UpdateGameAt nothing\n"
                         "rows AddGame games add\n"
                         "rows UpdateGame games change\n"
                         "rows ClearGames games clear\n"
                         "rows RemoveGame games remove\n"
                         "rows UpdateGameAt games change key=2\n"
                         "panel back 0 0 400 300 color=102030CC\n"
                         "label title 10 10 380 30 parent=back text=Title{screen} size=24 align=center\n"
                         "button play 20 50 100 40 parent=back text=Play send=Start arg=now\n"
                         "button quit 200 50 100 40 parent=back text=Quit send=Quit\n"
                         "field name 20 110 200 30 parent=back var=name length=8\n"
                         "list games 20 150 300 100 parent=back row=25 rows=5 cols=0@0,2@150 bars=3@250 "
                         "send=JoinGame argcols=0,1\n"
                         "bar power 20 260 300 20 parent=back var=power max=10 color=40C040\n";

class MovieElementsTest : public ::testing::Test {
protected:
    std::shared_ptr<MovieView> load(const std::string& body, std::int32_t width = 400, std::int32_t height = 300)
    {
        MovieSource source;
        source.version = 2;
        source.width = width;
        source.height = height;
        source.body = body;
        MovieData data;
        std::string error;
        const std::vector<std::uint8_t> bytes = testsupport::movieBytes(source);
        if (!MovieParser::parse(bytes, data, error)) {
            ADD_FAILURE() << error;
            return nullptr;
        }
        auto movie = std::make_shared<MovieDef>("Test.gfx", std::move(data), m_recorder, RenderConfig());
        auto view = movie->createInstance(MovieDef::FirstFrame::RunNow);
        Viewport viewport;
        viewport.width = width;
        viewport.height = height;
        view->setViewport(viewport);
        return view;
    }

    static void mouse(MovieView& view, EventType type, std::int32_t x, std::int32_t y, std::int32_t button = 0)
    {
        InputEvent event;
        event.type = type;
        event.x = x;
        event.y = y;
        event.button = button;
        view.handleEvent(event);
    }

    // A press and a release of the left button at once.
    static void tap(MovieView& view, std::int32_t x, std::int32_t y)
    {
        mouse(view, EventType::MouseDown, x, y);
        mouse(view, EventType::MouseUp, x, y);
    }

    // A player's click: on what has stood on the screen a moment.
    static void click(MovieView& view, std::int32_t x, std::int32_t y)
    {
        testsupport::letButtonsStand(view);
        tap(view, x, y);
    }

    static void key(MovieView& view, std::int32_t code)
    {
        InputEvent event;
        event.type = EventType::KeyDown;
        event.keyCode = code;
        view.handleEvent(event);
    }

    static void character(MovieView& view, std::uint32_t code)
    {
        InputEvent event;
        event.type = EventType::Char;
        event.wideCharacter = code;
        view.handleEvent(event);
    }

    std::shared_ptr<Recorder> m_recorder = std::make_shared<Recorder>();
};

std::size_t indexOf(const MovieView& view, const std::string& id)
{
    const auto& elements = view.definition().data().elements;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (elements[i].id == id)
            return i;
    }
    throw std::out_of_range(id);
}

std::string nested(std::size_t depth)
{
    std::string lines = "panel p0 0 0 100 100\n";
    for (std::size_t i = 1; i <= depth; ++i)
        lines += "panel p" + std::to_string(i) + " 1 1 50 50 parent=p" + std::to_string(i - 1) + "\n";
    return lines;
}

// Body lines after the four declarations of the test below, each read or refused on its own.
struct ElementLineCase {
    const char* line;
    bool good;
};
const ElementLineCase ELEMENT_LINE_CASES[] = {
    {"panel p 0 0 10 10", true},
    {"panel p -5 -5 10 10 color=FF000080 anchor=rb", true},
    {"label l 0 0 100 20 text=t var=v font=$Body_1 size=32 align=right ink=FFFFFF", true},
    {"label l 0 0 100 20 text=x{v}", true},
    {"button b 0 0 100 20 text=t send=Go arg=1,2", true},
    {"button b 0 0 100 20 sets=v=2 send=Go argvar=v", true},
    {"button b 0 0 100 20 sets=missing", false},
    {"button b 0 0 100 20 send=Go argvar=missing", false},
    {"bar b 0 0 100 20 var=v max=12.5", true},
    {"bar b 0 0 100 20 var=v max=$v", true},
    {"bar b 0 0 100 20 var=v max=$missing", false},
    {"bar b 0 0 100 20 var=v max=$", false},
    {"list l 0 0 100 100 row=20 rows=256 tail=1 cols=0@0,1@40 bars=2@80 send=Join argcols=#,0,1+1", true},
    {"list l 0 0 100 100 cols=0@0 send=Join argcols=0+x", false},
    {"list l 0 0 100 100 cols=0@0 text=Kind{2}{3?} shade=0", true},
    {"list l 0 0 100 100 text=Kind{12}", true},
    {"list l 0 0 100 100 text=Kind{x}", false},
    {"list l 0 0 100 100 text=Kind{2", false},
    {"list l 0 0 100 100 text=Kind{?}", false},
    {"list l 0 0 100 100 shade=2", false},
    {"list l 0 0 100 100 row=20 tail=1 cols=0@0 wrap=1", true},
    {"list l 0 0 100 100 text=t wrap=1", true},
    {"list l 0 0 100 100 cols=0@0,1@40 wrap=1", false},
    {"list l 0 0 100 100 bars=0@0 wrap=1", false},
    {"list l 0 0 100 100 cols=0@0 send=Join wrap=1", false},
    {"list l 0 0 100 100 cols=0@0 marked=v wrap=1", false},
    {"label l 0 0 10 10 text=t wrap=1", false},
    {"label l 0 0 10 10 text=Kind{2}", false},
    {"field f 0 0 100 20 var=v length=256 show=v=1", true},
    {"panel p 0 0 10 10 show=v", true},
    {"panel p 0 0 10", false},
    {"panel 0 0 10 10", false},
    {"panel p 0 0 -10 10", false},
    {"panel p 0 0 99999 10", false},
    {"panel p 0 0 10 10 color=red", false},
    {"panel p 0 0 10 10 color=12345", false},
    {"panel p 0 0 10 10 wobble=1", false},
    {"panel p 0 0 10 10 anchor=xx", false},
    {"panel p 0 0 10 10 parent=nothing", false},
    {"panel p 0 0 10 10 oops", false},
    {"panel p 5000 10 10 10", false},
    {"panel p -50 0 10 10", false},
    {"label l 0 0 10 10 text=missing", false},
    {"label l 0 0 10 10 text=a{missing}", false},
    {"label l 0 0 10 10 var=missing", false},
    {"label l 0 0 10 10 size=1000", false},
    {"label l 0 0 10 10 size=256", true},
    {"label l 0 0 10 10 var=v format=clock", true},
    {"label l 0 0 10 10 var=v format=0", true},
    {"label l 0 0 10 10 var=v format=6", true},
    {"label l 0 0 10 10 var=v format=auto", true},
    {"label l 0 0 10 10 var=v format=7", false},
    {"label l 0 0 10 10 var=v format=-1", false},
    {"label l 0 0 10 10 var=v format=%d", false},
    {"label l 0 0 10 10 text=t show=v=0 hold=45", true},
    {"label l 0 0 10 10 text=t hold=45", false},
    {"label l 0 0 10 10 text=t show=#l hold=45", false},
    {"label l 0 0 10 10 text=t show=v hold=0", false},
    {"label l 0 0 10 10 text=t show=v hold=3601", false},
    {"panel p 0 0 10 10 show=missing", false},
    {"bar b 0 0 10 10 var=v max=0", false},
    {"bar b 0 0 10 10 var=v max=nan", false},
    {"bar b 0 0 10 10", false},
    {"button b 0 0 10 10 text=t", false},
    {"field f 0 0 10 10", false},
    {"field f 0 0 10 10 var=v length=100000", false},
    {"list l 0 0 10 10 rows=100000", false},
    {"list l 0 0 10 10 cols=0", false},
    {"list l 0 0 10 10 cols=0@0,1@1,2@2,3@3,4@4,5@5,6@6,7@7,8@8,9@9,10@10,11@11,12@12,13@13,14@14,15@15,16@16",
     false},
    {"rows M nolist add", false},
    {"rows Missing l add", false},
    {"rows M games change key=2", true},
    {"rows M games remove key=0", false},
    {"rows M games change key=x", false},
    {"rows M games add at-once", false},
    {"rows M games add text=t", true},
    {"rows M games add text=Kind{1}", true},
    {"rows M games add text=missing", false},
    {"rows M games add text=", false},
    {"rows M games change text=t", false},
    {"args M v - v", true},
    {"args M v missing", false},
    {"args Missing v", false},
    {"keyed M v", true},
    {"keyed Missing v", false},
    {"assign M v 2", true},
    {"assign M v $v", true},
    {"assign M v", true},
    {"assign M missing 2", false},
    {"assign M v $missing", false},
    {"assign Missing v 2", false},
    {"settle 0.5", true},
    {"settle 10", true},
    {"settle 0", false},
    {"settle 10.5", false},
    {"settle nan", false},
    {"settle", false},
    {"button b 0 0 10 10 send=Go keys=13,118", true},
    {"button b 0 0 10 10 send=Go keys=256", false},
    {"button b 0 0 10 10 send=Go keys=", false},
    {"panel p 0 0 10 10 keys=13", false},
};

} // namespace

TEST_F(MovieElementsTest, ElementLinesAreReadOrRefusedWithTheirLineNumber)
{
    const std::string declarations = "var v 0\ntext t $T\nmethod M nothing\nlist games 0 0 10 10\n"; // lines 1-4
    for (const ElementLineCase& test : ELEMENT_LINE_CASES) {
        SCOPED_TRACE(test.line);
        MovieSource source;
        source.version = 2;
        source.width = 200;
        source.height = 100;
        source.body = declarations + test.line + "\n";
        MovieData data;
        std::string error;
        EXPECT_EQ(MovieParser::parse(testsupport::movieBytes(source), data, error), test.good) << error;
        if (test.good)
            continue;
        if (error.starts_with("bad body line")) {
            EXPECT_TRUE(error.starts_with("bad body line 5")) << error;
        } else {
            EXPECT_NE(error.find(" M"), std::string::npos) << error; // a call line names its method
        }
    }
}

// A refused settle line names its value, and a movie settles by one line only: a second is refused.
TEST_F(MovieElementsTest, ARefusedSettleLineSaysWhyAndASecondOneIsRefused)
{
    const struct {
        const char* body;
        const char* error;
    } cases[] = {
        {"var v 0\nsettle 0\n", "bad body line 2: settle \"0\" is no time above 0 and at most 10 seconds"},
        {"settle nan\n", "bad body line 1: settle \"nan\" is no time above 0 and at most 10 seconds"},
        {"settle 1e9\n", "bad body line 1: settle \"1e9\" is no time above 0 and at most 10 seconds"},
        {"settle 0.5\nvar v 0\nsettle 0.5\n", "bad body line 3: a second settle line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        MovieSource source;
        source.version = 2;
        source.body = c.body;
        MovieData data;
        std::string error;
        EXPECT_FALSE(MovieParser::parse(testsupport::movieBytes(source), data, error));
        EXPECT_EQ(error, c.error);
    }
}

// Each key lands in its own part of the element: a key read into another key's place, or not read at
// all, would still let most movies load.
TEST_F(MovieElementsTest, EachElementKeyIsReadIntoItsOwnPart)
{
    struct Case {
        const char* options;
        std::function<bool(const ElementDefinition&)> holds;
    };
    using E = const ElementDefinition&;
    const Case cases[] = {
        {"anchor=cb", [](E e) { return e.anchorX == Edge::Centre && e.anchorY == Edge::End; }},
        {"color=102030", [](E e) { return e.color == 0xFF102030u; }},
        {"ink=10203040", [](E e) { return e.ink == 0x40102030u; }},
        {"text=t", [](E e) { return e.text == "t"; }},
        {"var=v", [](E e) { return e.variable == "v"; }},
        {"font=$Title", [](E e) { return e.font == "$Title"; }},
        {"size=31", [](E e) { return e.fontSize == 31; }},
        {"align=right", [](E e) { return e.align == Edge::End; }},
        {"format=3", [](E e) { return e.format == NumberFormat{NumberFormat::Style::Fixed, 3}; }},
        {"show=v!=1|2", [](E e) { return e.showVariable == "v" && e.showNegated && e.showValues.size() == 2; }},
        {"show=v hold=7", [](E e) { return e.holdFrames == 7u; }},
        {"hover=In", [](E e) { return e.hoverCommand.command == "In"; }},
        {"hoverarg=a", [](E e) { return e.hoverCommand.argument == "a"; }},
        {"leave=Out", [](E e) { return e.leaveCommand.command == "Out"; }},
        {"send=Go", [](E e) { return e.command.command == "Go"; }},
        {"arg=a", [](E e) { return e.command.argument == "a"; }},
        {"argvar=v", [](E e) { return e.argumentVariable == "v"; }},
        {"sets=v", [](E e) { return e.setsVariable == "v" && e.setsValue == u"1"; }},
        {"resets=f", [](E e) { return e.resetsField == "f"; }},
        {"keys=13,27", [](E e) { return e.pressKeys == std::vector<std::int32_t>{13, 27}; }},
        {"max=2.5", [](E e) { return e.maximum == 2.5; }},
        {"max=$v", [](E e) { return e.maximumVariable == "v"; }},
        {"row=30", [](E e) { return e.rowHeight == 30; }},
        {"rows=9", [](E e) { return e.maxRows == 9u; }},
        {"tail=1", [](E e) { return e.tail; }},
        {"shade=0", [](E e) { return !e.shaded; }},
        {"cols=1@2", [](E e) { return e.columns == std::vector<ListColumn>{{1, 2, ListColumn::Look::Text}}; }},
        {"bars=1@2", [](E e) { return e.columns == std::vector<ListColumn>{{1, 2, ListColumn::Look::SignalBars}}; }},
        {"meters=1@2", [](E e) { return e.columns == std::vector<ListColumn>{{1, 2, ListColumn::Look::Meter}}; }},
        {"marks=1@2", [](E e) { return e.columns == std::vector<ListColumn>{{1, 2, ListColumn::Look::Mark}}; }},
        {"argcols=#,2+1",
         [](E e) {
             return e.commandColumns == std::vector<std::uint32_t>{ROW_NUMBER_COLUMN, 2} &&
                    e.commandAdds == std::vector<std::int32_t>{0, 1};
         }},
        {"mark=t", [](E e) { return e.markText == "t"; }},
        {"marked=v", [](E e) { return e.markedVariable == "v"; }},
        {"closeup=1", [](E e) { return e.closesUp; }},
        {"count=l", [](E e) { return e.countList == "l"; }},
        {"length=12", [](E e) { return e.maxLength == 12u; }},
        {"clear=8", [](E e) { return e.clearKey == 8; }},
        {"default=t", [](E e) { return e.defaultText == "t"; }},
        {"submit=b", [](E e) { return e.submitButton == "b"; }},
        {"parent=back", [](E e) { return e.parent == 0; }},
    };
    ElementDefinition back;
    back.id = "back";
    back.width = 100;
    back.height = 100;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.options);
        ElementDefinition element;
        std::string reason;
        ASSERT_TRUE(ElementReader::read(ElementKind::Panel, "p 0 0 10 10 " + std::string(test.options), {back}, 100, 100,
                                        element, reason))
            << reason;
        EXPECT_TRUE(test.holds(element));
    }
}

// What a refused line is told, as the game's log line gives it.
TEST_F(MovieElementsTest, ARefusedLineSaysWhy)
{
    struct Case {
        std::int32_t version;
        const char* line;
        const char* error;
    };
    const Case cases[] = {
        {2, "panel p 0 0 10 10 wobble=1", "bad body line 2: unknown key wobble"},
        {2, "panel p 0 0 10 10 oops", "bad body line 2: option oops is not <key>=<value>"},
        {2, "panel p 0 0 10 10 size=1000", "bad body line 2: bad value in size=1000"},
        {2, "panel p 0 0 10 10 parent=nothing", "bad body line 2: parent nothing is not declared before"},
        {2, "panel p 0 0 10", "bad body line 2: an element needs x, y, width and height within -8192..8192"},
        {2, "panel v 0 0 10 10\npanel v 0 0 10 10", "bad body line 3: element v is declared twice"},
        {2, "wobble p 0 0 10 10", "bad body line 2"},
        {2, "var", "bad body line 2"},
        {1, "panel p 0 0 10 10", "bad body line 2"},
        {1, "clicksound ui/click", "bad body line 2"},
        {2, "set Missing v", "set names an undeclared method or variable"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.line);
        MovieSource source;
        source.version = test.version;
        source.width = 200;
        source.height = 100;
        source.body = "var v 0\n" + std::string(test.line) + "\n";
        MovieData data;
        std::string error;
        EXPECT_FALSE(MovieParser::parse(testsupport::movieBytes(source), data, error));
        EXPECT_EQ(error, test.error);
    }
}

TEST_F(MovieElementsTest, HostileLayoutsAreRefusedAndVersionOneKeepsItsLines)
{
    std::string many;
    for (std::size_t i = 0; i <= ElementReader::MAX_ELEMENTS; ++i)
        many += "panel p" + std::to_string(i) + " 0 0 5 5\n";
    struct Case {
        const char* what;
        std::int32_t version;
        std::string body;
        bool good;
    };
    const Case cases[] = {
        {"nesting at the bound", 2, nested(ElementReader::MAX_DEPTH - 1), true},
        {"nesting past the bound", 2, nested(ElementReader::MAX_DEPTH), false},
        {"too many elements", 2, many, false},
        {"a child pushed outside by its parents", 2, nested(3) + "panel far 300 0 5 5 parent=p3\n", false},
        {"elements in a version-1 movie", 1, "panel p 0 0 10 10\n", false},
        {"row actions in a version-1 movie", 1, "method M nothing\nargs M -\n", false},
        {"an unknown version", 3, "", false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        MovieSource source;
        source.version = test.version;
        source.width = 200;
        source.height = 100;
        source.body = test.body;
        MovieData data;
        std::string error;
        EXPECT_EQ(MovieParser::parse(testsupport::movieBytes(source), data, error), test.good) << error;
        EXPECT_EQ(error.empty(), test.good);
    }
}

TEST_F(MovieElementsTest, ListsKeepEveryRowUpToTheirBound)
{
    const auto view = load(MENU);
    ASSERT_NE(view, nullptr);
    std::optional<std::u16string> result;
    for (const char* host : {"10.0.0.1", "10.0.0.2", "10.0.0.3"})
        ASSERT_TRUE(view->invoke("AddGame", "%s,%d,%ls,%d", {std::string(host), 29992, std::u16string(u"Spiel é"), 3},
                                 result));
    EXPECT_TRUE(view->invoke("UpdateGame", "%s,%d,%ls,%d", {std::string("10.0.0.2"), 29992, std::u16string(u"Renamed"), 1},
                             result));
    EXPECT_TRUE(view->invoke("UpdateGame", "%s,%d,%ls,%d", {std::string("10.0.0.9"), 1, std::u16string(u"New"), 4}, result));
    const auto& rows = view->rows("games");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (MovieView::Row{u"10.0.0.1", u"29992", u"Spiel é", u"3"}));
    EXPECT_EQ(rows[1][2], u"Renamed");
    EXPECT_EQ(rows[3][0], u"10.0.0.9");
    EXPECT_TRUE(view->invoke("RemoveGame", "%s", {std::string("10.0.0.1")}, result));
    EXPECT_EQ(rows.size(), 3u);

    // Keyed by host and port, a second game of one host gets a row of its own and each changes its own.
    for (const std::int32_t port : {29992, 29993, 29993})
        view->invoke("UpdateGameAt", "%s,%d,%ls,%d", {std::string("10.0.0.2"), port, std::u16string(u"Port"), port}, result);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (MovieView::Row{u"10.0.0.2", u"29992", u"Port", u"29992"}));
    EXPECT_EQ(rows[3], (MovieView::Row{u"10.0.0.2", u"29993", u"Port", u"29993"}));

    // A list that keeps growing keeps its newest rows; clearing empties it; a restart forgets them.
    for (std::int32_t i = 0; i < 1000; ++i)
        view->invoke("AddGame", "%d", {i}, result);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows.back()[0], u"999");
    EXPECT_EQ(rows.front()[0], u"995");
    const std::string huge(100000, 'x');
    view->invoke("AddGame", "%s", {huge}, result);
    EXPECT_EQ(rows.back()[0].size(), MovieView::MAX_CELL_LENGTH);
    view->invoke("ClearGames", "", {}, result);
    EXPECT_TRUE(view->rows("games").empty());
    view->invoke("AddGame", "%d", {1}, result);
    view->restart();
    EXPECT_TRUE(view->rows("games").empty());
    EXPECT_TRUE(view->rows("no such list").empty());
}

TEST_F(MovieElementsTest, CallsFillVariablesByArgumentAndByKey)
{
    const auto view = load("var attack 0\nvar boost 0\nvar res.attack 0\nvar res.defense 0\n"
                           "method SetValues nothing\nargs SetValues attack - boost\n"
                           "method ResourceUpdate nothing\nkeyed ResourceUpdate res.\n");
    ASSERT_NE(view, nullptr);
    std::optional<std::u16string> result;
    ASSERT_TRUE(view->invoke("SetValues", "%d, %d, %f", {3, 4, 2.5}, result));
    EXPECT_EQ(view->getVariable("attack"), u"3");
    EXPECT_EQ(view->getVariable("boost"), u"2.5");
    ASSERT_TRUE(view->invoke("ResourceUpdate", "%s, %d", {std::string("attack"), 7}, result));
    ASSERT_TRUE(view->invoke("ResourceUpdate", "%s, %d", {std::string("unknown"), 9}, result));
    EXPECT_EQ(view->getVariable("res.attack"), u"7");
    EXPECT_EQ(view->getVariable("res.unknown"), std::nullopt);
    EXPECT_EQ(view->methodCalls().size(), 3u);

    // Fixed values and copies, set once the call's arguments are in.
    const auto assigning = load("var step 0\nvar done 0\nvar attack 0\nmethod Start nothing\nmethod Done nothing\n"
                                "assign Start step 1\nassign Start done\nset Done attack\nassign Done done $step\n");
    ASSERT_NE(assigning, nullptr);
    ASSERT_TRUE(assigning->invoke("Start", "", {}, result));
    EXPECT_EQ(assigning->getVariable("step"), u"1");
    EXPECT_EQ(assigning->getVariable("done"), u"");
    ASSERT_TRUE(assigning->invoke("Done", "%d", {2000}, result));
    EXPECT_EQ(assigning->getVariable("attack"), u"2000");
    EXPECT_EQ(assigning->getVariable("done"), u"1");
}

// A counter adds what each call brings and, counting down, stops at 0; a change "at" a cell fills
// the row's cells from there and keeps the others, so several calls build one row.
TEST_F(MovieElementsTest, CountersAddUpAndRowsFillCellByCell)
{
    const auto view = load("var score 0\nvar left\nmethod Add nothing\nmethod Run nothing\nmethod Reset nothing\n"
                           "method Set nothing\nmethod Progress nothing\nmethod Flag nothing\nmethod Drop nothing\n"
                           "count Add score up\nset Set left\ncount Run left down\nassign Reset score 0\n"
                           "rows Progress missiles change at=1\nrows Flag missiles change at=2\nrows Drop missiles remove\n"
                           "list missiles 0 0 200 100 row=20 cols=0@0 meters=1@50 marks=2@120 mark=Reflect\n"
                           "text Reflect Reflect!\n"
                           "label score 0 120 100 20 var=score\n");
    ASSERT_NE(view, nullptr);
    std::optional<std::u16string> result;
    ASSERT_TRUE(view->invoke("Add", "%d", {120}, result));
    ASSERT_TRUE(view->invoke("Add", "%d", {35}, result));
    EXPECT_EQ(view->getVariable("score"), u"155");
    EXPECT_EQ(utf16ToUtf8(view->elementText(indexOf(*view, "score"))), "155");
    EXPECT_TRUE(view->invoke("Add", "%s", {std::string("lots")}, result)); // not a number: counts nothing
    EXPECT_EQ(view->getVariable("score"), u"155");
    view->invoke("Reset", "", {}, result);
    view->invoke("Add", "%d", {5}, result);
    EXPECT_EQ(view->getVariable("score"), u"5");

    // Counting down from a value set by another call, never below 0; from text, from 0.
    view->invoke("Set", "%f", {0.5}, result);
    view->invoke("Run", "%f", {0.25}, result);
    EXPECT_EQ(view->getVariable("left"), u"0.25");
    view->invoke("Run", "%f", {0.4}, result);
    EXPECT_EQ(view->getVariable("left"), u"0");
    view->invoke("Set", "%s", {std::string("none")}, result);
    view->invoke("Run", "%f", {1.0}, result);
    EXPECT_EQ(view->getVariable("left"), u"0");

    // The progress and the flag of two missiles, in whichever order they come.
    view->invoke("Flag", "%d, %d, %d", {7, 1, 2000}, result);
    view->invoke("Progress", "%d, %f", {7, 0.5}, result);
    view->invoke("Progress", "%d, %f", {9, 0.25}, result);
    view->invoke("Progress", "%d, %f", {7, 0.75}, result);
    const auto& rows = view->rows("missiles");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (MovieView::Row{u"7", u"0.75", u"1", u"2000"}));
    EXPECT_EQ(rows[1], (MovieView::Row{u"9", u"0.25"}));
    view->invoke("Flag", "%d, %d, %d", {9, 0, 0}, result);
    EXPECT_EQ(rows[1], (MovieView::Row{u"9", u"0.25", u"0", u"0"}));
    view->invoke("Drop", "%d", {7}, result);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], u"9");

    for (const char* refused : {"var a 0\nmethod M nothing\ncount M a sideways\n", "method M nothing\ncount M a up\n",
                                "var a 0\ncount M a up\n", "method M nothing\nrows M l add at=1\nlist l 0 0 9 9\n",
                                "method M nothing\nrows M l change at=0\nlist l 0 0 9 9\n",
                                "list l 0 0 9 9 marks=0@0\n", "var i\nbutton b 0 0 9 9 sets=i=#\n",
                                "list l 0 0 9 9 marked=nothing\n", "clicksound\n"}) {
        MovieSource source;
        source.version = 2;
        source.body = refused;
        MovieData data;
        std::string error;
        EXPECT_FALSE(MovieParser::parse(testsupport::movieBytes(source), data, error)) << refused;
    }
}

// What the pointer or the focus comes onto hears of it and of its leaving; a pressed button or a
// chosen row first sends the movie's click sound; a list may mark the row last chosen.
TEST_F(MovieElementsTest, HoverLeaveAndClickSoundsAndAMarkedRow)
{
    const auto view = load("var current -1\nmethod AddMode nothing\nrows AddMode modes add\nclicksound ui/Click\n"
                           "button solo 0 0 100 50 sets=current=0 hover=StartHover hoverarg=0 leave=StopHover\n"
                           "button peril 0 60 100 50 send=Play hover=StartHover hoverarg=1 leave=StopHover\n"
                           "list modes 200 0 200 100 row=50 cols=0@0 send=Pick argcols=# sets=current=# marked=current\n");
    ASSERT_NE(view, nullptr);
    mouse(*view, EventType::MouseMove, 10, 10);
    mouse(*view, EventType::MouseMove, 20, 20); // still on it: nothing new
    mouse(*view, EventType::MouseMove, 10, 70);
    mouse(*view, EventType::MouseMove, 150, 150);
    EXPECT_EQ(m_recorder->received,
              (Sent{{"StartHover", "0"}, {"StopHover", ""}, {"StartHover", "1"}, {"StopHover", ""}}));

    // The focus moved by keys counts as pointing too.
    m_recorder->received.clear();
    key(*view, MovieView::KEY_DOWN);
    key(*view, MovieView::KEY_DOWN);
    EXPECT_EQ(m_recorder->received, (Sent{{"StartHover", "0"}, {"StopHover", ""}, {"StartHover", "1"}}));

    m_recorder->received.clear();
    click(*view, 10, 70);
    std::optional<std::u16string> result;
    view->invoke("AddMode", "%s", {std::string("a")}, result);
    view->invoke("AddMode", "%s", {std::string("b")}, result);
    click(*view, 250, 60);
    click(*view, 250, 99 + 50); // below the rows: no row, no sound
    EXPECT_EQ(m_recorder->received, (Sent{{"PlaySound", "ui/Click"},
                                          {"Play", ""},
                                          {"StopHover", ""},
                                          {"PlaySound", "ui/Click"},
                                          {"Pick", "1"}}));
    EXPECT_EQ(view->getVariable("current"), u"1");
    click(*view, 10, 10);
    EXPECT_EQ(view->getVariable("current"), u"0");

    // A marked row below what a list shows is scrolled up to its last place.
    const auto longList = load("var current 4\nmethod Add nothing\nrows Add items add\n"
                               "list items 0 0 100 50 row=25 cols=0@0 marked=current\n");
    for (std::int32_t i = 0; i < 6; ++i)
        longList->invoke("Add", "%d", {i}, result);
    EXPECT_EQ(longList->markedRow(0), 4u);
    EXPECT_EQ(longList->firstShownRow(0, longList->layout()[0]), 3u);
}

// A button that names keys is pressed by them only while it is shown, after the movie's own
// commands for the key; of two shown, the first declared.
TEST_F(MovieElementsTest, AButtonTakesItsKeysWhileShown)
{
    const auto view = load("var step 1\n"
                           "key 13 Heard\n"
                           "button one 0 0 100 50 sets=step=2 send=Next keys=13,118 show=step=1\n"
                           "button two 0 0 100 50 send=Last keys=13 show=step=2\n"
                           "button also 0 60 100 50 send=Also keys=13 show=step=2\n");
    ASSERT_NE(view, nullptr);
    key(*view, MovieView::KEY_ENTER);
    EXPECT_EQ(view->getVariable("step"), u"2");
    key(*view, 118); // shown no more
    key(*view, MovieView::KEY_ENTER);
    EXPECT_EQ(m_recorder->received, (Sent{{"Heard", ""}, {"Next", ""}, {"Heard", ""}, {"Last", ""}}));
}

// A movie that settles takes no answer (a button by click or key, a key or click command) until it has
// shown, and what it shows has stood, for its settle time, counted while it is paused too: a press
// then is dropped, not kept for later. What it shows is chosen by its show= variables and the
// variables a text name is made of; a new value of one of them, a restart, or being shown again holds
// the answers anew, while other variables or a value set again do not.
TEST_F(MovieElementsTest, ASettlingMovieTakesAnAnswerOnlyOnceWhatItShowsHasStood)
{
    const auto view = load("settle 0.5\nvar step 1\nvar page 1\nvar note 0\ntext Title1 First\ntext Title2 Second\n"
                           "method Step nothing\nset Step step\nmethod Page nothing\nset Page page\n"
                           "method Note nothing\nset Note note\nkey 27 Back\nclick Anywhere\n"
                           "label title 0 0 100 20 text=Title{page}\n"
                           "button go 0 50 100 50 send=Go keys=13 show=step=1|2\n"
                           "button next 0 0 100 20 sets=step=2 send=Next keys=78\n");
    ASSERT_NE(view, nullptr);
    view->setPause(true);
    std::optional<std::u16string> result;
    // Every way of answering, and what came of it. The program answers a click on the button with a
    // note, so that the button takes a click again once the note has stood.
    std::int32_t notes = 0;
    const auto answers = [&] {
        m_recorder->received.clear();
        key(*view, MovieView::KEY_ENTER);
        key(*view, 27);
        const std::size_t beforeTap = m_recorder->received.size();
        tap(*view, 50, 75);
        const Sent received = m_recorder->received;
        if (received.size() > beforeTap && received.back().first == "Go")
            view->invoke("Note", "%d", {++notes}, result);
        return received;
    };
    const auto lookedAt = [&] { view->advance(static_cast<float>(MovieView::STAND_SECONDS) + 0.05f, 1); };
    const Sent all{{"Go", ""}, {"Back", ""}, {"Anywhere", ""}, {"Go", ""}};
    const auto settled = [&] {
        view->advance(0.49f, 1);
        EXPECT_EQ(answers(), Sent{});
        view->advance(0.02f, 1);
    };
    settled();
    EXPECT_EQ(answers(), all);
    lookedAt();
    EXPECT_EQ(answers(), all); // nothing new shows
    struct Change {
        const char* what;
        std::function<void()> make;
        bool holds;
    };
    const Change changes[] = {
        {"a new step", [&] { view->invoke("Step", "%d", {2}, result); }, true},
        {"a new page", [&] { view->invoke("Page", "%d", {2}, result); }, true},
        {"the same page", [&] { view->invoke("Page", "%d", {2}, result); }, false},
        {"a note nothing shows by", [&] { view->invoke("Note", "%d", {7}, result); }, false},
        {"a restart", [&] { view->restart(); }, true},
        {"shown again", [&] { view->setVisible(false); view->setVisible(true); }, true},
        {"shown again by its program", [&] { view->holdAnswers(); }, true},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        change.make();
        if (change.holds)
            settled();
        else
            lookedAt(); // still within the settle time a change would hold for
        EXPECT_EQ(answers().size(), 4u);
    }
    // A press that shows something new holds the next one, the second key of a double press.
    view->invoke("Step", "%d", {3}, result);
    settled();
    m_recorder->received.clear();
    key(*view, 78);
    key(*view, 78);
    EXPECT_EQ(m_recorder->received, (Sent{{"Next", ""}}));
}

// A button or list row takes a click only once it has stood unchanged on the screen a moment: one
// that has just appeared, moved, or changed what it says or sends under a still pointer (a list closed
// up, a panel or the whole movie shown) takes neither press nor release. One that stays put takes a
// double click once: after a click it waits for what the press asked of the program, a call that
// changes what the movie shows, and takes the next click once that has stood a moment, or a second
// after the click when no call changes anything. A field takes the focus at once.
TEST_F(MovieElementsTest, AButtonTakesAClickOnlyOnceItHasStoodUnderThePointer)
{
    const char* const body = "var open 0\nvar first Bram\nvar second Esme\nmethod Kicked nothing\nargs Kicked first second\n"
                             "method Open nothing\nset Open open\nmethod AddRow nothing\n"
                             "rows AddRow games add\nmethod DropRow nothing\nrows DropRow games remove\n"
                             "button kick 0 0 100 50 var=first send=Kick argvar=first show=first\n"
                             "button add 0 100 100 50 send=Add\n"
                             "panel bots 0 200 100 50 show=open\nbutton bot 0 0 100 50 parent=bots send=Bot\n"
                             "list games 200 0 100 100 row=50 cols=0@0 send=Join argcols=0\n"
                             "var typed\nfield name 200 150 100 50 var=typed\n";
    std::optional<std::u16string> result;
    struct Case {
        const char* what;
        std::int32_t x, y;
        std::function<void(MovieView&)> change;
        Sent first;
    };
    const Case cases[] = {
        {"the list closes up under the pointer", 50, 25,
         [&](MovieView& view) { view.invoke("Kicked", "%ls,%ls", {std::u16string(u"Esme"), std::u16string(u"")}, result); },
         Sent{{"Kick", "Bram"}}},
        {"a panel opens under the pointer", 50, 225, [&](MovieView& view) { view.invoke("Open", "%d", {1}, result); }, Sent{}},
        {"the row under the pointer changes", 250, 25,
         [&](MovieView& view) { view.invoke("DropRow", "%s", {std::string("one")}, result); }, Sent{{"Join", "one"}}},
        {"the movie is shown again", 50, 125, [](MovieView& view) { view.setVisible(false); view.setVisible(true); },
         Sent{{"Add", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto view = load(body);
        ASSERT_NE(view, nullptr);
        view->invoke("AddRow", "%s", {std::string("one")}, result);
        view->invoke("AddRow", "%s", {std::string("two")}, result);
        m_recorder->received.clear();
        click(*view, c.x, c.y);
        c.change(*view);
        tap(*view, c.x, c.y); // the second click of a double click
        EXPECT_EQ(m_recorder->received, c.first);
        m_recorder->received.clear();
        click(*view, c.x, c.y); // once it has stood
        EXPECT_EQ(m_recorder->received.size(), 1u);
    }

    // A button that stays put takes a double click once, and the next click once the call that answers
    // it has stood; a call that says again what the movie holds answers nothing.
    const auto view = load(body);
    ASSERT_NE(view, nullptr);
    m_recorder->received.clear();
    click(*view, 50, 125);
    tap(*view, 50, 125);
    EXPECT_EQ(m_recorder->received, (Sent{{"Add", ""}}));
    view->invoke("Open", "%d", {0}, result);
    view->advance(static_cast<float>(MovieView::ANSWER_SECONDS * 0.9), 1);
    tap(*view, 50, 125);
    EXPECT_EQ(m_recorder->received, (Sent{{"Add", ""}}));
    view->invoke("AddRow", "%s", {std::string("two")}, result);
    tap(*view, 50, 125);
    EXPECT_EQ(m_recorder->received, (Sent{{"Add", ""}}));
    click(*view, 50, 125);
    EXPECT_EQ(m_recorder->received, (Sent{{"Add", ""}, {"Add", ""}}));
    // With no answer, a second after the click.
    view->advance(static_cast<float>(MovieView::ANSWER_SECONDS * 0.9), 1);
    tap(*view, 50, 125);
    EXPECT_EQ(m_recorder->received, (Sent{{"Add", ""}, {"Add", ""}}));
    view->advance(static_cast<float>(MovieView::ANSWER_SECONDS * 0.2), 1);
    tap(*view, 50, 125);
    EXPECT_EQ(m_recorder->received, (Sent{{"Add", ""}, {"Add", ""}, {"Add", ""}}));
    m_recorder->received.clear();
    mouse(*view, EventType::MouseDown, 50, 25);
    view->invoke("Kicked", "%ls,%ls", {std::u16string(u"Esme"), std::u16string(u"")}, result);
    mouse(*view, EventType::MouseUp, 50, 25);
    EXPECT_EQ(m_recorder->received, Sent{});
    // A field takes the focus at once.
    view->invoke("Open", "%d", {1}, result);
    tap(*view, 250, 175);
    EXPECT_EQ(view->focusedElement(), indexOf(*view, "name"));
}

// On a movie that is drawn, what changed stands, and a settling movie settles, only from the frame
// that shows it: steps that run while no frame is drawn (a slow frame's made-up steps) do not count,
// so two presses between two frames never answer what the first brought up.
TEST_F(MovieElementsTest, OnADrawnMovieTimeCountsFromTheFrameThatShowsTheChange)
{
    const auto view = load("settle 0.5\nvar step 1\nbutton next1 0 0 100 50 sets=step=2 send=Next keys=13 show=step=1\n"
                           "button next2 0 0 100 50 sets=step=3 send=Last keys=13 show=step=2\n");
    ASSERT_NE(view, nullptr);
    view->display();
    view->advance(0.6f, 1);
    key(*view, MovieView::KEY_ENTER);
    EXPECT_EQ(m_recorder->received, (Sent{{"Next", ""}}));
    // A second of steps with no frame: neither Enter nor a click answers the second button.
    for (int step = 0; step < 60; ++step)
        view->advance(0.016f, 1);
    key(*view, MovieView::KEY_ENTER);
    tap(*view, 50, 25);
    EXPECT_EQ(m_recorder->received, (Sent{{"Next", ""}}));
    // Drawn, it waits its half second from then.
    view->display();
    view->advance(0.49f, 1);
    key(*view, MovieView::KEY_ENTER);
    EXPECT_EQ(m_recorder->received, (Sent{{"Next", ""}}));
    view->advance(0.02f, 1);
    key(*view, MovieView::KEY_ENTER);
    EXPECT_EQ(m_recorder->received, (Sent{{"Next", ""}, {"Last", ""}}));
}

// A number a call carries shows as the label states: whole numbers whole and others with two
// decimals unless told, a fixed count of decimals, or a countdown's minutes and seconds. Text that
// only looks like a number (a name "007") stays as it is.
TEST_F(MovieElementsTest, LabelsShowNumbersInTheirFormat)
{
    const auto view = load("var value 0\ntext Title1 First\ntext Title2 Second\nmethod Set nothing\nargs Set value\n"
                           "label automatic 0 0 100 20 var=value\n"
                           "label fixed 0 20 100 20 var=value format=1\n"
                           "label whole 0 40 100 20 var=value format=0\n"
                           "label clock 0 60 100 20 var=value format=clock\n"
                           "label title 0 80 100 20 text=Title{value}\n");
    ASSERT_NE(view, nullptr);
    struct Case {
        const char* format;
        Value value;
        const char16_t* automatic;
        const char16_t* fixed;
        const char16_t* whole;
        const char16_t* clock;
    };
    const Case cases[] = {
        {"%f", 299.52f, u"299.52", u"299.5", u"300", u"5:00"},
        {"%f", 299.0, u"299", u"299.0", u"299", u"4:59"},
        {"%d", std::int32_t{42}, u"42", u"42.0", u"42", u"0:42"},
        {"%u", std::uint32_t{3725}, u"3725", u"3725.0", u"3725", u"1:02:05"},
        {"%f", 0.004, u"0", u"0.0", u"0", u"0:01"},
        {"%f", -0.001, u"0", u"0.0", u"0", u"0:00"},
        {"%f", -2.5, u"-2.50", u"-2.5", u"-2", u"0:00"},
        {"%f", 2.999999, u"3", u"3.0", u"3", u"0:03"},
        {"%f", 1e30, u"1e+30", u"1e+30", u"1e+30", u"1e+30"},
        {"%s", std::string("007"), u"007", u"007", u"007", u"007"},
        {"%ls", std::u16string(u"J\u00e9r\u00f4me 1.5"), u"J\u00e9r\u00f4me 1.5", u"J\u00e9r\u00f4me 1.5",
         u"J\u00e9r\u00f4me 1.5", u"J\u00e9r\u00f4me 1.5"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(utf16ToUtf8(valueText(test.value)));
        std::optional<std::u16string> result;
        ASSERT_TRUE(view->invoke("Set", test.format, {test.value}, result));
        EXPECT_EQ(view->elementText(0), test.automatic);
        EXPECT_EQ(view->elementText(1), test.fixed);
        EXPECT_EQ(view->elementText(2), test.whole);
        EXPECT_EQ(view->elementText(3), test.clock);
    }
    // The variable keeps the number as it came; a text named after it uses the label's format.
    std::optional<std::u16string> result;
    ASSERT_TRUE(view->invoke("Set", "%f", {1.9999}, result));
    EXPECT_EQ(view->getVariable("value"), u"1.9999");
    EXPECT_EQ(view->elementText(4), u"Second");
}

// A label's variable follows its text, or stands where the text asks for it with "{0}" (a word order
// a translation chooses); only the first "{0}" takes it.
TEST_F(MovieElementsTest, ALabelsVariableStandsWhereItsTextAsks)
{
    const auto view = load("var amount 2000\ntext After Back in\ntext Inside Erst {0} sammeln\ntext Twice {0} and {0}\n"
                           "label after 0 0 100 20 text=After var=amount\n"
                           "label inside 0 20 100 20 text=Inside var=amount\n"
                           "label twice 0 40 100 20 text=Twice var=amount\n"
                           "label bare 0 60 100 20 text=Inside\n");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->elementText(0), u"Back in 2000");
    EXPECT_EQ(view->elementText(1), u"Erst 2000 sammeln");
    EXPECT_EQ(view->elementText(2), u"2000 and {0}");
    EXPECT_EQ(view->elementText(3), u"Erst {0} sammeln");
}

// An element that holds shows for its frames after each setting of its show variable, as a "Go!"
// that goes by itself; a new setting brings it back, a restart starts it afresh.
TEST_F(MovieElementsTest, AHoldingElementGoesByItselfAfterItsFrames)
{
    const auto view = load("var seconds 4\ntext Go Go!\nmethod Set nothing\nset Set seconds\n"
                           "label go 0 0 100 20 text=Go show=seconds=0 hold=3\n"
                           "panel back 0 0 100 100 show=seconds=0 hold=2\n"
                           "label inside 0 0 50 20 parent=back text=Go\n");
    ASSERT_NE(view, nullptr);
    const float frame = 1.0f / 25.0f;
    std::optional<std::u16string> result;
    EXPECT_FALSE(view->isShown(0));
    ASSERT_TRUE(view->invoke("Set", "%d", {0}, result));
    struct Step {
        bool go;
        bool inside;
    };
    for (const Step expected : {Step{true, true}, Step{true, true}, Step{true, false}, Step{false, false},
                                Step{false, false}}) {
        EXPECT_EQ(view->isShown(0), expected.go);
        EXPECT_EQ(view->isShown(2), expected.inside); // a child goes with its parent
        view->advance(frame, 1);
    }
    ASSERT_TRUE(view->invoke("Set", "%d", {0}, result));
    EXPECT_TRUE(view->isShown(0));
    ASSERT_TRUE(view->invoke("Set", "%d", {1}, result));
    EXPECT_FALSE(view->isShown(0));
    view->restart();
    EXPECT_FALSE(view->isShown(0));
}

TEST_F(MovieElementsTest, AClickPressesTheButtonUnderTheMouseOnly)
{
    const auto view = load(MENU + "click Anywhere\n");
    ASSERT_NE(view, nullptr);
    click(*view, 60, 70);  // on play
    click(*view, 250, 70); // on quit
    click(*view, 380, 20); // on the panel only
    mouse(*view, EventType::MouseDown, 60, 70);
    mouse(*view, EventType::MouseUp, 250, 70); // pressed on play, released on quit
    mouse(*view, EventType::MouseDown, 60, 70, 1);
    mouse(*view, EventType::MouseUp, 60, 70, 1); // the right button presses nothing
    EXPECT_EQ(m_recorder->received, (Sent{{"Anywhere", ""},
                                          {"Start", "now"},
                                          {"Anywhere", ""},
                                          {"Quit", ""},
                                          {"Anywhere", ""},
                                          {"Anywhere", ""},
                                          {"Anywhere", ""}}));
    mouse(*view, EventType::MouseMove, 250, 70);
    EXPECT_EQ(view->hoveredElement(), indexOf(*view, "quit"));
    mouse(*view, EventType::MouseMove, 5, 5);
    EXPECT_EQ(view->hoveredElement(), std::nullopt);
    EXPECT_EQ(view->events().size(), 12u);

    // A list row sends the list's command with the row's chosen arguments.
    std::optional<std::u16string> result;
    view->invoke("AddGame", "%s,%d,%ls,%d", {std::string("10.0.0.1"), 29992, std::u16string(u"One"), 3}, result);
    view->invoke("AddGame", "%s,%d,%ls,%d", {std::string("10.0.0.2"), 29993, std::u16string(u"Two"), 2}, result);
    m_recorder->received.clear();
    click(*view, 100, 180); // the second row (rows from y 150, 25 high)
    click(*view, 100, 230); // below the rows
    EXPECT_EQ(m_recorder->received, (Sent{{"Anywhere", ""}, {"JoinGame", "10.0.0.2,29993"}, {"Anywhere", ""}}));

    // Hidden elements take no clicks; a button may open them, and send a variable as its argument.
    const auto hidden = load("var open 0\nvar language 3\nmethod AddProfile nothing\nrows AddProfile names add\n"
                             "button b 0 0 100 100 send=Go argvar=language show=open\n"
                             "button opener 0 150 100 50 sets=open\n"
                             "list names 200 0 200 100 row=50 cols=0@0 send=Choose argcols=#,0\n");
    m_recorder->received.clear();
    click(*hidden, 10, 10);
    EXPECT_TRUE(m_recorder->received.empty());
    click(*hidden, 10, 160);
    EXPECT_EQ(hidden->getVariable("open"), u"1");
    click(*hidden, 10, 10);
    hidden->invoke("AddProfile", "%ls", {std::u16string(u"Ana")}, result);
    hidden->invoke("AddProfile", "%ls", {std::u16string(u"Bo")}, result);
    click(*hidden, 250, 60);
    EXPECT_EQ(m_recorder->received, (Sent{{"Go", "3"}, {"Choose", "1,Bo"}}));

    // A click may be of one button only, and only while a variable holds a value.
    const auto buttons = load("var flip 0\nmethod Flip nothing\nargs Flip flip\nclick left flip=0 First\nclick right flip=0 Second\n"
                              "click right flip=1 First\nclick left flip=1 Second a b\nclick middle Third\n");
    ASSERT_NE(buttons, nullptr);
    m_recorder->received.clear();
    for (const std::int32_t button : {0, 1, 2})
        mouse(*buttons, EventType::MouseDown, 5, 5, button);
    buttons->invoke("Flip", "%d", {1}, result);
    for (const std::int32_t button : {0, 1})
        mouse(*buttons, EventType::MouseDown, 5, 5, button);
    EXPECT_EQ(m_recorder->received, (Sent{{"First", ""}, {"Second", ""}, {"Third", ""}, {"Second", "a b"}, {"First", ""}}));
    for (const char* refused : {"click =1 First\n", "click left\n", "click right flip=1\n"}) {
        MovieSource source;
        source.version = 2;
        source.body = refused;
        MovieData data;
        std::string error;
        EXPECT_FALSE(MovieParser::parse(testsupport::movieBytes(source), data, error)) << refused;
    }
    const auto cities = load("method AddLocation nothing\nrows AddLocation cities add\n"
                             "list cities 0 0 200 100 row=50 cols=0@0 send=ChangeLocation argcols=0+1,#+1\n");
    cities->invoke("AddLocation", "%d", {8}, result);
    m_recorder->received.clear();
    click(*cities, 10, 10);
    EXPECT_EQ(m_recorder->received, (Sent{{"ChangeLocation", "9,1"}}));
}

TEST_F(MovieElementsTest, KeysAndPadMoveTheFocusAndPress)
{
    const auto view = load(MENU + "key 27 Back\n");
    ASSERT_NE(view, nullptr);
    MovieView::NavigationKeys keys;
    keys.press.push_back(118);
    keys.back.push_back(119);
    view->setNavigationKeys(keys);
    key(*view, MovieView::KEY_DOWN); // nothing focused yet: the first focusable
    EXPECT_EQ(view->focusedElement(), indexOf(*view, "play"));
    key(*view, MovieView::KEY_RIGHT);
    EXPECT_EQ(view->focusedElement(), indexOf(*view, "quit"));
    key(*view, MovieView::KEY_RIGHT); // nothing further right
    EXPECT_EQ(view->focusedElement(), indexOf(*view, "quit"));
    key(*view, 118);
    key(*view, MovieView::KEY_LEFT);
    key(*view, MovieView::KEY_ENTER);
    key(*view, MovieView::KEY_DOWN);
    EXPECT_EQ(view->focusedElement(), indexOf(*view, "name"));
    key(*view, 119); // pad B acts as Escape
    EXPECT_EQ(m_recorder->received, (Sent{{"Quit", ""}, {"Start", "now"}, {"Back", ""}}));

    // Up and down walk a list's rows before leaving it.
    std::optional<std::u16string> result;
    for (const char* host : {"a", "b"})
        view->invoke("AddGame", "%s,%d", {std::string(host), 1}, result);
    key(*view, MovieView::KEY_DOWN);
    EXPECT_EQ(view->focusedElement(), indexOf(*view, "games"));
    key(*view, MovieView::KEY_DOWN);
    EXPECT_EQ(view->selectedRow(), 1u);
    m_recorder->received.clear();
    key(*view, MovieView::KEY_ENTER);
    EXPECT_EQ(m_recorder->received, (Sent{{"JoinGame", "b,1"}}));
    key(*view, MovieView::KEY_UP);
    key(*view, MovieView::KEY_UP);
    EXPECT_EQ(view->focusedElement(), indexOf(*view, "name"));

    // A movie's own command for a key wins over navigation.
    const auto own = load("button b 0 0 100 100 send=Pressed\nkey 13 Own\n");
    key(*own, MovieView::KEY_DOWN);
    m_recorder->received.clear();
    key(*own, MovieView::KEY_ENTER);
    EXPECT_EQ(m_recorder->received, (Sent{{"Own", ""}}));
}

TEST_F(MovieElementsTest, AFieldTakesCharactersUpToItsLength)
{
    const auto view = load(MENU);
    ASSERT_NE(view, nullptr);
    key(*view, MovieView::KEY_BACKSPACE); // the only field edits without focus
    for (const std::uint32_t c : {U'é', U'\r', U'\x7f', U'ß', U'\x08'})
        character(*view, c);
    EXPECT_EQ(view->getVariable("name"), u"Playeéß");
    for (const std::uint32_t c : {U'1', U'2', U'3', U'4'})
        character(*view, c);
    EXPECT_EQ(view->getVariable("name"), u"Playeéß1"); // eight characters at most
    for (int i = 0; i < 3; ++i)
        key(*view, MovieView::KEY_BACKSPACE);
    character(*view, 0x1F600);
    EXPECT_EQ(view->getVariable("name"), u"Playe\U0001F600");
    key(*view, MovieView::KEY_BACKSPACE);
    EXPECT_EQ(view->getVariable("name"), u"Playe");
    std::optional<std::u16string> unused;
    EXPECT_EQ(view->elementText(indexOf(*view, "title")), u"First");
}

// The window hands characters beyond U+FFFF over as two UTF-16 units, as character messages carry them.
TEST_F(MovieElementsTest, AFieldJoinsSurrogateHalvesAndDropsALoneHalf)
{
    const auto view = load(MENU);
    ASSERT_NE(view, nullptr);
    for (int i = 0; i < 6; ++i)
        key(*view, MovieView::KEY_BACKSPACE);
    for (const std::uint32_t unit : {0x41u, 0xD83Du, 0xDE00u, 0x42u})
        character(*view, unit);
    EXPECT_EQ(view->getVariable("name"), u"A\U0001F600B");
    // A first half followed by anything but a second half, and a second half alone, leave nothing.
    for (const std::uint32_t unit : {0xD83Du, 0x43u, 0xDE00u, 0xD83Du, 0xD83Du, 0xDE01u})
        character(*view, unit);
    EXPECT_EQ(view->getVariable("name"), u"A\U0001F600BC\U0001F601");
}

// A field with a default text offers it until the first key replaces it; a name the movie is given
// (a row picked by number) is the player's to edit.
TEST_F(MovieElementsTest, AFieldsDefaultTextGoesWithTheFirstKeyAndComesBackWithAResetButton)
{
    const std::string body = "var typed\n"
                             "text Offered Player\n"
                             "method Pick nothing\n"
                             "method Add nothing\n"
                             "rows Add names add\n"
                             "rows Pick names pick typed\n"
                             "list names 0 0 100 50 row=10 cols=0@0\n"
                             "field f 0 60 100 20 var=typed length=15 default=Offered\n"
                             "button again 0 80 100 20 resets=f\n";
    const auto view = load(body);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getVariable("typed"), u"Player");
    character(*view, U'Z');
    character(*view, U'o');
    EXPECT_EQ(view->getVariable("typed"), u"Zo");
    view->restart();
    key(*view, MovieView::KEY_BACKSPACE); // Backspace takes the whole default
    EXPECT_EQ(view->getVariable("typed"), u"");

    std::optional<std::u16string> unused;
    ASSERT_TRUE(view->invoke("Add", "%ls, %d", {std::u16string(u"Zora"), 2}, unused));
    ASSERT_TRUE(view->invoke("Add", "%ls, %d", {std::u16string(u"Bea"), 3}, unused));
    for (const Value& row : {Value(std::u16string(u"x")), Value(7), Value(-1)}) {
        ASSERT_TRUE(view->invoke("Pick", std::holds_alternative<std::u16string>(row) ? "%ls" : "%d", {row}, unused));
        EXPECT_EQ(view->getVariable("typed"), u""); // no such row: unchanged
    }
    ASSERT_TRUE(view->invoke("Pick", "%d", {1}, unused));
    EXPECT_EQ(view->getVariable("typed"), u"Bea");
    character(*view, U'h');
    EXPECT_EQ(view->getVariable("typed"), u"Beah");

    // A button that resets the field offers its default again, and the next key replaces it.
    click(*view, 50, 90);
    EXPECT_EQ(view->getVariable("typed"), u"Player");
    character(*view, U'Z');
    EXPECT_EQ(view->getVariable("typed"), u"Z");

    for (const char* bad : {"field f 0 0 10 10 var=typed default=Nothing\n", "label l 0 0 10 10 default=Offered\n",
                                   "rows Add names pick undeclared\n", "rows Add names pick\n",
                                   "button b 0 0 10 10 resets=names\n", "button b 0 0 10 10 resets=nothing\n",
                                   "label l 0 0 10 10 resets=f\n"}) {
        MovieData data;
        std::string error;
        MovieSource source;
        source.version = 2;
        source.body = body + std::string(bad);
        EXPECT_FALSE(MovieParser::parse(testsupport::movieBytes(source), data, error)) << bad;
    }
}

// Enter after typing in a field presses the button the field names, as a player expects: typing
// takes the focus to the field. Enter on another focused element still presses that one, and a
// hidden submit button takes nothing.
TEST_F(MovieElementsTest, EnterInAFieldPressesItsSubmitButton)
{
    const std::string body = "var typed\n"
                             "var open 1\n"
                             "method Close nothing\n"
                             "assign Close open 0\n"
                             "field f 0 0 100 20 var=typed length=15 submit=go\n"
                             "button go 0 30 100 20 send=Create argvar=typed show=open\n"
                             "button other 0 60 100 20 send=Other\n";
    const auto view = load(body);
    ASSERT_NE(view, nullptr);
    for (const char32_t c : U"Zo")
        if (c != 0)
            character(*view, c);
    key(*view, MovieView::KEY_ENTER); // nothing focused: the only field is the one typed into
    click(*view, 50, 10);             // the field focused by a click sends nothing itself
    key(*view, MovieView::KEY_ENTER);
    click(*view, 50, 70);
    key(*view, MovieView::KEY_ENTER);
    character(*view, U'e'); // typing takes the focus from the button clicked before
    key(*view, MovieView::KEY_ENTER);
    EXPECT_EQ(m_recorder->received,
              (Sent{{"Create", "Zo"}, {"Create", "Zo"}, {"Other", ""}, {"Other", ""}, {"Create", "Zoe"}}));

    m_recorder->received.clear();
    std::optional<std::u16string> unused;
    ASSERT_TRUE(view->invoke("Close", "", {}, unused));
    click(*view, 50, 10);
    key(*view, MovieView::KEY_ENTER);
    EXPECT_TRUE(m_recorder->received.empty());

    for (const char* bad : {"field g 0 0 10 10 var=typed submit=nothing\n", "field g 0 0 10 10 var=typed submit=f\n",
                            "label l 0 0 10 10 submit=go\n"}) {
        MovieData data;
        std::string error;
        MovieSource source;
        source.version = 2;
        source.body = body + std::string(bad);
        EXPECT_FALSE(MovieParser::parse(testsupport::movieBytes(source), data, error)) << bad;
    }
}

// A button's argument takes the movie's variables as it is pressed; a list of a text alone draws it
// on each row, and sideways from one list to the one beside it keeps the row.
TEST_F(MovieElementsTest, ButtonArgumentsTakeVariablesAndListsSideBySideKeepTheRow)
{
    const std::string body = "var index -1\n"
                             "var language 2\n"
                             "text Edit Edit\n"
                             "method Add nothing\n"
                             "rows Add names add\n"
                             "rows Add edits add\n"
                             "list names 0 0 100 60 row=20 cols=0@0 send=Choose argcols=#,0\n"
                             "list edits 110 0 60 60 row=20 text=Edit send=Open argcols=#\n"
                             "button save 0 80 100 20 send=Save arg={index},{language},{index}x\n";
    const auto view = load(body);
    ASSERT_NE(view, nullptr);
    std::optional<std::u16string> unused;
    for (const char16_t* name : {u"Ann", u"Bea", u"Cid"})
        ASSERT_TRUE(view->invoke("Add", "%ls, %d", {std::u16string(name), 2}, unused));
    click(*view, 50, 90);
    EXPECT_EQ(m_recorder->received, (Sent{{"Save", "-1,2,-1x"}}));

    m_recorder->received.clear();
    key(*view, MovieView::KEY_UP);   // from the button onto the names' last row
    key(*view, MovieView::KEY_UP);
    key(*view, MovieView::KEY_RIGHT);
    key(*view, MovieView::KEY_ENTER);
    EXPECT_EQ(m_recorder->received, (Sent{{"Open", "1"}}));

    MovieData data;
    std::string error;
    MovieSource source;
    source.version = 2;
    source.body = body + "button other 0 0 10 10 send=Save arg={nothing}\n";
    EXPECT_FALSE(MovieParser::parse(testsupport::movieBytes(source), data, error));
}

TEST_F(MovieElementsTest, AnchorsKeepElementsAtTheirEdgeAtAnyAspect)
{
    const auto view = load("panel left 0 0 100 50 anchor=lt\n"
                           "panel middle 350 125 100 50 anchor=cm\n"
                           "panel right 700 250 100 50 anchor=rb\n"
                           "panel child 10 10 20 20 parent=right\n",
                           800, 300);
    ASSERT_NE(view, nullptr);
    struct Case {
        std::int32_t width;
        std::int32_t height;
    };
    for (const Case size : {Case{1600, 600}, Case{1280, 720}, Case{1024, 768}}) {
        SCOPED_TRACE(size.width);
        Viewport viewport;
        viewport.width = size.width;
        viewport.height = size.height;
        view->setViewport(viewport);
        const std::vector<PixelRect> rects = view->layout();
        const auto width = static_cast<float>(size.width);
        const auto height = static_cast<float>(size.height);
        const float scale = std::min(width / 800.0f, height / 300.0f);
        EXPECT_FLOAT_EQ(rects[0].x, 0.0f);
        EXPECT_FLOAT_EQ(rects[0].width, 100.0f * scale);
        EXPECT_FLOAT_EQ(rects[1].centreX(), width / 2.0f);
        EXPECT_FLOAT_EQ(rects[1].centreY(), height / 2.0f);
        EXPECT_FLOAT_EQ(rects[2].x + rects[2].width, width);
        EXPECT_FLOAT_EQ(rects[2].y + rects[2].height, height);
        EXPECT_FLOAT_EQ(rects[3].x, rects[2].x + 10.0f * scale);
    }
}

// A closing-up panel's rows move up over the rows that are hidden, unless something shown takes
// their place; the rows' children go with them, and a panel that does not close up keeps its gaps.
TEST_F(MovieElementsTest, HiddenRowsOfAClosingUpPanelLeaveNoGap)
{
    const auto view = load("var a\nvar b\nvar c\nvar open 0\n"
                           "method SetA nothing\nset SetA a\nmethod SetB nothing\nset SetB b\n"
                           "method SetC nothing\nset SetC c\nmethod SetOpen nothing\nset SetOpen open\n"
                           "panel rows 0 10 100 90 closeup=1\n"
                           "label title 0 0 100 20 parent=rows\n"
                           "panel rowA 0 20 100 20 parent=rows show=a!=\n"
                           "panel freeA 0 20 100 20 parent=rows show=open=1\n"
                           "panel rowB 0 40 100 20 parent=rows show=b!=\n"
                           "panel rowC 0 60 100 20 parent=rows show=c!=\n"
                           "label nameC 5 2 50 16 parent=rowC\n"
                           "panel plain 200 0 100 90\n"
                           "panel plainA 0 20 100 20 parent=plain show=a!=\n"
                           "panel plainC 0 60 100 20 parent=plain show=c!=\n",
                           400, 100);
    ASSERT_NE(view, nullptr);
    struct Case {
        std::string named; // the rows given a name
        bool open;
        float rowB; // where B stands when it is named
        float rowC;
    };
    const Case cases[] = {
        {"ABC", false, 50.0f, 70.0f},
        {"BC", false, 30.0f, 50.0f},
        {"AC", false, 50.0f, 50.0f},
        {"C", false, 0.0f, 30.0f},
        {"C", true, 0.0f, 50.0f}, // the free place stands where the first row would
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named + (c.open ? " open" : ""));
        std::optional<std::u16string> result;
        for (const char row : std::string("ABC")) {
            const std::u16string name = c.named.find(row) == std::string::npos ? u"" : u"x";
            ASSERT_TRUE(view->invoke(std::string("Set") + row, "%ls", {name}, result));
        }
        ASSERT_TRUE(view->invoke("SetOpen", "%d", {c.open ? 1 : 0}, result));
        const std::vector<PixelRect> rects = view->layout();
        EXPECT_FLOAT_EQ(rects[indexOf(*view, "title")].y, 10.0f);
        if (c.named.find('B') != std::string::npos) {
            EXPECT_FLOAT_EQ(rects[indexOf(*view, "rowB")].y, c.rowB);
        }
        EXPECT_FLOAT_EQ(rects[indexOf(*view, "rowC")].y, c.rowC);
        EXPECT_FLOAT_EQ(rects[indexOf(*view, "nameC")].y, c.rowC + 2.0f);
        EXPECT_FLOAT_EQ(rects[indexOf(*view, "plainC")].y, 60.0f);
    }
}

TEST_F(MovieElementsTest, ShowConditionsCountsAndSentFieldsFollowTheMovieState)
{
    const auto view = load("var screen 0\nvar line\nvar pick\nvar name Ana\n"
                           "method Show nothing\nset Show screen\n"
                           "method AddChain nothing\nmethod ResetChain nothing\n"
                           "rows AddChain chain add\nrows ResetChain chain clear\n"
                           "list chain 0 0 1 1 rows=32\n"
                           "panel pair 0 0 10 10 show=screen=16|31\n"
                           "panel single 0 0 10 10 show=screen!=16|31|18\n"
                           "label chained 0 20 100 20 count=chain show=#chain!=0|1\n"
                           "text Tally {0} of 3\n"
                           "label tally 0 20 100 20 text=Tally count=chain\n"
                           "field line 0 50 200 20 var=line clear=13\n"
                           "button kick 0 80 100 20 var=name sets=pick=$name send=Kick\n"
                           "key 13 Send\n");
    ASSERT_NE(view, nullptr);
    const std::size_t pair = indexOf(*view, "pair");
    const std::size_t single = indexOf(*view, "single");
    const std::size_t chained = indexOf(*view, "chained");
    std::optional<std::u16string> result;
    struct Case {
        std::int32_t screen;
        bool pairShown;
        bool singleShown;
    };
    for (const Case test : {Case{16, true, false}, Case{31, true, false}, Case{18, false, false}, Case{2, false, true}}) {
        SCOPED_TRACE(test.screen);
        view->invoke("Show", "%d", {test.screen}, result);
        EXPECT_EQ(view->isShown(pair), test.pairShown);
        EXPECT_EQ(view->isShown(single), test.singleShown);
    }
    view->invoke("AddChain", "%d", {0}, result);
    EXPECT_FALSE(view->isShown(chained));
    view->invoke("AddChain", "%d", {1}, result);
    view->invoke("AddChain", "%d", {0}, result);
    EXPECT_TRUE(view->isShown(chained));
    EXPECT_EQ(view->elementText(chained), u"3");
    // A count stands where its text asks for it.
    EXPECT_EQ(view->elementText(indexOf(*view, "tally")), u"3 of 3");
    view->invoke("ResetChain", "", {}, result);
    EXPECT_FALSE(view->isShown(chained));

    for (const char32_t c : U"hi")
        if (c != 0)
            character(*view, c);
    EXPECT_EQ(view->getVariable("line"), u"hi");
    key(*view, MovieView::KEY_ENTER); // the movie sends the line, then the field empties
    EXPECT_EQ(view->getVariable("line"), u"");
    click(*view, 10, 85);
    EXPECT_EQ(view->getVariable("pick"), u"Ana");
    EXPECT_EQ(m_recorder->received, (Sent{{"Send", ""}, {"Kick", ""}}));
}
