#include "platform/gfx/Device.h"
#include "platform/gui/CommandHandler.h"
#include "platform/gui/FontMap.h"
#include "platform/gui/InputEvent.h"
#include "platform/gui/MovieDef.h"
#include "platform/gui/MovieLayout.h"
#include "platform/gui/MovieView.h"
#include "platform/gui/Renderer.h"
#include "platform/gui/TextFitter.h"
#include "platform/gui/Translator.h"
#include "platform/gui/Utf.h"
#include "support/GameDataFiles.h"
#include "support/ParsedMovie.h"
#include "support/StandingButtons.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <tuple>
#include <utility>
#include <vector>

using namespace platform::gui;

namespace {

const std::filesystem::path GUI_FOLDER = std::filesystem::path(QV_SOURCE_DIR) / "data/gui";
const std::string FONT_LIBRARY = "fonts_en.gfx";

// The texts of one of the shipped languages ("en", "de" ...), "Key = "text"" a line.
std::map<std::u16string, std::u16string> languageTexts(const std::string& language)
{
    std::map<std::u16string, std::u16string> texts;
    std::istringstream lines(
        testsupport::readDataFile(std::string(QV_SOURCE_DIR) + "/data/localization/translate_" + language + ".lang"));
    for (std::string line; std::getline(lines, line);) {
        const std::size_t equals = line.find(" = \"");
        if (equals == std::string::npos || line.back() != '"')
            continue;
        // The files are read as Lua strings, in which "\n" breaks a line.
        std::string text = line.substr(equals + 4, line.size() - equals - 5);
        for (std::size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at + 1))
            text.replace(at, 2, "\n");
        texts[u"$" + utf8ToUtf16(line.substr(0, equals))] = utf8ToUtf16(text);
    }
    return texts;
}

std::map<std::u16string, std::u16string> englishTexts() { return languageTexts("en"); }

std::vector<std::string> shippedMovies()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(GUI_FOLDER)) {
        if (entry.path().extension() == ".gfx")
            names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A shipped language's texts as the movies' translator (English unless named).
class ShippedTexts : public Translator {
public:
    ShippedTexts() = default;
    explicit ShippedTexts(const std::string& language) : texts(languageTexts(language)) {}

    std::uint32_t getCaps() const override { return 0; }
    bool translate(std::u16string& result, const std::u16string& key) override
    {
        const auto found = texts.find(key);
        if (found == texts.end())
            return false;
        result = found->second;
        return true;
    }
    std::map<std::u16string, std::u16string> texts = englishTexts();
};

MovieData parsed(const std::string& name) { return testsupport::parsedMovie((GUI_FOLDER / name).string()); }

// The index of the element of that id.
std::size_t elementIndex(const MovieView& view, const std::string& id)
{
    const auto& elements = view.definition().data().elements;
    const auto element = std::find_if(elements.begin(), elements.end(), [&](const ElementDefinition& e) { return e.id == id; });
    EXPECT_NE(element, elements.end()) << id;
    return static_cast<std::size_t>(element - elements.begin());
}

// The letters of a text, which each draw one glyph: all but its blanks and line breaks.
std::u16string letters(std::u16string text)
{
    std::erase_if(text, [](char16_t c) { return c == u' ' || c == u'\n' || c == u'\u00A0' || c == u'\u202F'; });
    return text;
}

// Whether a list that scrolls back drew its newest rows whole: after its oldest row shown, which may
// show only its start, ending in an ellipsis, as the rows after it push it out of the list.
bool showsNewestRowsWhole(const MovieView& view, std::size_t list, const std::u16string& drawn)
{
    const auto ellipsis = static_cast<char16_t>(TextFitter::ELLIPSIS);
    if (std::count(drawn.begin(), drawn.end(), ellipsis) > 1)
        return false;
    const std::size_t cut = drawn.find(ellipsis);
    const std::u16string whole = cut == std::u16string::npos ? drawn : drawn.substr(cut + 1);
    const std::deque<MovieView::Row>& rows = view.rows(view.definition().data().elements[list].id);
    std::u16string newest;
    // A row is its list's text, or else its first cell.
    for (std::size_t row = rows.size(); row-- > 0 && newest.size() < whole.size();)
        newest = letters(view.rowText(list, rows[row]).value_or(rows[row].empty() ? u"" : rows[row].front())) + newest;
    return !whole.empty() && newest == whole;
}

std::size_t letterCount(const std::u16string& text)
{
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char16_t c) { return c != u' ' && c != u'\n'; }));
}

// The glyphs the renderer's last frame drew, per element.
std::map<std::int32_t, std::size_t> glyphsPerElement(const Renderer& renderer)
{
    std::map<std::int32_t, std::size_t> glyphs;
    for (const Quad& quad : renderer.lastQuads()) {
        if (quad.kind == Quad::Kind::Glyph)
            ++glyphs[quad.element];
    }
    return glyphs;
}

// What an element drew in the renderer's last frame: its glyphs' characters, and on how many lines. A
// line's glyphs go from left to right, so each step back to the left starts a line.
struct DrawnText {
    std::u16string characters;
    std::size_t lines = 0;
};

DrawnText drawnText(const Renderer& renderer, std::size_t element)
{
    DrawnText drawn;
    float lastX = 0.0f;
    for (const Quad& quad : renderer.lastQuads()) {
        if (quad.kind != Quad::Kind::Glyph || static_cast<std::size_t>(quad.element) != element)
            continue;
        if (drawn.characters.empty() || quad.area.x < lastX)
            ++drawn.lines;
        lastX = quad.area.x;
        drawn.characters += static_cast<char16_t>(quad.character);
    }
    return drawn;
}

// A renderer that records what it draws, over a device that draws nothing, with the game's fonts: the
// titles' font is the bold one.
struct RecordingRenderer {
    RecordingRenderer()
    {
        EXPECT_TRUE(renderer->setDependentVideoMode(device.get(), {}, 1, nullptr));
        EXPECT_EQ(device->beginScene(), platform::gfx::Result::Ok);
        config.renderer = renderer;
        const auto fonts = std::make_shared<FontMap>();
        fonts->mapFont("$Body_1", "Title", 0, 1.0f);
        renderer->fonts().setFontMap(fonts);
        renderer->fonts().setFontFile("Title", FontShelf::BOLD_FONT_FILE);
    }

    std::shared_ptr<platform::gfx::Device> device =
        std::make_shared<platform::gfx::Device>(1, platform::gfx::DeviceSettings{}, platform::gfx::DeviceCaps{});
    std::shared_ptr<Renderer> renderer = Renderer::create();
    RenderConfig config;
};

} // namespace

TEST(ShippedMoviesTest, EveryMovieLaysOutItsElementsWithEnglishTexts)
{
    const std::map<std::u16string, std::u16string> english = englishTexts();
    const std::vector<std::string> names = shippedMovies();
    EXPECT_EQ(names.size(), 41u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const MovieData data = parsed(name);
        if (name == FONT_LIBRARY) {
            EXPECT_TRUE(data.elements.empty()); // it only names fonts
            continue;
        }
        EXPECT_EQ(data.version, 2);
        EXPECT_FALSE(data.elements.empty());
        for (const auto& [textName, text] : data.texts) {
            if (!text.empty() && text[0] == u'$') {
                EXPECT_EQ(english.count(text), 1u) << textName << " " << utf16ToUtf8(text);
            }
        }
    }
}

// Draws every movie as the game places it full screen, at 16:9 and at 4:3, and checks that every
// letter of every shown text lands on the screen: nothing cut, nothing off the edges.
TEST(ShippedMoviesTest, EveryTextFitsAtBothAspects)
{
    ShippedTexts english;
    RecordingRenderer recording;
    struct Screen {
        std::int32_t width;
        std::int32_t height;
    };
    for (const std::string& name : shippedMovies()) {
        if (name == FONT_LIBRARY)
            continue;
        MovieData data = parsed(name);
        for (auto& [textName, text] : data.texts)
            english.translate(text, std::u16string(text));
        const auto definition = std::make_shared<MovieDef>(name, std::move(data), nullptr, recording.config);
        const auto view = definition->createInstance(MovieDef::FirstFrame::RunNow);
        std::optional<std::u16string> result;
        // The popups' movie shows one screen a popup; the others show their first state.
        std::vector<std::int32_t> screens{0};
        if (name == "InfoBox.gfx")
            screens = {1, 12, 16, 18, 24, 31};
        for (const std::int32_t screen : screens) {
            if (name == "InfoBox.gfx")
                view->invoke("ShowInfoScreen", "%d", {screen}, result);
            for (const Screen size : {Screen{1280, 720}, Screen{1024, 768}}) {
                SCOPED_TRACE(name + " " + std::to_string(size.width) + " screen " + std::to_string(screen));
                Viewport viewport;
                viewport.bufferWidth = size.width;
                viewport.bufferHeight = size.height;
                viewport.width = size.width;
                viewport.height = size.height;
                view->setViewport(viewport);
                view->display();
                std::map<std::int32_t, std::size_t> glyphs = glyphsPerElement(*recording.renderer);
                for (const Quad& quad : recording.renderer->lastQuads()) {
                    if (quad.kind != Quad::Kind::Glyph)
                        continue;
                    EXPECT_GE(quad.area.x, 0.0f);
                    EXPECT_GE(quad.area.y, 0.0f);
                    EXPECT_LE(quad.area.x + quad.area.width, static_cast<float>(size.width));
                    EXPECT_LE(quad.area.y + quad.area.height, static_cast<float>(size.height));
                }
                const auto& elements = definition->data().elements;
                for (std::size_t i = 0; i < elements.size(); ++i) {
                    if (elements[i].kind != ElementKind::Label && elements[i].kind != ElementKind::Button)
                        continue;
                    if (!view->isShown(i))
                        continue;
                    EXPECT_EQ(glyphs[static_cast<std::int32_t>(i)], letterCount(view->elementText(i))) << elements[i].id;
                }
            }
        }
    }
}

namespace {

// A screen the options offer, in pixels.
struct ScreenSize {
    float width = 0.0f;
    float height = 0.0f;
};

constexpr ScreenSize SMALLEST_SCREEN{640.0f, 480.0f};

// How many pixels the game gives a movie's authored unit on a screen. Most movies stand at scale 1,
// 1024 units across the screen's width; the menus and screens fill the screen; a few are scaled down,
// and the ability menu keeps its aspect at the smallest scale the rules allow (1024 units down the
// screen's height). None: drawn at a size of its own, not read as text.
std::optional<float> pixelsPerUnitOn(const MovieData& data, const std::string& name, ScreenSize screen)
{
    constexpr float REFERENCE = 1024.0f;
    static const std::set<std::string> fullScreen = {
        "AutoMatchMenu.gfx", "Credits.gfx", "DeathmatchTimeUp.gfx", "GameCreationMultiPlayer.gfx",
        "GameCreationSinglePlayer.gfx", "GameLobbyMenu.gfx", "HowTo.gfx", "HowToDPC.gfx", "InfoBox.gfx",
        "MainMenuLogo.gfx", "MultiPlayerOptions.gfx", "Options.gfx", "PauseMenu.gfx", "ProfileMenu.gfx",
        "ResultsScreen.gfx", "ScoreBoard_deathmatch.gfx", "ServerList.gfx", "SetCountDownTime.gfx",
        "SuddenDeathText.gfx", "TargetingSystem.gfx", "Tutorial.gfx", "TutorialAbilityEncyclopedia.gfx",
        "TutorialAbilityEncyclopediaProgressFeedback.gfx", "TutorialBasics.gfx"};
    static const std::map<std::string, float> scaledByWidth = {
        {"SpectateQuickmenu.gfx", 0.75f}, {"DPCDeathMatchRespawnTimer.gfx", 0.6f}};
    static const std::set<std::string> scaledByHeight = {"ResourceAbilityMenuPC.gfx"};
    // The lock's icon grows and shrinks with the city it stands over.
    static const std::set<std::string> ownSize = {"PuzzleLock.gfx"};
    if (fullScreen.contains(name))
        return MovieLayout::scale(data, screen.width, screen.height);
    if (const auto found = scaledByWidth.find(name); found != scaledByWidth.end())
        return found->second * screen.width / REFERENCE;
    if (scaledByHeight.contains(name))
        return screen.height / REFERENCE;
    if (ownSize.contains(name))
        return std::nullopt;
    return screen.width / REFERENCE;
}

} // namespace

// Every text a player reads in the menus, the lobby and a match is drawn at least 12 pixels high on
// the smallest screen the game offers, 640 x 480.
TEST(ShippedMoviesTest, EveryTextIsAtLeast12PixelsHighAt640x480)
{
    constexpr float SMALLEST_READABLE = 12.0f;
    for (const std::string& name : shippedMovies()) {
        if (name == FONT_LIBRARY)
            continue;
        SCOPED_TRACE(name);
        const MovieData data = parsed(name);
        const std::optional<float> pixelsPerUnit = pixelsPerUnitOn(data, name, SMALLEST_SCREEN);
        if (!pixelsPerUnit)
            continue;
        for (const ElementDefinition& element : data.elements) {
            if (element.kind == ElementKind::Panel || element.kind == ElementKind::Bar)
                continue;
            EXPECT_GE(static_cast<float>(element.fontSize) * *pixelsPerUnit, SMALLEST_READABLE)
                << element.id << " size " << element.fontSize;
        }
    }
}

// What the game's calls make a movie show: an element's text while it is shown, nothing while it is
// hidden, and never a call's raw arguments; a shown text fits its element whole where the game places
// the movie on a 640 x 480 screen.
TEST(ShippedMoviesTest, TheGamesCallsShowWhatTheyMean)
{
    ShippedTexts english;
    RecordingRenderer recording;
    struct Call {
        std::string method;
        std::string format;
        std::vector<Value> arguments;
    };
    struct Case {
        std::string movie;
        std::vector<Call> calls;
        std::string element;
        std::optional<std::u16string> shown; // none: hidden
    };
    const std::u16string start = english.texts.at(u"$Gui_StartGame");
    std::vector<Case> cases = {
        // Only the host may start the game, and only once it can start.
        {"GameLobbyMenu.gfx",
         {{"IsHost", "%d", {1}}, {"SetPlayerReady", "%d, %d", {0, 1}}, {"ActivateStartButton", "%d", {1}}},
         "start",
         start},
        {"GameLobbyMenu.gfx", {{"IsHost", "%d", {0}}, {"ActivateStartButton", "%d", {1}}}, "start", std::nullopt},
        {"GameLobbyMenu.gfx", {{"IsHost", "%d", {1}}, {"ActivateStartButton", "%d", {0}}}, "start", std::nullopt},
        {"GameLobbyMenu.gfx",
         {{"IsHost", "%d", {1}}, {"ActivateStartButton", "%d", {1}}, {"IsHost", "%d", {0}}},
         "start",
         std::nullopt},
        // The seconds to the next round show only while one is coming.
        {"Spectate.gfx", {{"SetSpectateText", "%d", {5}}, {"SetTimer", "%f", {4.0}}}, "next", u"Next round in 4"},
        {"Spectate.gfx", {{"SetSpectateText", "%d", {11}}, {"SetTimer", "%f", {9.0}}}, "next", u"Next round in 9"},
        {"Spectate.gfx", {{"SetSpectateText", "%d", {2}}, {"SetTimer", "%f", {4.0}}}, "next", std::nullopt},
        {"Spectate.gfx", {{"SetSpectateText", "%d", {12}}, {"SetTimer", "%f", {4.0}}}, "next", std::nullopt},
        // The quick menu names the mode, the round's length and the player limit.
        {"SpectateQuickmenu.gfx", {{"SetSpectateGuiState", "%d, %d, %d, %d", {0, 291, 6, 512}}}, "mode", u"Deathmatch"},
        {"SpectateQuickmenu.gfx", {{"SetSpectateGuiState", "%d, %d, %d, %d", {0, 291, 6, 512}}}, "time",
         u"Round length 4:51"},
        {"SpectateQuickmenu.gfx", {{"SetSpectateGuiState", "%d, %d, %d, %d", {0, 291, 6, 512}}}, "limit",
         u"Maximum players: 6"},
        {"SpectateQuickmenu.gfx", {{"SetSpectateGuiState", "%d, %d, %d, %d", {3, 0, 1, 0}}}, "mode", u"Tutorial"},
        {"SpectateQuickmenu.gfx", {{"SetSpectateGuiState", "%d, %d, %d, %d", {3, 0, 1, 0}}}, "time", std::nullopt},
        // The lobby names the player's city.
        {"GameLobbyMenu.gfx", {{"SetActiveLocation", "%d", {1}}}, "activeName", u"Mansion"},
        {"GameLobbyMenu.gfx", {{"SetActiveLocation", "%d", {0}}}, "active", u"Your city:"},
        // A mission in words, with its number when it has one and its blocks' colour when it asks one.
        {"DPCChallenges.gfx", {{"SetDPCMission", "%d, %d, %d", {0, 2, 6}}}, "mission", u"Full lines to make: 2"},
        {"DPCChallenges.gfx", {{"SetDPCMission", "%d, %d, %d", {0, 2, 6}}}, "missionAlone", std::nullopt},
        {"DPCChallenges.gfx", {{"SetDPCMission", "%d, %d, %d", {0, 2, 6}}}, "missionKind", std::nullopt},
        {"DPCChallenges.gfx", {{"SetDPCMission", "%d, %d, %d", {10, -1, 1}}}, "missionAlone",
         u"Clear every block of this colour from your board"},
        {"DPCChallenges.gfx", {{"SetDPCMission", "%d, %d, %d", {10, -1, 1}}}, "mission", std::nullopt},
        {"DPCChallenges.gfx", {{"SetDPCMission", "%d, %d, %d", {13, 12, 3}}}, "missionKind", u"Blocks: Disrupt"},
        // The ability menu names what each resource buys at its level.
        {"ResourceAbilityMenuPC.gfx",
         {{"ShowStrategyMenu", "%d, %d, %d", {0, 0, 0}}, {"UpdateStarLevels", "%d, %d, %d, %d, %d", {2, 0, 0, 3, 0}}},
         "rivalFirstBuys", u"Triple missile"},
        {"ResourceAbilityMenuPC.gfx",
         {{"ShowStrategyMenu", "%d, %d, %d", {0, 0, 0}}, {"UpdateStarLevels", "%d, %d, %d, %d, %d", {2, 0, 0, 3, 0}},
          {"SetAmountsNeeded", "%d, %d, %d, %d", {0, 2000, 2000, 0}}},
         "rivalSecondNeeds", u"Collect 2000 first"},
        {"ResourceAbilityMenuPC.gfx",
         {{"ShowStrategyMenu", "%d, %d, %d", {0, 0, 0}}, {"UpdateStarLevels", "%d, %d, %d, %d, %d", {2, 0, 0, 3, 0}},
          {"SetAmountsNeeded", "%d, %d, %d, %d", {0, 2000, 2000, 0}}},
         "rivalSecondBuys", std::nullopt},
        // The amount to collect first is the one the game gives, by the rules' costs.
        {"ResourceAbilityMenuPC.gfx",
         {{"ShowStrategyMenu", "%d, %d, %d", {0, 0, 0}}, {"UpdateStarLevels", "%d, %d, %d, %d, %d", {0, 0, 0, 0, 0}},
          {"SetAmountsNeeded", "%d, %d, %d, %d", {3000, 2000, 2500, 2000}}},
         "rivalFirstNeeds", u"Collect 3000 first"},
        {"ResourceAbilityMenuPC.gfx",
         {{"ShowStrategyMenu", "%d, %d, %d", {0, 0, 0}}, {"UpdateStarLevels", "%d, %d, %d, %d, %d", {1, 0, 0, 0, 0}},
          {"SetAmountsNeeded", "%d, %d, %d, %d", {3000, 2000, 2500, 2000}}},
         "rivalFirstBuys", std::nullopt},
        {"ResourceAbilityMenuPC.gfx",
         {{"ShowStrategyMenu", "%d, %d, %d", {1, 0, 0}}, {"UpdateStarLevels", "%d, %d, %d, %d, %d", {0, 1, 0, 0, 0}},
          {"SetAmountsNeeded", "%d, %d, %d, %d", {3000, 0, 2500, 2500}}},
         "ownSecondNeeds", u"Collect 2500 first"},
        {"ResourceAbilityMenuPC.gfx",
         {{"ShowStrategyMenu", "%d, %d, %d", {1, 0, 1}}, {"UpdateStarLevels", "%d, %d, %d, %d, %d", {2, 1, 0, 3, 1}}},
         "ownFirstBuys", u"Star generator"},
        {"ResourceAbilityMenuPC.gfx",
         {{"ShowStrategyMenu", "%d, %d, %d", {1, 0, 1}}, {"UpdateStarLevels", "%d, %d, %d, %d, %d", {2, 1, 0, 3, 1}}},
         "ownSecondBuys", u"Missile reflector"},
        // Each broken record by its name.
        {"ResultsScreen.gfx", {{"SetResults", "%d, %d, %f, %d, %f, %d, %f", {1, 11, 3.0, 0, 6310.0, -1, 0.0}}},
         "record1", u"Most kills: 3"},
        {"ResultsScreen.gfx", {{"SetResults", "%d, %d, %f, %d, %f, %d, %f", {1, 11, 3.0, 0, 6310.0, -1, 0.0}}},
         "record2", u"Biggest explosion: 6310"},
        {"ResultsScreen.gfx", {{"SetResults", "%d, %d, %f, %d, %f, %d, %f", {1, 11, 3.0, 0, 6310.0, -1, 0.0}}},
         "record3", std::nullopt},
        {"ResultsScreen.gfx", {{"SetResults", "%d, %d, %f, %d, %f, %d, %f", {2, -1, 0.0, -1, 0.0, -1, 0.0}}},
         "records", std::nullopt},
        // The unreadable profile's popup names it, whatever its name.
        {"InfoBox.gfx", {{"SetInfoArgument", "%ls", {std::u16string(u"0")}}, {"ShowInfoScreen", "%d", {27}}}, "named",
         u"0"},
        {"InfoBox.gfx", {{"ShowInfoScreen", "%d", {27}}}, "named", std::nullopt},
    };
    // The tutorial's tally of abilities tried says how many of the twelve, each page counted once
    // however often it is reported.
    Case tally{"TutorialAbilityEncyclopediaProgressFeedback.gfx", {}, "tried", u"Abilities tried: 12 of 12"};
    for (const std::int32_t page : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 3})
        tally.calls.push_back({"AddCompletedAbility", "%d", {page}});
    cases.push_back(tally);
    cases.push_back({"TutorialAbilityEncyclopediaProgressFeedback.gfx", {{"AddCompletedAbility", "%d", {9}}}, "tried",
                     u"Abilities tried: 1 of 12"});
    // Every code the game shows has a line of its own; 1, the host's own lobby, says what his start
    // does on two.
    for (const std::int32_t code : {0, 1, 2, 5, 6, 7, 8, 10, 11, 12}) {
        const auto text = english.texts.find(u"$Gui_Spectate" + utf8ToUtf16(std::to_string(code)));
        ASSERT_NE(text, english.texts.end()) << code;
        cases.push_back({"Spectate.gfx", {{"SetSpectateText", "%d", {code}}}, code == 1 ? "start" : "why", text->second});
    }
    cases.push_back({"Spectate.gfx", {{"SetSpectateText", "%d", {1}}}, "why", std::nullopt});

    // Every language's text must fit; the words are checked in English.
    for (const std::string language : {"en", "de", "es", "fr", "it", "pl", "su", "sv"}) {
        ShippedTexts translator(language);
        for (const Case& c : cases) {
            SCOPED_TRACE(language + " " + c.movie + " " + c.element + " after " + c.calls.back().method);
            MovieData data = parsed(c.movie);
            for (auto& [textName, text] : data.texts)
                translator.translate(text, std::u16string(text));
            const std::optional<float> pixelsPerUnit = pixelsPerUnitOn(data, c.movie, SMALLEST_SCREEN);
            const std::int32_t placedWidth = pixelsPerUnit ? static_cast<std::int32_t>(static_cast<float>(data.width) * *pixelsPerUnit) : 0;
            const std::int32_t placedHeight = pixelsPerUnit ? static_cast<std::int32_t>(static_cast<float>(data.height) * *pixelsPerUnit) : 0;
            const auto definition = std::make_shared<MovieDef>(c.movie, std::move(data), nullptr, recording.config);
            const auto view = definition->createInstance(MovieDef::FirstFrame::RunNow);
            for (const Call& call : c.calls) {
                std::optional<std::u16string> result;
                ASSERT_TRUE(view->invoke(call.method, call.format, call.arguments, result)) << call.method;
            }
            const auto& elements = definition->data().elements;
            const auto element = std::find_if(elements.begin(), elements.end(),
                                              [&](const ElementDefinition& e) { return e.id == c.element; });
            ASSERT_NE(element, elements.end());
            const auto index = static_cast<std::size_t>(element - elements.begin());
            EXPECT_EQ(view->isShown(index), c.shown.has_value());
            if (!c.shown)
                continue;
            if (language == "en") {
                EXPECT_EQ(utf16ToUtf8(view->elementText(index)), utf16ToUtf8(*c.shown));
            }
            if (!pixelsPerUnit)
                continue;
            Viewport viewport;
            viewport.bufferWidth = 640;
            viewport.bufferHeight = 480;
            viewport.width = std::min(placedWidth, 640);
            viewport.height = std::min(placedHeight, 480);
            view->setViewport(viewport);
            view->display();
            EXPECT_EQ(glyphsPerElement(*recording.renderer)[static_cast<std::int32_t>(index)], letterCount(view->elementText(index)))
                << "not all of \"" << utf16ToUtf8(view->elementText(index)) << "\" fits";
        }
    }
}

namespace {

// A player's name as long as a profile's may be, with blanks, and a hosted game's as long as its
// field takes.
const std::u16string LONGEST_NAME = u"Magnus Wikström";
const std::u16string LONGEST_GAME = u"Magnus Wikström's game";

const std::vector<std::string> LANGUAGES = {"en", "de", "es", "fr", "it", "pl", "su", "sv"};

struct FillingCall {
    std::string method;
    std::string format;
    std::vector<Value> arguments;
};

// What the game puts into a movie at its longest: each variable a label or button shows, as it shows
// it, and the calls that fill its lists with rows of every kind.
struct Filling {
    std::map<std::string, std::u16string> variables;
    std::vector<FillingCall> calls;
};

// The tutorial's tally at its longest: every one of the twelve encyclopedia pages ticked off.
std::vector<FillingCall> everyAbilityTried()
{
    std::vector<FillingCall> calls;
    for (std::int32_t page = 0; page < 12; ++page)
        calls.push_back({"AddCompletedAbility", "%d", {page}});
    return calls;
}

const std::map<std::string, Filling>& longestFillings()
{
    const std::u16string amount = u"6000"; // a resource's most
    static const std::map<std::string, Filling> fillings = {
        {"Chat.gfx",
         {{},
          {{"AddStatusMessage", "%ls, %d", {LONGEST_NAME, 0}}, {"AddStatusMessage", "%ls, %d", {LONGEST_NAME, 1}},
           {"AddStatusMessage", "%ls, %d", {LONGEST_NAME, 2}}, {"AddStatusMessage", "%ls, %d", {LONGEST_NAME, 4}},
           {"AddStatusMessage", "%ls, %d", {LONGEST_NAME, 5}},
           {"AddChatMessage", "%ls, %ls", {LONGEST_NAME, std::u16string(u"gg")}}}}},
        {"CityInfo.gfx",
         {{{"playerName", LONGEST_NAME}, {"dpcScore", u"9999"}, {"dpcTime", u"0:10"}, {"killScore", u"99"}}, {}}},
        {"DPCChallenges.gfx",
         {{{"missionValue", u"99"}},
          {{"AddComboTransformation", "%d, %d, %d, %d, %d", {99, 1, 0, 0, -1}},
           {"AddComboTransformation", "%d, %d, %d, %d, %d", {99, 0, 1, 0, -1}},
           {"AddComboTransformation", "%d, %d, %d, %d, %d", {99, 0, 0, 1, -1}},
           {"AddComboTransformation", "%d, %d, %d, %d, %d", {0, 1, 0, 1, 99}}}}},
        {"DPCChallengesTimer.gfx", {{{"seconds", u"99"}}, {}}},
        {"DPCDeathMatchRespawnTimer.gfx", {{{"seconds", u"99"}}, {}}},
        {"DeathmatchCounter.gfx", {{{"seconds", u"10:00"}}, {}}},
        {"GameLobbyMenu.gfx",
         {{{"name.0", LONGEST_NAME}, {"name.1", LONGEST_NAME}, {"name.2", LONGEST_NAME}, {"name.3", LONGEST_NAME},
           {"name.4", LONGEST_NAME}, {"name.5", LONGEST_NAME}},
          {{"AddLocation", "%d", {0}}, {"AddLocation", "%d", {1}}, {"AddLocation", "%d", {8}},
           {"AddLocation", "%d", {9}}, {"AddLocation", "%d", {10}}, {"AddLocation", "%d", {11}}}}},
        {"InfoBox.gfx", {{{"argument", LONGEST_NAME}}, {}}},
        {"MainMenu.gfx", {{{"profileName", LONGEST_NAME}}, {}}},
        {"MainMenuLogo.gfx", {{{"buildText", u"10.10.10"}}, {}}},
        {"Options.gfx",
         {{}, {{"AddValidResolution", "%d, %d", {2560, 1440}}, {"AddValidAALevel", "%d", {16}}}}},
        {"PauseMenu.gfx",
         {{{"opponent1", LONGEST_NAME}, {"opponent2", LONGEST_NAME}, {"opponent3", LONGEST_NAME},
           {"opponent4", LONGEST_NAME}, {"opponent5", LONGEST_NAME}},
          {}}},
        {"ProfileMenu.gfx", {{}, {{"AddProfile", "%ls, %d", {LONGEST_NAME, 1}}}}},
        {"ResourceAbilityMenuPC.gfx",
         {{{"attackNeeded", amount}, {"boostNeeded", amount}, {"disruptNeeded", amount}, {"defenseNeeded", amount}}, {}}},
        {"ResourceBar.gfx",
         {{{"res.attack", amount}, {"res.boost", amount}, {"res.defense", amount}, {"res.disrupt", amount},
           {"missileBoostsLeft", u"10"}, {"dpcScore", u"9999"}},
          {}}},
        {"ResultsScreen.gfx",
         {{{"place", u"6"}, {"value1", u"99999"}, {"value2", u"99999"}, {"value3", u"99999"}}, {}}},
        {"ScoreBoard_deathmatch.gfx",
         {{}, {{"AddPlayer", "%d, %d, %ls, %d, %d, %d, %d, %d, %d, %d", {0, 6, LONGEST_NAME, 99, 99, 999, 999, 1, 1, 99}}}}},
        {"ServerList.gfx",
         {{},
          {{"AddGame", "%s,%d,%ls,%d,%d,%d,%d,%d,%f,%f",
            {std::string("127.0.0.1"), 7, LONGEST_GAME, 0, 6, 6, 0, 4, 0.0, 0.0}}}}},
        {"SetComboSize.gfx", {{{"comboCount", u"99"}}, {}}},
        {"SetCountDownTime.gfx", {{{"seconds", u"3"}}, {}}},
        {"Spectate.gfx", {{{"timer", u"10"}}, {}}},
        {"SpectateQuickmenu.gfx", {{{"time", u"10:00"}, {"limit", u"6"}}, {}}},
        {"TargetingSystem.gfx",
         {{},
          {{"AddMissile", "%d, %d", {7, 1}}, {"SetReflectable", "%d, %d, %d", {7, 1, 6000}}, {"AddMissile", "%d, %d", {8, 0}},
           {"UpdateMissile", "%d, %f", {8, 0.5}}}}},
        {"TutorialAbilityEncyclopediaProgressFeedback.gfx", {{}, everyAbilityTried()}},
    };
    return fillings;
}

// The texts a text name with "{variable}" may name, each by the variable's value that names it.
std::vector<std::u16string> namedBy(const std::string& textName, const MovieData& data)
{
    const std::size_t open = textName.find('{');
    const std::size_t close = textName.find('}', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || close == std::string::npos)
        return {};
    const std::string prefix = textName.substr(0, open);
    const std::string suffix = textName.substr(close + 1);
    std::vector<std::u16string> values;
    for (const auto& [name, text] : data.texts) {
        if (name.size() > prefix.size() + suffix.size() && name.starts_with(prefix) && name.ends_with(suffix))
            values.push_back(utf8ToUtf16(name.substr(prefix.size(), name.size() - prefix.size() - suffix.size())));
    }
    return values;
}

// The movie with every element shown whatever its show= says, each variable a label or button shows
// at its longest; one copy for each text a "{variable}" names (the longest list of them sets the count,
// the shorter ones start over).
std::vector<MovieData> everyTextShown(const std::string& name, MovieData data)
{
    const auto filling = longestFillings().find(name);
    std::map<std::string, std::vector<std::u16string>> choices;
    for (ElementDefinition& element : data.elements) {
        element.showVariable.clear();
        element.holdFrames = 0;
        if (element.kind != ElementKind::Label && element.kind != ElementKind::Button)
            continue;
        if (!element.variable.empty()) {
            const bool known = filling != longestFillings().end() && filling->second.variables.contains(element.variable);
            EXPECT_TRUE(known) << name << ": what does the game put in " << element.variable << "?";
            if (known)
                data.variables[element.variable] = filling->second.variables.at(element.variable);
        }
        const std::size_t open = element.text.find('{');
        if (open != std::string::npos)
            choices[element.text.substr(open + 1, element.text.find('}') - open - 1)] = namedBy(element.text, data);
    }
    std::size_t count = 1;
    for (const auto& [variable, values] : choices)
        count = std::max(count, values.size());
    std::vector<MovieData> copies;
    for (std::size_t i = 0; i < count; ++i) {
        for (const auto& [variable, values] : choices) {
            if (!values.empty())
                data.variables[variable] = values[i % values.size()];
        }
        copies.push_back(data);
    }
    return copies;
}

} // namespace

// Every text every movie shows, its own and what the game puts in at its longest (a player's name
// as long as a profile takes, the largest amounts, every row kind of its lists), fits its element
// whole where the game places the movie on a 640 x 480 screen, in every language: nothing ends in
// an ellipsis but the oldest row a list that scrolls back shows, and no line starts with a colon, semicolon, exclamation or question mark or closing
// guillemet cut off from its word.
TEST(ShippedMoviesTest, EveryTextEveryMovieShowsFitsAt640x480InEveryLanguage)
{
    RecordingRenderer recording;
    for (const std::string& language : LANGUAGES) {
        ShippedTexts translator(language);
        for (const std::string& name : shippedMovies()) {
            MovieData data = parsed(name);
            const std::optional<float> pixelsPerUnit = pixelsPerUnitOn(data, name, SMALLEST_SCREEN);
            if (name == FONT_LIBRARY || !pixelsPerUnit)
                continue;
            for (auto& [textName, text] : data.texts)
                translator.translate(text, std::u16string(text));
            const auto placed = [&](std::int32_t units) {
                return static_cast<std::int32_t>(static_cast<float>(units) * *pixelsPerUnit);
            };
            Viewport viewport;
            viewport.bufferWidth = 640;
            viewport.bufferHeight = 480;
            viewport.width = std::min(placed(data.width), 640);
            viewport.height = std::min(placed(data.height), 480);
            const auto filling = longestFillings().find(name);
            for (MovieData& shown : everyTextShown(name, std::move(data))) {
                const auto definition = std::make_shared<MovieDef>(name, std::move(shown), nullptr, recording.config);
                const auto view = definition->createInstance(MovieDef::FirstFrame::RunNow);
                for (const FillingCall& call : filling == longestFillings().end() ? std::vector<FillingCall>{} : filling->second.calls) {
                    std::optional<std::u16string> result;
                    ASSERT_TRUE(view->invoke(call.method, call.format, call.arguments, result)) << name << " " << call.method;
                }
                view->setViewport(viewport);
                view->display();
                std::map<std::size_t, std::u16string> drawn;
                // The first glyph of each drawn line, which steps back to the left, per element.
                std::map<std::size_t, std::u16string> lineStarts;
                std::map<std::size_t, float> lastX;
                for (const Quad& quad : recording.renderer->lastQuads()) {
                    if (quad.kind != Quad::Kind::Glyph)
                        continue;
                    const auto element = static_cast<std::size_t>(quad.element);
                    if (!lastX.contains(element) || quad.area.x < lastX[element])
                        lineStarts[element] += static_cast<char16_t>(quad.character);
                    lastX[element] = quad.area.x;
                    drawn[element] += static_cast<char16_t>(quad.character);
                }
                const auto& elements = definition->data().elements;
                for (std::size_t i = 0; i < elements.size(); ++i) {
                    const std::u16string text = view->elementText(i);
                    const bool textElement = elements[i].kind == ElementKind::Label || elements[i].kind == ElementKind::Button;
                    const bool whole = textElement                 ? drawn[i] == letters(text)
                                       : elements[i].scrollsBack() ? showsNewestRowsWhole(*view, i, drawn[i])
                                                                   : drawn[i].find(static_cast<char16_t>(TextFitter::ELLIPSIS)) == std::u16string::npos;
                    EXPECT_TRUE(whole) << language << " " << name << " " << elements[i].id << ": \"" << utf16ToUtf8(text)
                                       << "\" drawn as \"" << utf16ToUtf8(drawn[i]) << "\"";
                    // A sign French sets apart from its word by a blank stays on its word's line.
                    EXPECT_EQ(lineStarts[i].find_first_of(u":;!?\u00BB"), std::u16string::npos)
                        << language << " " << name << " " << elements[i].id << ": a line of \"" << utf16ToUtf8(text)
                        << "\" starts with a sign";
                }
            }
        }
    }
}

// The texts a player reads line by line keep the lines they are written in, whole, on every screen the
// options offer and in every language: a table's column heads one line each, each mouse line of the
// ability menu the action on one and the button and key that fire it on the next, the tutorial's
// tally of abilities tried, at twelve of twelve, on one, and so what stands in the lobby's start
// button's place until the host is ready, as a button's text would. A word wrapped off its line (a column's unit,
// a key, the tally's twelve) reads as a line of its own. The test of every text only counts letters,
// which a wrap keeps, so a box tall enough for two lines lets such a text break unseen but here.
TEST(ShippedMoviesTest, TextsWrittenLineByLineKeepTheirLinesOnEveryScreenInEveryLanguage)
{
    const std::map<std::string, std::vector<std::string>> lineByLine = {
        {"TutorialAbilityEncyclopediaProgressFeedback.gfx", {"tried"}},
        {"GameLobbyMenu.gfx", {"readyFirstText"}},
        {"ScoreBoard_deathmatch.gfx", {"hName", "hKills", "hDeaths", "hLife"}},
        {"ResourceAbilityMenuPC.gfx",
         {"rivalMouseUsualFirst", "rivalMouseUsualSecond", "rivalMouseSwappedFirst", "rivalMouseSwappedSecond",
          "ownMouseUsualFirst", "ownMouseUsualSecond", "ownMouseSwappedFirst", "ownMouseSwappedSecond"}}};
    const ScreenSize screens[] = {SMALLEST_SCREEN, {800.0f, 600.0f}, {1024.0f, 768.0f}, {1280.0f, 720.0f},
                                  {1280.0f, 800.0f}, {1280.0f, 1024.0f}, {1920.0f, 1080.0f}};
    RecordingRenderer recording;
    for (const std::string& language : LANGUAGES) {
        ShippedTexts translator(language);
        for (const auto& [name, ids] : lineByLine) {
            MovieData data = parsed(name);
            for (auto& [textName, text] : data.texts)
                translator.translate(text, std::u16string(text));
            // Every element shown, the variants of a panel over each other.
            const auto definition =
                std::make_shared<MovieDef>(name, std::move(everyTextShown(name, std::move(data)).front()), nullptr, recording.config);
            const auto view = definition->createInstance(MovieDef::FirstFrame::RunNow);
            const auto filling = longestFillings().find(name);
            for (const FillingCall& call : filling == longestFillings().end() ? std::vector<FillingCall>{} : filling->second.calls) {
                std::optional<std::u16string> result;
                ASSERT_TRUE(view->invoke(call.method, call.format, call.arguments, result)) << name << " " << call.method;
            }
            for (const ScreenSize screen : screens) {
                const float scale = pixelsPerUnitOn(definition->data(), name, screen).value_or(1.0f);
                Viewport viewport;
                viewport.bufferWidth = static_cast<std::int32_t>(screen.width);
                viewport.bufferHeight = static_cast<std::int32_t>(screen.height);
                viewport.width = static_cast<std::int32_t>(std::min(static_cast<float>(definition->data().width) * scale, screen.width));
                viewport.height = static_cast<std::int32_t>(std::min(static_cast<float>(definition->data().height) * scale, screen.height));
                view->setViewport(viewport);
                view->display();
                for (const std::string& id : ids) {
                    const std::size_t index = elementIndex(*view, id);
                    const DrawnText drawn = drawnText(*recording.renderer, index);
                    const std::u16string text = view->elementText(index);
                    const auto written = static_cast<std::size_t>(std::count(text.begin(), text.end(), u'\n')) + 1;
                    EXPECT_TRUE(drawn.lines == written && drawn.characters == letters(text))
                        << language << " " << name << " " << id << " at " << screen.width << "x" << screen.height << ": \""
                        << utf16ToUtf8(text) << "\" drawn on " << drawn.lines << " lines as \"" << utf16ToUtf8(drawn.characters) << "\"";
                }
            }
        }
    }
}

namespace {

// A margin that the letters of one kind of element keep inside a box, in every language.
struct Margin {
    // In the movie's units, from the box's left and right edges.
    float units = 0.0f;
    std::vector<ScreenSize> screens;
    // The game's longest texts (longestFillings) are put in first.
    bool filled = false;
    // The element whose rectangle the element's letters keep the margin in, when it is of the kind.
    std::function<std::optional<std::size_t>(const std::vector<ElementDefinition>& elements, std::size_t element)> box;
    // What the box is called in a failure's message.
    const char* boxName = "";
};

// Walks every shipped movie in every language, each of its variants with every text shown, on each of
// the margin's screens: every letter of each shown element of the kind stands the margin in from its
// box's edges. Gives how many elements it checked.
std::size_t expectMarginsInEveryLanguage(const Margin& margin)
{
    RecordingRenderer recording;
    std::size_t checked = 0;
    for (const std::string& language : LANGUAGES) {
        ShippedTexts translator(language);
        for (const std::string& name : shippedMovies()) {
            MovieData data = parsed(name);
            if (name == FONT_LIBRARY || !pixelsPerUnitOn(data, name, SMALLEST_SCREEN))
                continue;
            for (auto& [textName, text] : data.texts)
                translator.translate(text, std::u16string(text));
            for (MovieData& shown : everyTextShown(name, std::move(data))) {
                const auto definition = std::make_shared<MovieDef>(name, std::move(shown), nullptr, recording.config);
                const auto& elements = definition->data().elements;
                std::vector<std::pair<std::size_t, std::size_t>> boxed;
                for (std::size_t i = 0; i < elements.size(); ++i)
                    if (const std::optional<std::size_t> box = margin.box(elements, i))
                        boxed.emplace_back(i, *box);
                if (boxed.empty())
                    continue;
                const auto view = definition->createInstance(MovieDef::FirstFrame::RunNow);
                const auto filling = longestFillings().find(name);
                if (margin.filled && filling != longestFillings().end())
                    for (const FillingCall& call : filling->second.calls) {
                        std::optional<std::u16string> result;
                        EXPECT_TRUE(view->invoke(call.method, call.format, call.arguments, result)) << name << " " << call.method;
                    }
                for (const ScreenSize screen : margin.screens) {
                    const float pixelsPerUnit = *pixelsPerUnitOn(definition->data(), name, screen);
                    Viewport viewport;
                    viewport.bufferWidth = static_cast<std::int32_t>(screen.width);
                    viewport.bufferHeight = static_cast<std::int32_t>(screen.height);
                    viewport.width = static_cast<std::int32_t>(std::min(static_cast<float>(definition->data().width) * pixelsPerUnit, screen.width));
                    viewport.height = static_cast<std::int32_t>(std::min(static_cast<float>(definition->data().height) * pixelsPerUnit, screen.height));
                    view->setViewport(viewport);
                    view->display();
                    const std::vector<PixelRect> rects = view->layout();
                    const float pixels = margin.units * pixelsPerUnit;
                    for (const auto& [i, box] : boxed) {
                        if (!view->isShown(i))
                            continue;
                        ++checked;
                        const PixelRect& edges = rects[box];
                        const auto outside = std::count_if(recording.renderer->lastQuads().begin(), recording.renderer->lastQuads().end(),
                            [&](const Quad& quad) {
                                return quad.kind == Quad::Kind::Glyph && static_cast<std::size_t>(quad.element) == i &&
                                       (quad.area.x < edges.x + pixels || quad.area.x + quad.area.width > edges.x + edges.width - pixels);
                            });
                        EXPECT_EQ(outside, 0) << language << " " << name << " " << elements[i].id << " at " << screen.width << "x"
                                              << screen.height << ": \"" << utf16ToUtf8(view->elementText(i))
                                              << "\" reaches within " << pixels << " pixels of its " << margin.boxName << "'s edge";
                    }
                }
            }
        }
    }
    return checked;
}

} // namespace

// Every popup's title keeps a margin inside its popup in every language, on the smallest screen and a
// large one: its letters stand at least 16 of the movie's units in from the popup's left and right
// edges, however long the language makes it. A title is a label in the titles' font standing in a
// filled panel.
TEST(ShippedMoviesTest, EveryPopupsTitleKeepsAMarginInEveryLanguage)
{
    const auto popupOfTitle = [](const std::vector<ElementDefinition>& elements, std::size_t i) -> std::optional<std::size_t> {
        const ElementDefinition& element = elements[i];
        if (element.kind != ElementKind::Label || element.font != "$Body_1" || element.parent < 0)
            return std::nullopt;
        const auto popup = static_cast<std::size_t>(element.parent);
        if (elements[popup].kind != ElementKind::Panel || (elements[popup].color >> 24) == 0)
            return std::nullopt;
        return popup;
    };
    EXPECT_GT(expectMarginsInEveryLanguage({.units = 16.0f,
                                            .screens = {SMALLEST_SCREEN, {1920.0f, 1080.0f}},
                                            .box = popupOfTitle,
                                            .boxName = "popup"}),
        0u);
}

// Every button's text keeps a margin inside its button in every language, on the smallest screen and
// the 800 x 600 one, where a long text is drawn smallest: its letters stand at least 8 of the movie's
// units in from the button's left and right edges, however long the language or what the game puts in
// makes it, so no word runs from one edge to the other.
TEST(ShippedMoviesTest, EveryButtonsTextKeepsAMarginInEveryLanguage)
{
    const auto button = [](const std::vector<ElementDefinition>& elements, std::size_t i) -> std::optional<std::size_t> {
        return elements[i].kind == ElementKind::Button ? std::optional<std::size_t>(i) : std::nullopt;
    };
    EXPECT_GT(expectMarginsInEveryLanguage({.units = 8.0f,
                                            .screens = {SMALLEST_SCREEN, {800.0f, 600.0f}},
                                            .filled = true,
                                            .box = button,
                                            .boxName = "button"}),
        0u);
}

// The resource panel shows each of the four amounts the game sends it, at 0 and above, beside its
// word, on every screen from 640 x 480 to 1280 x 1024, where the game draws it at its authored scale.
TEST(ShippedMoviesTest, TheResourcePanelShowsEveryAmountBesideItsWord)
{
    RecordingRenderer recording;
    const std::string kinds[] = {"attack", "boost", "defense", "disrupt"};
    const std::u16string words[] = {u"$Gui_Attack2", u"$Gui_Boost2", u"$Gui_Defense2", u"$Gui_Disrupt2"};
    const std::vector<std::vector<std::int32_t>> amountSets = {{0, 0, 0, 0}, {1234, 2345, 3456, 4567}, {6000, 0, 6000, 0}};
    for (const std::string language : {"en", "de"}) {
        ShippedTexts translator(language);
        MovieData data = parsed("ResourceBar.gfx");
        for (auto& [textName, text] : data.texts)
            translator.translate(text, std::u16string(text));
        const auto definition = std::make_shared<MovieDef>("ResourceBar.gfx", std::move(data), nullptr, recording.config);
        for (const auto& [width, height] : {std::pair{640, 480}, std::pair{800, 600}, std::pair{1280, 720}, std::pair{1280, 1024}}) {
            for (const std::vector<std::int32_t>& amounts : amountSets) {
                SCOPED_TRACE(language + " " + std::to_string(width) + "x" + std::to_string(height) + " " +
                             std::to_string(amounts[1]));
                const auto view = definition->createInstance(MovieDef::FirstFrame::RunNow);
                std::optional<std::u16string> result;
                for (std::size_t i = 0; i < 4; ++i)
                    ASSERT_TRUE(view->invoke("ResourceUpdate", "%s, %d", {kinds[i], amounts[i]}, result));
                Viewport viewport;
                viewport.bufferWidth = width;
                viewport.bufferHeight = height;
                const float pixelsPerUnit = static_cast<float>(width) / 1024.0f;
                viewport.width = static_cast<std::int32_t>(static_cast<float>(definition->data().width) * pixelsPerUnit);
                viewport.height = static_cast<std::int32_t>(static_cast<float>(definition->data().height) * pixelsPerUnit);
                view->setViewport(viewport);
                view->display();
                std::u16string drawn;
                for (const Quad& quad : recording.renderer->lastQuads()) {
                    if (quad.kind == Quad::Kind::Glyph)
                        drawn += static_cast<char16_t>(quad.character);
                }
                for (std::size_t i = 0; i < 4; ++i) {
                    std::u16string word = translator.texts.at(words[i]);
                    std::erase(word, u' ');
                    EXPECT_NE(drawn.find(word + utf8ToUtf16(std::to_string(amounts[i]))), std::u16string::npos)
                        << kinds[i] << " in \"" << utf16ToUtf8(drawn) << "\"";
                }
            }
        }
    }
}

// A panel that stands over another screen until it is answered is read alone: the boxes of the popups,
// the pause menu, auto-match's progress and the panels over a running match that wait for the player
// (the dead puzzler's invitation, the round's results, the score board, an encyclopedia page) and the
// options, which the pause menu opens over the match, are opaque, so nothing behind them shows through. So is every panel and button drawn inside the box, and
// every fill the box's movie draws there, a list's stripes among them: the game draws its menus into a
// layer whose alpha the picture behind is blended by, and a translucent fill lowers that alpha even
// over an opaque box.
TEST(ShippedMoviesTest, APanelOverAnotherScreenHidesWhatIsBehindIt)
{
    RecordingRenderer recording;
    for (const std::string name : {"InfoBox.gfx", "PauseMenu.gfx", "AutoMatchMenu.gfx", "HowToDPC.gfx",
             "ResultsScreen.gfx", "ScoreBoard_deathmatch.gfx", "TutorialAbilityEncyclopedia.gfx", "Options.gfx"}) {
        const MovieData data = parsed(name);
        const auto box = std::find_if(data.elements.begin(), data.elements.end(),
                                      [](const ElementDefinition& element) { return element.id == "box"; });
        ASSERT_NE(box, data.elements.end()) << name;
        EXPECT_EQ(box->color >> 24, 0xFFu) << name << "'s box lets what is behind it show through";
        const auto boxIndex = static_cast<std::int32_t>(box - data.elements.begin());
        const auto insideBox = [&](const ElementDefinition& element) {
            for (std::int32_t parent = element.parent; parent >= 0; parent = data.elements[static_cast<std::size_t>(parent)].parent) {
                if (parent == boxIndex)
                    return true;
            }
            return false;
        };
        for (const ElementDefinition& element : data.elements) {
            const bool filled = element.kind == ElementKind::Panel || element.kind == ElementKind::Button;
            const std::uint32_t alpha = element.color >> 24;
            if (filled && insideBox(element)) {
                EXPECT_TRUE(alpha == 0xFFu || alpha == 0u) << name << "'s " << element.id << " is translucent";
            }
        }
        // What the movie draws inside the box is opaque too, its lists' stripes among it: each list
        // holds rows enough to be striped.
        const auto definition = std::make_shared<MovieDef>(name, MovieData(data), nullptr, recording.config);
        const auto view = definition->createInstance(MovieDef::FirstFrame::RunNow);
        const auto filling = longestFillings().find(name);
        for (int round = 0; round < 2 && filling != longestFillings().end(); ++round)
            for (const FillingCall& call : filling->second.calls) {
                std::optional<std::u16string> result;
                ASSERT_TRUE(view->invoke(call.method, call.format, call.arguments, result)) << name << " " << call.method;
            }
        Viewport viewport;
        viewport.bufferWidth = 1024;
        viewport.bufferHeight = 768;
        viewport.width = 1024;
        viewport.height = 768;
        view->setViewport(viewport);
        view->display();
        for (const Quad& quad : recording.renderer->lastQuads()) {
            const ElementDefinition& element = data.elements[static_cast<std::size_t>(quad.element)];
            if (quad.kind == Quad::Kind::Fill && insideBox(element)) {
                const std::uint32_t alpha = quad.color >> 24;
                EXPECT_TRUE(alpha == 0xFFu || alpha == 0u) << name << "'s " << element.id << " draws a translucent fill";
            }
        }
    }
}

// The resource panel, drawn at its authored scale from the screen's upper left corner, ends above the
// tutorial's speech bubble on every screen from 5:4 to 16:9: the panel grows with the screen's width,
// the bubble stands in the middle of its height.
TEST(ShippedMoviesTest, TheResourcePanelEndsAboveTheTutorialsBubble)
{
    const MovieData panel = parsed("ResourceBar.gfx");
    const MovieData tutorial = parsed("TutorialBasics.gfx");
    const auto bubble = std::find_if(tutorial.elements.begin(), tutorial.elements.end(),
                                     [](const ElementDefinition& element) { return element.id == "bubble"; });
    ASSERT_NE(bubble, tutorial.elements.end());
    for (const auto& [width, height] :
         {std::pair{640.0f, 480.0f}, std::pair{1280.0f, 1024.0f}, std::pair{1280.0f, 800.0f}, std::pair{1280.0f, 720.0f},
          std::pair{1920.0f, 1080.0f}}) {
        const float panelBottom = static_cast<float>(panel.height) * width / 1024.0f;
        const PixelRect bubbleRect =
            MovieLayout::place(tutorial, width, height)[static_cast<std::size_t>(bubble - tutorial.elements.begin())];
        EXPECT_LE(panelBottom, bubbleRect.y) << width << "x" << height;
    }
}

// The lobby and the round's countdown name the mode in the player's language: a single-player game as
// the single-player screen named it, a hosted one by the mode's own name, which no language leaves in
// English. The panel over the lobby and the pause menu names the mode, the time left and the player
// limit, and no role: the player there may be playing.
TEST(ShippedMoviesTest, TheModeIsNamedInThePlayersLanguageAsThePickerNamedIt)
{
    const std::u16string english = ShippedTexts().texts.at(u"$Gui_Mode0");
    for (const std::string& language : LANGUAGES) {
        SCOPED_TRACE(language);
        ShippedTexts translator(language);
        const auto shownTexts = [&](const std::string& name, const std::vector<FillingCall>& calls) {
            MovieData data = parsed(name);
            for (auto& [textName, text] : data.texts)
                translator.translate(text, std::u16string(text));
            const auto view = std::make_shared<MovieDef>(name, std::move(data), nullptr, RenderConfig{})
                                  ->createInstance(MovieDef::FirstFrame::RunNow);
            for (const FillingCall& call : calls) {
                std::optional<std::u16string> result;
                EXPECT_TRUE(view->invoke(call.method, call.format, call.arguments, result)) << call.method;
            }
            std::set<std::u16string> texts;
            const auto& elements = view->definition().data().elements;
            for (std::size_t i = 0; i < elements.size(); ++i) {
                if (elements[i].kind == ElementKind::Label && view->isShown(i))
                    texts.insert(view->elementText(i));
            }
            return texts;
        };
        const std::u16string solo = translator.texts.at(u"$SinglePlayer_SoloBrawl");
        const std::u16string hosted = translator.texts.at(u"$Gui_Mode0");
        const std::set<std::u16string> soloLobby = shownTexts("GameLobbyMenu.gfx", {{"SetGameMode", "%d, %d", {0, 1}}});
        EXPECT_TRUE(soloLobby.contains(solo));
        EXPECT_FALSE(soloLobby.contains(hosted));
        const std::set<std::u16string> hostedLobby = shownTexts("GameLobbyMenu.gfx", {{"SetGameMode", "%d, %d", {0, 0}}});
        EXPECT_TRUE(hostedLobby.contains(hosted));
        EXPECT_FALSE(hostedLobby.contains(solo));
        for (const auto& [singlePlayer, named, other] : {std::tuple{1, solo, hosted}, std::tuple{0, hosted, solo}}) {
            const std::set<std::u16string> countdown = shownTexts(
                "SetCountDownTime.gfx",
                {{"SetGameMode", "%d, %d", {0, singlePlayer}}, {"SetCountDownTime", "%d", {4}}});
            EXPECT_TRUE(countdown.contains(named)) << singlePlayer;
            EXPECT_FALSE(countdown.contains(other)) << singlePlayer;
        }
        if (language != "en") {
            EXPECT_NE(hosted, english);
        }
        const std::set<std::u16string> top =
            shownTexts("SpectateQuickmenu.gfx", {{"SetSpectateGuiState", "%d, %d, %d, %d", {0, 291, 6, 0}}});
        EXPECT_EQ(top.size(), 3u);
        EXPECT_TRUE(top.contains(hosted));
    }
}

// The rows the game adds read as words: the lobby's cities by name, the dead-puzzler challenge's
// combo transformations by what they counted.
TEST(ShippedMoviesTest, TheGamesRowsShowWhatTheyMean)
{
    ShippedTexts english;
    struct Row {
        std::vector<Value> arguments;
        std::string shown;
    };
    const struct {
        std::string movie;
        std::string method;
        std::string format;
        std::string list;
        std::vector<Row> rows;
    } cases[] = {
        {"GameLobbyMenu.gfx", "AddLocation", "%d", "cityList", {{{0}, "Harbour"}, {{1}, "Mansion"}, {{11}, "Citadel"}}},
        {"DPCChallenges.gfx", "AddComboTransformation", "%d, %d, %d, %d, %d", "combos",
         {{{3, 1, 0, 0, -1}, "Combos in one explosion: 3"},
          {{2, 0, 1, 0, -1}, "Full lines in one explosion: 2"},
          {{4, 0, 0, 1, -1}, "Chain steps in a row: 4"},
          {{0, 1, 0, 1, 12}, "Blocks in one explosion: 12"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.movie);
        MovieData data = parsed(c.movie);
        for (auto& [textName, text] : data.texts)
            english.translate(text, std::u16string(text));
        const auto definition = std::make_shared<MovieDef>(c.movie, std::move(data), nullptr, RenderConfig{});
        const auto view = definition->createInstance(MovieDef::FirstFrame::RunNow);
        for (const Row& row : c.rows) {
            std::optional<std::u16string> result;
            ASSERT_TRUE(view->invoke(c.method, c.format, row.arguments, result));
        }
        const auto& elements = definition->data().elements;
        const auto list = std::find_if(elements.begin(), elements.end(),
                                       [&](const ElementDefinition& e) { return e.id == c.list; });
        ASSERT_NE(list, elements.end());
        const auto& rows = view->rows(c.list);
        ASSERT_EQ(rows.size(), c.rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::optional<std::u16string> shown =
                view->rowText(static_cast<std::size_t>(list - elements.begin()), rows[i]);
            EXPECT_EQ(utf16ToUtf8(shown.value_or(u"(none)")), c.rows[i].shown);
        }
    }
}

// Each row of the dead-puzzler challenge's transformations says what it counts, so two rows of one kind
// read as two explosions, not as a count and its correction: in every language the counts of combos,
// full lines and blocks each say, in the same words, that they are what one explosion made, and every
// row stands whole on its one line where the game places the panel on a 640 x 480 screen, with the
// widest count it can carry (the HUD hands the counts over as 0 to 255): an ellipsis never takes the
// count.
TEST(ShippedMoviesTest, EachComboTransformationSaysWhatItCountsOnItsLineInEveryLanguage)
{
    const struct {
        std::vector<Value> arguments;
        bool countsOneExplosion;
    } rows[] = {
        {{255, 1, 0, 0, -1}, true}, {{255, 0, 1, 0, -1}, true}, {{255, 0, 0, 1, -1}, false}, {{0, 1, 0, 1, 255}, true}};
    RecordingRenderer recording;
    for (const std::string& language : LANGUAGES) {
        ShippedTexts translator(language);
        std::vector<std::u16string> explosionCounts;
        for (const auto& row : rows) {
            MovieData data = parsed("DPCChallenges.gfx");
            for (auto& [textName, text] : data.texts)
                translator.translate(text, std::u16string(text));
            const float scale = pixelsPerUnitOn(data, "DPCChallenges.gfx", SMALLEST_SCREEN).value_or(1.0f);
            Viewport viewport;
            viewport.bufferWidth = 640;
            viewport.bufferHeight = 480;
            viewport.width = static_cast<std::int32_t>(static_cast<float>(data.width) * scale);
            viewport.height = static_cast<std::int32_t>(static_cast<float>(data.height) * scale);
            const auto definition = std::make_shared<MovieDef>("DPCChallenges.gfx", std::move(data), nullptr, recording.config);
            const auto view = definition->createInstance(MovieDef::FirstFrame::RunNow);
            std::optional<std::u16string> result;
            ASSERT_TRUE(view->invoke("AddComboTransformation", "%d, %d, %d, %d, %d", row.arguments, result));
            view->setViewport(viewport);
            view->display();
            const std::size_t list = elementIndex(*view, "combos");
            const std::u16string shown = view->rowText(list, view->rows("combos").front()).value_or(u"");
            const DrawnText drawn = drawnText(*recording.renderer, list);
            EXPECT_TRUE(drawn.lines == 1 && drawn.characters == letters(shown))
                << language << ": \"" << utf16ToUtf8(shown) << "\" drawn on " << drawn.lines << " lines as \""
                << utf16ToUtf8(drawn.characters) << "\"";
            if (row.countsOneExplosion)
                explosionCounts.push_back(shown.substr(0, shown.find_last_of(u':')));
        }
        // The words the three end in before their colons, from a blank on: "in one explosion", say.
        std::u16string shared = explosionCounts.front();
        for (const std::u16string& count : explosionCounts) {
            while (!shared.empty() && !count.ends_with(shared))
                shared.erase(0, 1);
        }
        while (!shared.empty() && shared.front() != u' ')
            shared.erase(0, 1);
        EXPECT_FALSE(letters(shared).empty()) << language << ": \"" << utf16ToUtf8(explosionCounts.front())
                                              << "\" does not say which explosion it counts";
    }
}

// The radar names each missile flying in by its word alone: the number the game keys its row by
// means nothing to a player.
TEST(ShippedMoviesTest, TheRadarNamesAnIncomingMissileWithoutItsNumber)
{
    ShippedTexts english;
    RecordingRenderer recording;
    MovieData data = parsed("TargetingSystem.gfx");
    for (auto& [textName, text] : data.texts)
        english.translate(text, std::u16string(text));
    const auto definition = std::make_shared<MovieDef>("TargetingSystem.gfx", std::move(data), nullptr, recording.config);
    const auto view = definition->createInstance(MovieDef::FirstFrame::RunNow);
    std::optional<std::u16string> result;
    for (const std::int32_t id : {8, 12}) {
        ASSERT_TRUE(view->invoke("UpdateMissile", "%d, %f", {id, 0.25}, result));
        ASSERT_TRUE(view->invoke("AddMissile", "%d, %d", {id, 1}, result));
        ASSERT_TRUE(view->invoke("SetReflectable", "%d, %d, %d", {id, 0, 0}, result));
    }
    // The movie fills a square as high as the screen: 480, 600, 720 and 1024 lines.
    for (const std::int32_t height : {480, 600, 720, 1024}) {
        SCOPED_TRACE(height);
        Viewport viewport;
        viewport.bufferWidth = height * 5 / 4;
        viewport.bufferHeight = height;
        viewport.width = height * 5 / 4;
        viewport.height = height;
        view->setViewport(viewport);
        view->display();
        const auto& elements = definition->data().elements;
        std::u32string drawn;
        for (const Quad& quad : recording.renderer->lastQuads())
            if (quad.kind == Quad::Kind::Glyph && elements[static_cast<std::size_t>(quad.element)].id == "missiles")
                drawn += quad.character;
        EXPECT_EQ(utf16ToUtf8(std::u16string(drawn.begin(), drawn.end())), "MissileMissile");
    }
}

namespace {

class CommandLog : public CommandHandler {
public:
    void callback(MovieView&, const std::string& command, const std::string&) override { commands.push_back(command); }
    std::vector<std::string> commands;
};

// The shipped movie with its English texts, its commands written to the log, drawn by the config's
// renderer when it names one.
std::shared_ptr<MovieView> englishMovie(const std::string& name, const std::shared_ptr<CommandLog>& log,
                                        const RenderConfig& config = RenderConfig{})
{
    ShippedTexts english;
    MovieData data = parsed(name);
    for (auto& [textName, text] : data.texts)
        english.translate(text, std::u16string(text));
    const auto definition = std::make_shared<MovieDef>(name, std::move(data), log, config);
    return definition->createInstance(MovieDef::FirstFrame::RunNow);
}

void press(MovieView& view, std::int32_t key)
{
    InputEvent event;
    event.type = EventType::KeyDown;
    event.keyCode = key;
    view.handleEvent(event);
}

// The texts of the shown labels, in the order they are drawn.
std::vector<std::string> shownLabels(const MovieView& view)
{
    std::vector<std::string> texts;
    const auto& elements = view.definition().data().elements;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (elements[i].kind == ElementKind::Label && view.isShown(i))
            texts.push_back(utf16ToUtf8(view.elementText(i)));
    }
    return texts;
}

} // namespace

namespace {

// The middle of a shown element, where a click or the pointer reaches it.
InputEvent mouseAt(const MovieView& view, const std::string& id, EventType type)
{
    const auto& elements = view.definition().data().elements;
    const auto element = std::find_if(elements.begin(), elements.end(), [&](const ElementDefinition& e) { return e.id == id; });
    EXPECT_NE(element, elements.end()) << id;
    InputEvent event;
    event.type = type;
    if (element == elements.end())
        return event;
    const PixelRect rect = view.layout()[static_cast<std::size_t>(element - elements.begin())];
    event.x = static_cast<std::int32_t>(rect.centreX());
    event.y = static_cast<std::int32_t>(rect.centreY());
    return event;
}

} // namespace

// A player's name on a button stands where the player's language puts it: the pause menu offers to
// kick Bram as each language says it, not with the name tacked on after the verb.
TEST(ShippedMoviesTest, AKickedPlayersNameStandsWhereEachLanguagePutsIt)
{
    const std::pair<std::string, std::u16string> cases[] = {
        {"en", u"Kick Bram"}, {"de", u"Bram entfernen"}, {"es", u"Expulsar a Bram"}, {"fr", u"Exclure Bram"},
        {"it", u"Espelli Bram"}, {"pl", u"Wyrzuć Bram"}, {"su", u"Poista Bram"}, {"sv", u"Sparka Bram"}};
    for (const auto& [language, kick] : cases) {
        ShippedTexts translator(language);
        MovieData data = parsed("PauseMenu.gfx");
        for (auto& [textName, text] : data.texts)
            translator.translate(text, std::u16string(text));
        const auto view = std::make_shared<MovieDef>("PauseMenu.gfx", std::move(data), nullptr, RenderConfig{})
                              ->createInstance(MovieDef::FirstFrame::RunNow);
        std::optional<std::u16string> result;
        ASSERT_TRUE(view->invoke("NumberOfOpponents", "%d, %ls", {1, std::u16string(u"Bram")}, result));
        EXPECT_EQ(utf16ToUtf8(view->elementText(elementIndex(*view, "kick1"))), utf16ToUtf8(kick)) << language;
    }
}

// What the game keeps and sends reaches the screen: the city panel's sudden death, repairs and
// dead-puzzler score and payout time, the profile menu's closed create panel, the options' current
// resolution and anti-aliasing level, which games the server list shows, the lobby's start once the
// host is ready and its places in a single-player game, closed up.
TEST(ShippedMoviesTest, TheStatesTheGameKeepsAreDrawn)
{
    struct Call {
        std::string method;
        std::string format;
        std::vector<Value> arguments;
    };
    struct Case {
        std::string movie;
        std::vector<Call> calls;
        std::string element;
        std::optional<std::string> shown; // none: hidden
    };
    const std::vector<Case> cases = {
        {"CityInfo.gfx", {{"SuddenDeathEnabled", "%d", {1}}}, "suddenDeath", "Sudden death!"},
        {"CityInfo.gfx", {{"SuddenDeathEnabled", "%d", {1}}}, "suddenDeathLine", ""},
        {"CityInfo.gfx", {{"SuddenDeathEnabled", "%d", {1}}, {"SuddenDeathEnabled", "%d", {0}}}, "suddenDeath", std::nullopt},
        {"CityInfo.gfx", {}, "healthRepaired", std::nullopt},
        {"CityInfo.gfx", {{"RepairHealth", "%u", {5u}}}, "healthRepaired", ""},
        {"CityInfo.gfx", {{"RepairShield", "%u", {20u}}}, "shieldRepaired", ""},
        {"CityInfo.gfx", {{"IncreaseDPCScore", "%d", {120}}}, "dpcScore", std::nullopt},
        {"CityInfo.gfx",
         {{"ShowDPCLOI", "%d", {1}}, {"ResetDPCScore", "", {}}, {"IncreaseDPCScore", "%d", {120}},
          {"IncreaseDPCScore", "%d", {35}}},
         "dpcScore",
         "Score 155"},
        {"CityInfo.gfx", {{"ShowDPCLOI", "%d", {1}}, {"IncreaseDPCScore", "%d", {40}}}, "dpcPayout", std::nullopt},
        {"CityInfo.gfx",
         {{"ShowDPCLOI", "%d", {1}}, {"IncreaseDPCScore", "%d", {40}}, {"DecreaseDPCScore", "%f", {3.0}},
          {"UpdateDPCTime", "%f", {0.5}}},
         "dpcPayout",
         "Resources in 0:03"},
        {"CityInfo.gfx",
         {{"ShowDPCLOI", "%d", {1}}, {"DecreaseDPCScore", "%f", {3.0}}, {"UpdateDPCTime", "%f", {2.0}},
          {"UpdateDPCTime", "%f", {1.5}}},
         "dpcPayout",
         std::nullopt},
        {"CityInfo.gfx",
         {{"ShowDPCLOI", "%d", {1}}, {"IncreaseDPCScore", "%d", {40}}, {"ResetDPCScore", "", {}}},
         "dpcScore",
         "Score 0"},
        {"CityInfo.gfx", {{"ShowDPCLOI", "%d", {1}}, {"ShowDPCLOI", "%d", {0}}}, "dpcScore", std::nullopt},
        // The panel that makes a profile closes when the menu is told to.
        {"ProfileMenu.gfx", {{"ResetProfileMenu", "%d, %d, %ls", {1, -1, std::u16string(u"Ann")}}}, "create", ""},
        {"ProfileMenu.gfx",
         {{"ResetProfileMenu", "%d, %d, %ls", {1, -1, std::u16string(u"Ann")}}, {"DeSpawnCreateMenu", "", {}}},
         "create",
         std::nullopt},
        // The server list names the games it shows and offers the others; empty, it says so.
        {"ServerList.gfx", {{"ClearServerList", "", {}}}, "title", "Internet games"},
        {"ServerList.gfx", {{"ClearServerList", "", {}}}, "toggleLan", "Show LAN games"},
        {"ServerList.gfx", {{"ClearServerList", "", {}}}, "toggleInternet", std::nullopt},
        {"ServerList.gfx",
         {{"ClearServerList", "", {}}},
         "empty",
         "No Internet games found yet. Refresh, or show the games on your local network."},
        {"ServerList.gfx",
         {{"AddGame", "%s, %d, %ls, %d, %d, %d, %d, %d",
           {std::string("127.0.0.1"), 7, std::u16string(u"Ada's game"), 0, 2, 6, 0, 4}}},
         "empty",
         std::nullopt},
        // The host starts once ready; before, the place says what to do.
        {"GameLobbyMenu.gfx", {{"IsHost", "%d", {1}}, {"ActivateStartButton", "%d", {1}}}, "start", std::nullopt},
        {"GameLobbyMenu.gfx", {{"IsHost", "%d", {1}}, {"ActivateStartButton", "%d", {1}}}, "readyFirstText",
         "Press Ready"},
        {"GameLobbyMenu.gfx",
         {{"IsHost", "%d", {1}}, {"ActivateStartButton", "%d", {1}}, {"SetPlayerReady", "%d, %d", {0, 1}}},
         "readyFirstText",
         std::nullopt},
        // A single-player game has no open places; a hosted one has.
        {"GameLobbyMenu.gfx", {{"SetGameMode", "%d, %d", {0, 1}}}, "open3", std::nullopt},
        {"GameLobbyMenu.gfx", {{"SetGameMode", "%d, %d", {0, 0}}}, "open3", "open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.movie + " " + c.element + " after " + std::to_string(c.calls.size()) + " calls");
        const auto view = englishMovie(c.movie, std::make_shared<CommandLog>());
        for (const Call& call : c.calls) {
            std::optional<std::u16string> result;
            ASSERT_TRUE(view->invoke(call.method, call.format, call.arguments, result)) << call.method;
        }
        const std::size_t index = elementIndex(*view, c.element);
        EXPECT_EQ(view->isShown(index), c.shown.has_value());
        if (c.shown) {
            EXPECT_EQ(utf16ToUtf8(view->elementText(index)), *c.shown);
        }
    }

    // A repair's glow goes by itself after a second of the movie's frames.
    const auto panel = englishMovie("CityInfo.gfx", std::make_shared<CommandLog>());
    std::optional<std::u16string> result;
    panel->invoke("RepairHealth", "%u", {5u}, result);
    for (int frame = 0; frame < 31; ++frame)
        panel->advance(1.0f / 30.0f, 1);
    EXPECT_FALSE(panel->isShown(elementIndex(*panel, "healthRepaired")));

    // The options mark the current resolution and level, and then the one chosen.
    const auto log = std::make_shared<CommandLog>();
    const auto options = englishMovie("Options.gfx", log);
    for (const auto& [width, height] : {std::pair{640, 480}, std::pair{1280, 720}, std::pair{1280, 800}})
        options->invoke("AddValidResolution", "%d, %d", {width, height}, result);
    options->invoke("SetCurrentResolution", "%d", {1}, result);
    for (const std::int32_t level : {0, 2, 4})
        options->invoke("AddValidAALevel", "%d", {level}, result);
    options->invoke("SetCurrentAA", "%d", {2}, result);
    const std::size_t resolutions = elementIndex(*options, "resolutions");
    EXPECT_EQ(options->markedRow(resolutions), 1u);
    EXPECT_EQ(options->markedRow(elementIndex(*options, "levels")), 2u);

    // A single-player lobby's rows stand one under the other, whichever islands the players hold (the
    // game takes nobody else: every other place is closed); a hosted one keeps a row for each open
    // island.
    const auto rowsOf = [&result](std::int32_t solo) {
        const auto lobby = englishMovie("GameLobbyMenu.gfx", std::make_shared<CommandLog>());
        lobby->invoke("SetGameMode", "%d, %d", {0, solo}, result);
        for (const std::int32_t island : {0, 2, 5})
            lobby->invoke("SetLobbyPlayer", "%d, %ls", {island, std::u16string(u"Ada")}, result);
        for (const std::int32_t island : {1, 3, 4})
            lobby->invoke("SetPlaceClosed", "%d, %d", {island, solo}, result);
        const std::vector<PixelRect> rects = lobby->layout();
        std::vector<float> tops;
        for (const std::string name : {"name0", "name2", "name5"})
            tops.push_back(rects[elementIndex(*lobby, name)].y);
        return tops;
    };
    const std::vector<float> hosted = rowsOf(0);
    const std::vector<float> solo = rowsOf(1);
    EXPECT_EQ(solo[0], hosted[0]);
    EXPECT_FLOAT_EQ(solo[1] - solo[0], (hosted[1] - hosted[0]) / 2.0f);
    EXPECT_FLOAT_EQ(solo[2] - solo[1], (hosted[2] - hosted[1]) / 3.0f);

    // The radar marks a missile that can be reflected, beside its progress.
    const auto radar = englishMovie("TargetingSystem.gfx", std::make_shared<CommandLog>());
    radar->invoke("UpdateMissile", "%d, %f", {7, 0.25}, result);
    radar->invoke("AddMissile", "%d, %d", {7, 1}, result);
    radar->invoke("SetReflectable", "%d, %d, %d", {7, 1, 4000}, result);
    radar->invoke("UpdateMissile", "%d, %f", {7, 0.5}, result);
    ASSERT_EQ(radar->rows("missiles").size(), 1u);
    const MovieView::Row& missile = radar->rows("missiles").front();
    ASSERT_GE(missile.size(), 3u);
    EXPECT_EQ(utf16ToUtf8(missile[1]), "0.5");
    EXPECT_EQ(utf16ToUtf8(missile[2]), "1");

    // The single-player screen's mode icon starts and stops its hover sound with the pointer; its
    // press clicks.
    const auto modes = std::make_shared<CommandLog>();
    const auto single = englishMovie("GameCreationSinglePlayer.gfx", modes);
    single->handleEvent(mouseAt(*single, "mode", EventType::MouseMove));
    single->handleEvent(mouseAt(*single, "start", EventType::MouseMove));
    EXPECT_EQ(modes->commands, (std::vector<std::string>{"StartHoverSound", "StopHoverSound"}));

    // The server list's toggle swaps what it names.
    const auto games = englishMovie("ServerList.gfx", log);
    testsupport::letButtonsStand(*games);
    games->handleEvent(mouseAt(*games, "toggleLan", EventType::MouseDown));
    games->handleEvent(mouseAt(*games, "toggleLan", EventType::MouseUp));
    EXPECT_EQ(utf16ToUtf8(games->elementText(elementIndex(*games, "title"))), "LAN games");
    EXPECT_TRUE(games->isShown(elementIndex(*games, "toggleInternet")));
}

// The basics played as the tutorial mode plays them, with Enter (or pad A) struck twice for every
// button shown, the second 64 ms after the first, once the player has read the lesson: each lesson is
// told for the player's controls, a task's button shows only once the host has confirmed the task, a
// foiled lesson is tried again, and the movie sends the mode's commands in the order the steps need
// them, each once: a lesson takes no answer before it has shown for half a second, so the second key
// never answers the lesson that follows unread. The dark moment is drawn black over the whole screen,
// a wide one too.
TEST(ShippedMoviesTest, TheTutorialBasicsTellEveryLessonAndSendTheModesCommandsInTurn)
{
    const std::int32_t ENTER = MovieView::KEY_ENTER;
    const std::int32_t PAD_A = 118;
    const ShippedTexts english;
    const std::string schemes[] = {"Mouse", "Flipped", "Pad"};
    for (std::int32_t controller = 0; controller < 3; ++controller) {
        SCOPED_TRACE(schemes[controller]);
        const auto log = std::make_shared<CommandLog>();
        RecordingRenderer recording;
        const auto view = englishMovie("TutorialBasics.gfx", log, recording.config);
        std::optional<std::u16string> result;
        const auto call = [&](const std::string& method, const std::string& format = "", const std::vector<Value>& arguments = {}) {
            ASSERT_TRUE(view->invoke(method, format, arguments, result)) << method;
        };
        const auto lessonShown = [&](const std::string& key) {
            const std::string text = utf16ToUtf8(english.texts.at(u"$Tutorial_" + utf8ToUtf16(key)));
            const std::vector<std::string> labels = shownLabels(*view);
            EXPECT_NE(std::find(labels.begin(), labels.end(), text), labels.end()) << key;
        };
        const std::int32_t key = controller == 2 ? PAD_A : ENTER;
        const auto go = [&] {
            view->advance(0.6f, 1); // read
            press(*view, key);
            view->advance(0.064f, 1);
            press(*view, key);
        };
        call("Controller", "%d", {controller});
        call("StartTutorialBasics");
        lessonShown(schemes[controller] + "1");
        go();
        for (std::int32_t step = 2; step <= 10; ++step) {
            SCOPED_TRACE(step);
            lessonShown(schemes[controller] + std::to_string(step));
            go(); // no button until the task is done
            if (step == 7) {
                call("RedoTutorialBasic");
                lessonShown("Again7");
                go();
                lessonShown(schemes[controller] + "7");
            }
            call("ContinueTutorialBasics", "%d", {2000});
            lessonShown("Done" + std::to_string(step));
            go();
        }
        lessonShown(schemes[controller] + "11");
        go();
        lessonShown(schemes[controller] + "Name");
        go();
        // Dark over everything until the mode answers, then the bubble shows again.
        const auto& elements = view->definition().data().elements;
        const auto black = static_cast<std::size_t>(
            std::find_if(elements.begin(), elements.end(), [](const ElementDefinition& e) { return e.id == "black"; }) -
            elements.begin());
        ASSERT_LT(black, elements.size());
        EXPECT_TRUE(view->isShown(black));
        EXPECT_EQ(black, elements.size() - 1); // drawn last
        for (const auto& [width, height] : {std::pair{640, 480}, std::pair{1280, 720}, std::pair{1920, 1080}}) {
            SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
            Viewport viewport;
            viewport.bufferWidth = viewport.width = width;
            viewport.bufferHeight = viewport.height = height;
            view->setViewport(viewport);
            view->display();
            const auto& quads = recording.renderer->lastQuads();
            const auto fill = std::find_if(quads.begin(), quads.end(), [black](const Quad& quad) {
                return quad.element == static_cast<std::int32_t>(black) && quad.kind == Quad::Kind::Fill;
            });
            ASSERT_NE(fill, quads.end());
            EXPECT_LE(fill->area.x, 0.0f);
            EXPECT_LE(fill->area.y, 0.0f);
            EXPECT_GE(fill->area.x + fill->area.width, static_cast<float>(width));
            EXPECT_GE(fill->area.y + fill->area.height, static_cast<float>(height));
        }
        call("ContinueTutorialBasics", "%d", {0});
        EXPECT_FALSE(view->isShown(black));
        lessonShown(schemes[controller] + "Dark");
        // Begin, once: the mode hides the basics as it answers. The movie has been drawn, so the
        // lesson waits from the frame that shows it.
        view->display();
        view->advance(0.6f, 1);
        press(*view, key);

        // The robot talks on through every key: each lesson the mode shows anew talks again.
        std::vector<std::string> expected = {"StartRobotTalk", "Stopped"};
        for (std::int32_t step = 2; step <= 10; ++step) {
            if (step == 7)
                expected.insert(expected.end(), {"StartRobotTalk", "Stopped"});
            expected.insert(expected.end(), {"StartRobotTalk", "Stopped"});
        }
        expected.insert(expected.end(), {"ChangeName", "Blackscreen", "StartRobotTalk", "AbilitesTutorial"});
        EXPECT_EQ(log->commands, expected);
    }
}

// The encyclopedia opens on its first page, and its OK is pressed by a click, Enter or pad A. Each
// page, however it opens, takes its OK only once it has shown for half a second, so an answer meant for
// the page before it (the second click of a double click, Enter struck twice) does nothing.
TEST(ShippedMoviesTest, TheTutorialEncyclopediaTakesItsOkByMouseKeyAndPadOnceAPageHasShownAMoment)
{
    struct Page {
        const char* method;
        const char* format;
        std::vector<Value> arguments;
    };
    const Page pages[] = {{"StartTutorialAbilityEncyclopedia", "", {}}, {"SetTutorialAbilityEncyclopedia", "%d", {3}},
                          {"EndTutorialAbilityEncyclopedia", "", {}}, {"BotKilled", "", {}}};
    const auto log = std::make_shared<CommandLog>();
    const auto view = englishMovie("TutorialAbilityEncyclopedia.gfx", log);
    Viewport viewport;
    viewport.width = 1024;
    viewport.height = 768;
    view->setViewport(viewport);
    std::optional<std::u16string> result;
    const auto answer = [&](const std::string& way) {
        if (way == "click") {
            view->handleEvent(mouseAt(*view, "ok", EventType::MouseDown));
            view->handleEvent(mouseAt(*view, "ok", EventType::MouseUp));
        } else {
            press(*view, way == "enter" ? MovieView::KEY_ENTER : 118);
        }
        return std::count(log->commands.begin(), log->commands.end(), "Ok");
    };
    press(*view, MovieView::KEY_ENTER); // nothing to answer yet
    for (const Page& page : pages)
        for (const std::string way : {"click", "enter", "pad"}) {
            SCOPED_TRACE(std::string(page.method) + " by " + way);
            log->commands.clear();
            // As the mode opens every page.
            view->restart();
            ASSERT_TRUE(view->invoke(page.method, page.format, page.arguments, result));
            EXPECT_EQ(answer(way), 0);
            // A step's time at a time: 31 steps are not yet half a second, the 32nd is.
            for (int step = 0; step < 31; ++step)
                view->advance(0.016f, 1);
            EXPECT_EQ(answer(way), 0);
            view->advance(0.016f, 1);
            EXPECT_EQ(answer(way), 1);
        }
    ASSERT_TRUE(view->invoke("StartTutorialAbilityEncyclopedia", "", {}, result));
    const std::vector<std::string> first = shownLabels(*view);
    const std::string start = utf16ToUtf8(ShippedTexts().texts.at(u"$Tutorial_EncyclopediaStart"));
    EXPECT_NE(std::find(first.begin(), first.end(), start), first.end());
}

// The options show each choice as the player reads it: a clicked choice of every row is underlined at
// once, and alone in its row, before any page is applied, below the frame the click gives its button,
// so the frame neither hides the underline nor takes its place; every row of the resolution and
// anti-aliasing lists that can be picked is drawn as plainly as its neighbours, only the marked one
// standing out, its text dark on its light mark; a resolution reads as its width by its height.
TEST(ShippedMoviesTest, TheOptionsShowEveryChoiceAsThePlayerReadsIt)
{
    RecordingRenderer recording;
    const auto options = englishMovie("Options.gfx", std::make_shared<CommandLog>(), recording.config);
    Viewport viewport;
    viewport.bufferWidth = viewport.width = 1024;
    viewport.bufferHeight = viewport.height = 768;
    options->setViewport(viewport);
    std::optional<std::u16string> result;
    // Full screen, low quality, vsync on, the mouse, no flip, rumble on: every row's other choice.
    options->invoke("SetValues", "%d, %d, %d, %d, %f, %f, %d, %d, %f, %f, %d, %d",
                    {0, 1, -1, 1, 0.5, 0.5, 0, 1, 0.5, 0.5, 0, 1}, result);
    const struct {
        std::string page;
        std::string button;
        std::string underline;
        std::string other;
    } choices[] = {
        {"tabGraphics", "quality2", "quality2On", "quality0On"}, {"tabGraphics", "window1", "window1On", "window0On"},
        {"tabGraphics", "window0", "window0On", "window1On"},   {"tabGraphics", "vsync1", "vsync1On", "vsync0On"},
        {"tabInput", "type1", "type1On", "type0On"},            {"tabInput", "flip0", "flip0On", "flip1On"},
        {"tabInput", "rumble1", "rumble1On", "rumble0On"},
    };
    // The player looks at what the last click brought up before he clicks again.
    const auto click = [&options](const std::string& id) {
        testsupport::letButtonsStand(*options);
        options->handleEvent(mouseAt(*options, id, EventType::MouseMove));
        options->handleEvent(mouseAt(*options, id, EventType::MouseDown));
        options->handleEvent(mouseAt(*options, id, EventType::MouseUp));
    };
    for (const auto& choice : choices) {
        SCOPED_TRACE(choice.button);
        click(choice.page);
        click(choice.button);
        const std::size_t button = elementIndex(*options, choice.button);
        const std::size_t underline = elementIndex(*options, choice.underline);
        EXPECT_EQ(options->focusedElement(), button);
        EXPECT_TRUE(options->isShown(underline));
        EXPECT_FALSE(options->isShown(elementIndex(*options, choice.other)));
        const std::vector<PixelRect> rects = options->layout();
        EXPECT_GT(rects[underline].y, rects[button].y + rects[button].height);
    }

    click("tabGraphics");
    for (const auto& [width, height] : {std::pair{640, 480}, std::pair{800, 600}, std::pair{1280, 1024}})
        options->invoke("AddValidResolution", "%d, %d", {width, height}, result);
    options->invoke("SetCurrentResolution", "%d", {0}, result);
    for (const std::int32_t level : {0, 2, 4, 8})
        options->invoke("AddValidAALevel", "%d", {level}, result);
    options->invoke("SetCurrentAA", "%d", {0}, result);
    const std::size_t resolutions = elementIndex(*options, "resolutions");
    const std::size_t levels = elementIndex(*options, "levels");
    EXPECT_EQ(utf16ToUtf8(options->rowText(resolutions, options->rows("resolutions")[2]).value_or(u"(none)")),
              "1280 \u00D7 1024");
    // The pointer away from both lists, so no row is drawn as the one about to be chosen.
    options->handleEvent(mouseAt(*options, "title", EventType::MouseMove));
    options->display();
    std::map<std::int32_t, std::size_t> rowFills;
    for (const Quad& quad : recording.renderer->lastQuads()) {
        if (quad.kind == Quad::Kind::Fill)
            ++rowFills[quad.element];
    }
    EXPECT_EQ(rowFills[static_cast<std::int32_t>(resolutions)], 1u);
    EXPECT_EQ(rowFills[static_cast<std::int32_t>(levels)], 1u);

    // The marked rows' texts read on their marks: at least 4.5 to 1 in contrast as the screen shows
    // them (the game's colours are linear light).
    const auto luminance = [](std::uint32_t color) {
        const auto channel = [color](int shift) { return static_cast<double>((color >> shift) & 0xFFu) / 255.0; };
        return 0.2126 * channel(16) + 0.7152 * channel(8) + 0.0722 * channel(0);
    };
    for (const std::size_t list : {resolutions, levels}) {
        const auto& quads = recording.renderer->lastQuads();
        const auto mark = std::find_if(quads.begin(), quads.end(), [list](const Quad& quad) {
            return quad.kind == Quad::Kind::Fill && quad.element == static_cast<std::int32_t>(list);
        });
        ASSERT_NE(mark, quads.end());
        std::size_t glyphs = 0;
        for (const Quad& quad : quads) {
            const float middle = quad.area.y + quad.area.height / 2.0f;
            if (quad.kind != Quad::Kind::Glyph || quad.element != static_cast<std::int32_t>(list) ||
                middle < mark->area.y || middle > mark->area.y + mark->area.height)
                continue;
            ++glyphs;
            const double lighter = std::max(luminance(quad.color), luminance(mark->color));
            const double darker = std::min(luminance(quad.color), luminance(mark->color));
            EXPECT_GE((lighter + 0.05) / (darker + 0.05), 4.5) << "the marked row of list element " << list;
        }
        EXPECT_GT(glyphs, 0u);
    }
}

// A chat line longer than its field scrolls as it is typed: the caret stays in the field right after the
// last character typed, which shows, and no letter is drawn outside the field, on every screen from
// 640 x 480 to 1280 x 720; a short line starts at the field's left.
TEST(ShippedMoviesTest, TheChatsCaretStaysInItsFieldAndALongLineScrolls)
{
    RecordingRenderer recording;
    for (const std::u16string& typed : {std::u16string(u"hi"), std::u16string(119, u'a') + u"z"}) {
        const auto view = englishMovie("Chat.gfx", std::make_shared<CommandLog>(), recording.config);
        for (const char16_t c : typed) {
            InputEvent event;
            event.type = EventType::Char;
            event.wideCharacter = c;
            view->handleEvent(event);
        }
        ASSERT_EQ(utf16ToUtf8(view->getVariable("latestMessage").value_or(u"")), utf16ToUtf8(typed));
        const std::size_t entry = elementIndex(*view, "entry");
        for (const auto& [width, height] : {std::pair{640, 480}, std::pair{1024, 768}, std::pair{1280, 720}}) {
            SCOPED_TRACE(std::to_string(typed.size()) + " typed at " + std::to_string(width) + "x" + std::to_string(height));
            const float pixelsPerUnit = static_cast<float>(width) / 1024.0f;
            Viewport viewport;
            viewport.bufferWidth = width;
            viewport.bufferHeight = height;
            viewport.width = static_cast<std::int32_t>(static_cast<float>(view->definition().getWidth()) * pixelsPerUnit);
            viewport.height = static_cast<std::int32_t>(static_cast<float>(view->definition().getHeight()) * pixelsPerUnit);
            view->setViewport(viewport);
            view->display();
            const PixelRect field = view->layout()[entry];
            std::vector<Quad> glyphs;
            std::optional<Quad> caret; // the last fill the field draws, after its ground and frame
            for (const Quad& quad : recording.renderer->lastQuads()) {
                if (quad.element != static_cast<std::int32_t>(entry))
                    continue;
                if (quad.kind == Quad::Kind::Glyph)
                    glyphs.push_back(quad);
                else
                    caret = quad;
            }
            ASSERT_FALSE(glyphs.empty());
            ASSERT_TRUE(caret);
            const auto inField = [&](const PixelRect& area) {
                return area.x >= field.x && area.x + area.width <= field.x + field.width && area.y >= field.y &&
                       area.y + area.height <= field.y + field.height;
            };
            EXPECT_TRUE(inField(caret->area)) << "the caret at x " << caret->area.x << " of the field's " << field.x
                                              << " to " << field.x + field.width;
            for (const Quad& glyph : glyphs)
                EXPECT_TRUE(inField(glyph.area)) << "a glyph at x " << glyph.area.x;
            EXPECT_EQ(glyphs.back().character, static_cast<char32_t>(typed.back()));
            EXPECT_GE(caret->area.x, glyphs.back().area.x + glyphs.back().area.width - 1.0f);
            EXPECT_LE(caret->area.x, glyphs.back().area.x + glyphs.back().area.width + 4.0f * pixelsPerUnit);
            if (typed.size() < 3) {
                EXPECT_LT(glyphs.front().area.x, field.x + 12.0f * pixelsPerUnit);
            }
        }
    }
}
