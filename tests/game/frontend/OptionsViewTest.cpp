/*
 * Tests the options screen by sending it the commands of its movie and comparing four places: the
 * live settings, the user's file, the engine and the values shown in the movie. The screen edits a
 * working copy taken when it is shown. The "End" commands make the whole copy live and write the
 * file, but each applies just its own group, graphics, sound or input, to the engine. Leaving in
 * another way drops the copy. Sound changes are faded, so tests run the fades to their end before
 * they read a volume.
 */
#include "MenuFixture.h"

#include "engine/media/InputSystem.h"
#include "engine/core/ConfigFile.h"
#include "engine/core/TextConversion.h"
#include "engine/graphics/RenderSystem.h"
#include "game/frontend/OptionsView.h"

#include <filesystem>
#include <limits>

using namespace frontendtest;
using tamsic::util::LogLevel;
using Place = qv::OptionsView::Place;

namespace {

const std::string OPTIONS = "Options.gfx";
const std::string TEST_SFX = "global/test/testSfx";
const std::string TEST_MUSIC = "global/test/testMusic";

class OptionsViewTest : public MenuTest {
protected:
    // The view is built on the fixture's context, so it goes before the base class takes the game
    // down.
    void TearDown() override
    {
        m_options.reset();
        MenuTest::TearDown();
    }

    // The new view is constructed before the assignment destroys the old one. Tests that make
    // several views therefore reset m_options first, so that two never exist at once.
    qv::OptionsView& make(Place place = Place::MainMenu)
    {
        m_options = std::make_unique<qv::OptionsView>(context(), place);
        return *m_options;
    }

    // Live settings every row of a table starts from.
    void setBaseline() const
    {
        // A refused command must leave these values in place, so they are also the expected
        // results of the refused rows: volume 0.5, sensitivity 1, quality 1, 1280x1024.
        qv::UserSettings& s = live();
        s.m_fullscreen = false;
        s.m_soundVolume = 0.5f;
        s.m_musicVolume = 0.5f;
        s.m_mouseSensitivity = 1.0f;
        s.m_graphicsQuality = 1;
        s.m_multiSampleLevel = 0;
        s.m_gamePadRumbleEnabled = true;
        s.m_flippedMouseButtons = false;
        s.m_vsyncEnabled = true;
        s.m_mouseControllerDisabled = false;
        s.m_screenWidth = 1280;
        s.m_screenHeight = 1024;
    }

    std::unique_ptr<qv::OptionsView> m_options;
};

TEST_F(OptionsViewTest, CommandsChangeOnlyTheWorkingCopyUntilAPageEnds)
{
    using Field = double (*)(const qv::UserSettings&);
    // Each reader turns one setting into a double, so a single table can check settings of
    // different types.
    const Field fullscreen = [](const qv::UserSettings& s) { return double(s.m_fullscreen); };
    const Field sound = [](const qv::UserSettings& s) { return double(s.m_soundVolume); };
    const Field music = [](const qv::UserSettings& s) { return double(s.m_musicVolume); };
    const Field sensitivity = [](const qv::UserSettings& s) { return double(s.m_mouseSensitivity); };
    // Packs both sizes into one number: 1280x1024 becomes 1280 * 10000 + 1024 = 12801024.
    const Field screen = [](const qv::UserSettings& s) { return s.m_screenWidth * 10000.0 + s.m_screenHeight; };
    const Field quality = [](const qv::UserSettings& s) { return double(s.m_graphicsQuality); };
    const Field samples = [](const qv::UserSettings& s) { return double(s.m_multiSampleLevel); };
    const Field rumble = [](const qv::UserSettings& s) { return double(s.m_gamePadRumbleEnabled); };
    const Field flipped = [](const qv::UserSettings& s) { return double(s.m_flippedMouseButtons); };
    const Field vsync = [](const qv::UserSettings& s) { return double(s.m_vsyncEnabled); };
    const Field pad = [](const qv::UserSettings& s) { return double(s.m_mouseControllerDisabled); };

    // One command, the setting it touches and all it may cause. The expected value is the one that
    // is live after the page has ended, not right after the command.
    struct Row {
        const char* command;
        const char* argument;
        Field field;
        double expected;
        const char* warning;    // the Warning line, or none
        const char* testSound;  // the test sound that plays, or none
        float testVolume;
        bool refused = false;   // fields missing or one too many: one Error line says so
    };
    // Finite volumes out of range are clamped, 1.7 to 1 and -2 to 0, while nan, inf and words are
    // refused. A sensitivity is a fraction of the range 0.5 to 3.5: 0.5 gives 0.5 + 0.5 * 3 = 2,
    // and 1.2 is clamped to 1 and gives 3.5. A volume that cannot be read still plays its test
    // sound, at the volume kept. 1000x700 parses but is not in the list of resolutions, so it is
    // refused with a warning, whereas a missing field is an error.
    const Row rows[] = {
        {"WindowMode", "true", fullscreen, 1, nullptr, nullptr, 0},
        {"WindowMode", "1", fullscreen, 1, nullptr, nullptr, 0},
        {"WindowMode", "yes", fullscreen, 0, "Could not set fullscreen mode", nullptr, 0},
        {"SfxVolume", "1.7", sound, 1.0, nullptr, "sfx", 1.0f},
        {"SfxVolume", "0.25", sound, 0.25, nullptr, "sfx", 0.25f},
        {"SfxVolume", "loud", sound, 0.5, "Could not set sfx volume", "sfx", 0.5f},
        {"SfxVolume", "nan", sound, 0.5, "Could not set sfx volume", "sfx", 0.5f},
        {"MusicVolume", "-2", music, 0.0, nullptr, "music", 0.0f},
        {"MusicVolume", "inf", music, 0.5, "Could not set music volume", "music", 0.5f},
        {"MouseSensitivity", "0.5", sensitivity, 2.0, nullptr, nullptr, 0},
        {"MouseSensitivity", "1.2", sensitivity, 3.5, nullptr, nullptr, 0},
        {"MouseSensitivity", "-1e30", sensitivity, 0.5, nullptr, nullptr, 0},
        {"MouseSensitivity", "1e38", sensitivity, 1.0, "Could not set MouseSensitivity", nullptr, 0},
        {"MouseSensitivity", "half", sensitivity, 1.0, "Could not set MouseSensitivity", nullptr, 0},
        {"Resolution", "1024", screen, 12801024, nullptr, nullptr, 0, true},
        {"Resolution", "1024,768", screen, 10240768, nullptr, nullptr, 0},
        {"Resolution", "1024,wide", screen, 12801024, "Could not get resolution from gui: 1024,wide", nullptr, 0},
        {"Resolution", "1000,700", screen, 12801024, "Could not get resolution from gui: 1000,700", nullptr, 0},
        {"GraphicsQuality", "0", quality, 0, nullptr, nullptr, 0},
        {"GraphicsQuality", "3", quality, 1, "Could not set graphics quality", nullptr, 0},
        {"GraphicsQuality", "-1", quality, 1, "Could not set graphics quality", nullptr, 0},
        {"AA", "4", samples, 4, nullptr, nullptr, 0},
        {"AA", "3", samples, 0, "Could not set anti-alias mode", nullptr, 0},
        {"EnableRumble", "false", rumble, 0, nullptr, nullptr, 0},
        {"FlipMouse", "true", flipped, 1, nullptr, nullptr, 0},
        {"FlipMouse", "2", flipped, 0, "Could not set flip mouse", nullptr, 0},
        {"Vsync", "0", vsync, 0, nullptr, nullptr, 0},
        {"InputType", "1", pad, 1, nullptr, nullptr, 0},
        {"InputType", "", pad, 0, "Could not change input between mouse and gamepad", nullptr, 0},
        {"Filtering", "2", quality, 1, nullptr, nullptr, 0},
    };
    qv::OptionsView& options = make();
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.command) + " " + row.argument);
        // Must come before show, which takes the working copy from the live settings. The other
        // way round, the copy would carry over what the previous row made live.
        setBaseline();
        options.show();
        const double before = row.field(live());
        const std::string file = userFileText();
        m_log.clear();
        send(OPTIONS, row.command, row.argument);
        // The command alone has changed neither the live setting nor the file; only the working
        // copy knows of it.
        EXPECT_EQ(row.field(live()), before);
        EXPECT_EQ(userFileText(), file);
        // Counting the lines as well as looking for the text catches a second, unexpected warning.
        EXPECT_EQ(m_log.at(LogLevel::Warning).size(), row.warning ? 1u : 0u);
        if (row.warning) {
            EXPECT_TRUE(m_log.contains(LogLevel::Warning, tamsic::util::toWide(row.warning)));
        }
        const std::vector<std::wstring> refusal{tamsic::util::toWide(
            "OptionsView - " + std::string(row.command) + " refused its argument \"" + row.argument + "\"")};
        EXPECT_EQ(m_log.at(LogLevel::Error), row.refused ? refusal : std::vector<std::wstring>{});
        if (row.testSound) {
            const std::string kind = row.testSound;
            // The test sounds have volumes of their own, apart from the game's effects and music,
            // so they can be heard at the new level before it is live.
            EXPECT_FLOAT_EQ(volume(kind == "sfx" ? "testSfx" : "testMusic"), row.testVolume);
            EXPECT_TRUE(playing(kind == "sfx" ? TEST_SFX : TEST_MUSIC));
        }
        // The input page's end takes the whole working copy.
        send(OPTIONS, "EndInput");
        EXPECT_NEAR(row.field(live()), row.expected, 1e-5);
        options.hide();
        finishFades(); // the stopped test sounds end
    }
    // Commands are traced with their raw argument, even one the screen does not know, such as
    // "Sparkle". For the volume the trace also gives the value in force, here still 0.5 after
    // "loud".
    setBaseline();
    options.show();
    m_log.clear();
    send(OPTIONS, "SfxVolume", "loud");
    send(OPTIONS, "WindowMode", "yes");
    send(OPTIONS, "Filtering", "bilinear");
    send(OPTIONS, "Sparkle", "on");
    EXPECT_TRUE(m_log.contains(LogLevel::Trace, L"got sfx vol loud 0.5"));
    EXPECT_TRUE(m_log.contains(LogLevel::Trace, L"WindowMode: yes"));
    EXPECT_TRUE(m_log.contains(LogLevel::Trace, L"Filtering: bilinear"));
    EXPECT_TRUE(m_log.contains(LogLevel::Trace, L"Sparkle: on"));
}

TEST_F(OptionsViewTest, TheNearestDisplayResolution)
{
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> list = {{800, 600}, {1024, 768}, {1280, 1024}};
    struct Case {
        std::int32_t width, height, index;
    };
    // Not the plain distance: 1100x800 is 76 + 32 = 108 pixels away from 1024x768 and 180 + 224 =
    // 404 from 1280x1024, yet the larger one, which covers it, is chosen. 1920x1200 is covered by
    // no entry and gets the largest.
    const Case cases[] = {{1280, 1024, 2}, {1100, 800, 2}, {1920, 1200, 2}, {800, 600, 0},
                          {640, 480, 0},   {1024, 768, 1}, {1024, 1024, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(qv::findDisplayResolution(list, c.width, c.height), c.index) << c.width << "x" << c.height;
    // An empty list has no index to give, so the result is -1.
    EXPECT_EQ(qv::findDisplayResolution({}, 1280, 1024), -1);
    // Two entries of the same score: the first one listed.
    EXPECT_EQ(qv::findDisplayResolution({{1280, 1024}, {1920, 1080}, {1280, 1024}}, 1024, 768), 0);
}

TEST_F(OptionsViewTest, ShowFillsTheMovieFromTheLiveSettings)
{
    qv::OptionsView& options = make(Place::InGame);
    EXPECT_FALSE(options.isVisible());
    // Below the range's lower end of 0.5, so the movie must be given the fraction 0 and not a
    // negative one.
    live().m_mouseSensitivity = 0.2f;
    live().m_multiSampleLevel = 4;
    // A size the display does not offer, so that the list has to take in an entry of its own.
    live().m_screenWidth = 1100;
    live().m_screenHeight = 800;
    options.show();
    EXPECT_TRUE(options.isVisible());

    std::vector<std::string> resolutions;
    for (const auto& call : calls(OPTIONS, "AddValidResolution"))
        resolutions.push_back(text(call));
    // The display's resolutions, and the size in use among them.
    EXPECT_EQ(resolutions,
              (std::vector<std::string>{"640, 480", "800, 600", "1024, 768", "1100, 800", "1280, 1024", "1920, 1080"}));
    ASSERT_EQ(calls(OPTIONS, "SetValues").size(), 1u);
    // Quality, window, filtering, vsync, sfx, music, pad control, rumble, sensitivity, display, flip, pad.
    EXPECT_EQ(text(calls(OPTIONS, "SetValues")[0]), "1, 1, -1, 0, 1, 1, 0, 1, 0, 0.5, 0, 0");
    ASSERT_EQ(calls(OPTIONS, "SetCurrentResolution").size(), 1u);
    // An index into the list sent before it, counted from 0: "1100, 800" is the fourth entry. The
    // anti-alias call works the same way, where 4 samples are entry 2 of 0, 2, 4, 8.
    EXPECT_EQ(text(calls(OPTIONS, "SetCurrentResolution")[0]), "3");
    std::vector<std::string> levels;
    for (const auto& call : calls(OPTIONS, "AddValidAALevel"))
        levels.push_back(text(call));
    EXPECT_EQ(levels, (std::vector<std::string>{"0", "2", "4", "8"}));
    ASSERT_EQ(calls(OPTIONS, "SetCurrentAA").size(), 1u);
    EXPECT_EQ(text(calls(OPTIONS, "SetCurrentAA")[0]), "2");
    EXPECT_EQ(text(calls(OPTIONS, "ShowOptions").at(0)), "1");

    // A settings change while shown sends the values again but keeps the movie's resolution choice.
    view(OPTIONS).clearRecords();
    live().m_mouseSensitivity = 2.0f;
    // The signal is what makes the open screen read the live settings again; changing the field
    // alone does nothing visible.
    context().m_inputSettingsChanged.emit();
    ASSERT_EQ(calls(OPTIONS, "SetValues").size(), 1u);
    // The ninth value is now (2 - 0.5) / 3 = 0.5; the rest are as before.
    EXPECT_EQ(text(calls(OPTIONS, "SetValues")[0]), "1, 1, -1, 0, 1, 1, 0, 1, 0.5, 0.5, 0, 0");
    EXPECT_TRUE(calls(OPTIONS, "SetCurrentResolution").empty());

    // A level the device does not offer selects none; a hidden screen no longer follows the settings.
    options.hide();
    view(OPTIONS).clearRecords();
    // 6 is not among the levels 0, 2, 4 and 8. The list is still sent in full, but no entry is
    // marked.
    live().m_multiSampleLevel = 6;
    options.show();
    EXPECT_EQ(calls(OPTIONS, "AddValidAALevel").size(), 4u);
    EXPECT_TRUE(calls(OPTIONS, "SetCurrentAA").empty());
    EXPECT_EQ(calls(OPTIONS, "SetCurrentResolution").size(), 1u);
    options.hide();
    view(OPTIONS).clearRecords();
    // Emitted after hide, so a screen still connected to the signal would send values here.
    context().m_graphicsSettingsChanged.emit();
    EXPECT_TRUE(calls(OPTIONS, "SetValues").empty());
}

TEST_F(OptionsViewTest, SensitivityRangeComesFromTheRulesAndAZeroWidthRangeShowsNought)
{
    // The movie deals in fractions and the settings in real sensitivities, so each range is
    // checked in both directions.
    struct Case {
        float min, max;     // the rules' range
        float sensitivity;  // stored before the screen opens
        float shown;        // the ninth value of "SetValues"
        float half;         // the sensitivity the fraction 0.5 gives
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The first result fits a range held to 0.1 to 10: (5.05 - 0.1) / 9.9 = 0.5, and back 0.1 +
    // 0.5 * 9.9 = 5.05. A maximum below the minimum leaves a range of no width at 2, where the
    // fraction is 0 instead of a division by zero. Bounds that are not finite give way to 0.5 and
    // 3.5.
    const Case cases[] = {
        {0.05f, 20.0f, 5.05f, 0.5f, 5.05f},
        {2.0f, 1.0f, 2.0f, 0.0f, 2.0f},
        {nan, inf, 0.5f, 0.0f, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.min);
        // The rules are changed before a new view is made, so each case starts with its own range.
        context().m_gameRules->setValue("MouseMinSensitivity", c.min);
        context().m_gameRules->setValue("MouseMaxSensitivity", c.max);
        m_options.reset();
        qv::OptionsView& options = make();
        live().m_mouseSensitivity = c.sensitivity;
        options.show();
        ASSERT_FALSE(calls(OPTIONS, "SetValues").empty());
        // Index 8 is the ninth value, the sensitivity as a fraction.
        EXPECT_NEAR(std::get<double>(calls(OPTIONS, "SetValues").back().arguments.at(8)), c.shown, 1e-6);
        send(OPTIONS, "MouseSensitivity", "0.5");
        send(OPTIONS, "EndInput");
        EXPECT_NEAR(live().m_mouseSensitivity, c.half, 1e-5f);
    }
}

TEST_F(OptionsViewTest, EachEndAppliesItsGroupAndWritesTheFile)
{
    qv::OptionsView& options = make();
    // The names are kept in the order of emission, so a group applied by mistake shows up as an
    // extra entry.
    std::vector<std::string> signals;
    tamsic::util::ConnectionList connections;
    connections.push_back(context().m_graphicsSettingsChanged.connect([&] { signals.push_back("graphics"); }));
    connections.push_back(context().m_soundSettingsChanged.connect([&] { signals.push_back("sound"); }));
    connections.push_back(context().m_inputSettingsChanged.connect([&] { signals.push_back("input"); }));
    tamsic::graphics::RenderSystem& render = *m_game->getRenderSystem();
    // Reads the file from disk again at each call, so it sees what was really written. A missing
    // file or key gives -1, which none of the checked settings use.
    const auto saved = [this](const char* key) {
        const std::string path = (m_workspace.userFolder() / "userSettings.cfg").string();
        return tamsic::util::ConfigFile(path, tamsic::util::ConfigFile::Warnings::Silent).getValue<float>(key, -1.0f);
    };

    options.show();
    send(OPTIONS, "Resolution", "1024,768");
    send(OPTIONS, "WindowMode", "0");
    send(OPTIONS, "SfxVolume", "0.5");
    send(OPTIONS, "MusicVolume", "0.25");
    send(OPTIONS, "EnableRumble", "0");
    // Five commands and still no file, no new render mode and no signal: everything waits in the
    // working copy.
    EXPECT_FALSE(std::filesystem::exists(m_workspace.userFolder() / "userSettings.cfg"));
    EXPECT_EQ(render.getRenderMode().width, 1280u);
    EXPECT_TRUE(signals.empty());

    send(OPTIONS, "EndGraphics");
    EXPECT_EQ(render.getRenderMode().width, 1024u);
    EXPECT_EQ(render.getRenderMode().height, 768u);
    EXPECT_FALSE(render.getRenderMode().isFullscreen);
    // Just the last signal is checked for this page, whereas the sound and input pages must emit
    // exactly one.
    EXPECT_EQ(signals.back(), "graphics");
    EXPECT_EQ(saved("ScreenWidth"), 1024.0f);
    EXPECT_EQ(saved("ScreenFullscreen"), 0.0f);
    // The whole working copy became live, but only the graphics reached the engine.
    EXPECT_FLOAT_EQ(live().m_soundVolume, 0.5f);
    EXPECT_EQ(saved("SoundVolume"), 0.5f);
    finishFades();
    // Live and saved at 0.5, but the mixer still plays at 1 and rumble is still on until their own
    // pages end.
    EXPECT_FLOAT_EQ(volume("sfx"), 1.0f);
    EXPECT_TRUE(m_game->getInputSystem()->isRumbleEnabled());

    signals.clear();
    send(OPTIONS, "EndAudio");
    EXPECT_EQ(signals, (std::vector<std::string>{"sound"}));
    finishFades();
    EXPECT_FLOAT_EQ(volume("sfx"), 0.5f);
    EXPECT_FLOAT_EQ(volume("music"), 0.25f);
    // Ending the sound page also stops the test sounds that the volume commands started.
    EXPECT_FALSE(playing(TEST_SFX));
    EXPECT_FALSE(playing(TEST_MUSIC));
    EXPECT_TRUE(m_game->getInputSystem()->isRumbleEnabled());

    signals.clear();
    send(OPTIONS, "MouseSensitivity", "1");
    send(OPTIONS, "EndInput");
    EXPECT_EQ(signals, (std::vector<std::string>{"input"}));
    EXPECT_FALSE(m_game->getInputSystem()->isRumbleEnabled());
    // Fraction 1 is the top of the range: 0.5 + 1 * 3 = 3.5.
    EXPECT_FLOAT_EQ(m_game->getInputSystem()->getMouseSettings().sensitivity, 3.5f);
    EXPECT_EQ(saved("GamePadRumbleEnable"), 0.0f);
    EXPECT_EQ(saved("MouseSensitivity"), 3.5f);
}

// A mode that the device cannot take must undo the whole page, including the settings that have
// nothing to do with graphics.
TEST_F(OptionsViewTest, ARefusedModeStaysOutOfTheSettingsAndTheFile)
{
    qv::OptionsView& options = make();
    tamsic::graphics::RenderSystem& render = *m_game->getRenderSystem();
    const tamsic::graphics::RenderMode before = render.getRenderMode();
    options.show();
    send(OPTIONS, "Resolution", "1024,768");
    send(OPTIONS, "SfxVolume", "0.5");
    view(OPTIONS).clearRecords();
    // Both ways of creating a device have to fail; otherwise the second could still make the mode
    // change succeed.
    m_headless->failCreateDeviceFromSettings = true;
    m_headless->failCreateDevice = true;
    int graphics = 0;
    const tamsic::util::Connection connection = context().m_graphicsSettingsChanged.connect([&] { ++graphics; });
    m_log.clear();
    send(OPTIONS, "EndGraphics");

    EXPECT_TRUE(m_log.contains(LogLevel::Error,
        L"OptionsView::onCommand() - graphics options not applied: Could not create a valid Direct3D device!"));
    // Listeners are not told of a change that did not happen.
    EXPECT_EQ(graphics, 0);
    // The live size follows the renderer's real mode instead of the 1024x768 that was asked for.
    EXPECT_EQ(live().m_screenWidth, static_cast<std::int32_t>(render.getRenderMode().width));
    EXPECT_EQ(live().m_screenHeight, static_cast<std::int32_t>(render.getRenderMode().height));
    EXPECT_EQ(live().m_screenWidth, static_cast<std::int32_t>(before.width));
    // The volume of 0.5 was in the same working copy, so it is dropped along with the refused
    // mode.
    EXPECT_FLOAT_EQ(live().m_soundVolume, 1.0f);
    EXPECT_FALSE(std::filesystem::exists(m_workspace.userFolder() / "userSettings.cfg"));
    // The screen shows what is live again.
    ASSERT_EQ(calls(OPTIONS, "SetValues").size(), 1u);
    // Entry 3 of the display's list is 1280x1024, the mode still in use.
    EXPECT_EQ(text(calls(OPTIONS, "SetCurrentResolution").at(0)), "3");

    // The game's own save at exit keeps the mode that works.
    m_headless.reset();
    m_options.reset();
    // Destroying the game writes the settings file. The view was built on the game's context, so
    // it has been released first.
    m_game.reset();
    EXPECT_EQ(tamsic::util::ConfigFile((m_workspace.userFolder() / "userSettings.cfg").string(),
                                 tamsic::util::ConfigFile::Warnings::Silent)
                  .getValue<std::int32_t>("ScreenWidth", 0),
              static_cast<std::int32_t>(before.width));
}

// While the sound page is open the game is silent, so the test sounds are heard alone. Each way
// out must restore the volumes, from the live settings or from the new ones.
TEST_F(OptionsViewTest, TheSoundPageFadesTheGameOutAndEveryWayOutBringsItBack)
{
    struct Case {
        Place place;
        const char* leave;
        float music;
        float sfx;
    };
    // Live volumes 0.75 music and 0.5 effects; the page drags them to 0.25 and 0.125.
    const Case cases[] = {
        {Place::MainMenu, "Cancel", 0.75f, 0.5f},
        {Place::MainMenu, "Back", 0.75f, 0.5f},
        {Place::MainMenu, "EndAudio", 0.25f, 0.125f},
        {Place::InGame, "Cancel", 0.1875f, 0.5f},
        {Place::InGame, "Back", 0.1875f, 0.5f},
        {Place::InGame, "EndAudio", 0.0625f, 0.125f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.leave) + (c.place == Place::InGame ? " in game" : ""));
        m_options.reset();
        qv::OptionsView& options = make(c.place);
        live().m_musicVolume = 0.75f;
        live().m_soundVolume = 0.5f;
        options.show();
        send(OPTIONS, "SoundOptionsActive");
        finishFades();
        EXPECT_FLOAT_EQ(volume("music"), 0.0f);
        EXPECT_FLOAT_EQ(volume("sfx"), 0.0f);
        send(OPTIONS, "MusicVolume", "0.25");
        send(OPTIONS, "SfxVolume", "0.125");
        EXPECT_TRUE(playing(TEST_SFX));
        EXPECT_TRUE(playing(TEST_MUSIC));
        // The test music is heard at the full dragged value, affected neither by the fade to
        // silence nor by the quarter used in game.
        EXPECT_FLOAT_EQ(audible("testMusic"), 0.25f);
        view(OPTIONS).clearRecords();

        send(OPTIONS, c.leave);
        // Checked before the fades are run, so the test sounds must stop with the command itself.
        EXPECT_FALSE(playing(TEST_SFX));
        EXPECT_FALSE(playing(TEST_MUSIC));
        finishFades();
        EXPECT_FLOAT_EQ(volume("music"), c.music);
        EXPECT_FLOAT_EQ(volume("sfx"), c.sfx);
        if (std::string(c.leave) == "Cancel") {
            // The screen is refilled from the live settings.
            EXPECT_EQ(text(calls(OPTIONS, "SetValues").at(0)).substr(0, 25), "1, 1, -1, 0, 0.5, 0.75, 0");
            // Cancel leaves the page's changes but not the screen.
            EXPECT_TRUE(options.isVisible());
        }
        options.hide();
    }
}

TEST_F(OptionsViewTest, BackClosesTheScreenAndGivesBackTheInputItTookInGame)
{
    for (const Place place : {Place::MainMenu, Place::InGame}) {
        const bool inGame = place == Place::InGame;
        SCOPED_TRACE(inGame);
        m_options.reset();
        qv::OptionsView& options = make(place);
        int closed = 0;
        const tamsic::util::Connection connection = options.m_closed.connect([&] { ++closed; });
        // Turns input off beneath the screen, as a level that the screen must not disturb. An
        // in-game screen puts its own level on top and so gets input; a main menu screen adds none
        // and stays without.
        m_game->getGUISystem()->pushInputEnabled(false);
        options.show();
        EXPECT_EQ(movie(OPTIONS)->isInputEnabled(), inGame);
        send(OPTIONS, "Back");
        EXPECT_EQ(closed, 1);
        EXPECT_FALSE(options.isVisible());
        // Back has removed the screen's own level, so the one pushed by the test counts again.
        EXPECT_FALSE(movie(OPTIONS)->isInputEnabled());
        // Closed from outside while open, the flag comes back all the same.
        options.show();
        options.hide();
        EXPECT_FALSE(movie(OPTIONS)->isInputEnabled());
        // Removes the test's level. Input comes back only if the screen took off as many levels as
        // it put on, over both openings.
        m_game->getGUISystem()->popInputEnabled();
        EXPECT_TRUE(movie(OPTIONS)->isInputEnabled());
        // The signal belongs to the Back command; hiding the screen from outside does not emit it.
        EXPECT_EQ(closed, 1);
    }
}

// Wherever the window was sized, the list marks the mode in use: the display's resolution when it is
// one, else the window's own size, in its place among them, which the player may choose again.
TEST_F(OptionsViewTest, TheResolutionListMarksTheModeInUseAfterTheWindowWasResized)
{
    qv::OptionsView& options = make(Place::InGame);
    const std::vector<std::string> display{"640, 480", "800, 600", "1024, 768", "1280, 1024", "1920, 1080"};
    // Gives the display's list with one size inserted at the index where it is expected.
    const auto displayWith = [&display](std::size_t at, const std::string& size) {
        std::vector<std::string> list = display;
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), size);
        return list;
    };
    // The order is by width, then by height: 1280x720 stands before 1280x1024 at index 3, 600x400
    // comes first and 2000x1200 last. 1280x1024 is already listed and must not appear twice.
    const struct {
        std::uint32_t width;
        std::uint32_t height;
        std::vector<std::string> list;
    } cases[] = {
        {1280, 1024, display},
        {1280, 720, displayWith(3, "1280, 720")},
        {1100, 800, displayWith(3, "1100, 800")},
        {600, 400, displayWith(0, "600, 400")},
        {2000, 1200, displayWith(5, "2000, 1200")},
    };
    for (const auto& c : cases) {
        const std::string size = std::to_string(c.width) + ", " + std::to_string(c.height);
        SCOPED_TRACE(size);
        // Starts from the current mode, so just the size and the window flag change.
        tamsic::graphics::RenderMode mode = m_game->getRenderSystem()->getRenderMode();
        mode.width = c.width;
        mode.height = c.height;
        mode.isFullscreen = false;
        ASSERT_TRUE(m_game->getRenderSystem()->setRenderMode(mode));
        view(OPTIONS).clearRecords();
        options.show();
        std::vector<std::string> list;
        for (const auto& call : calls(OPTIONS, "AddValidResolution"))
            list.push_back(text(call));
        EXPECT_EQ(list, c.list);
        ASSERT_EQ(calls(OPTIONS, "SetCurrentResolution").size(), 1u);
        // The movie is told an index, so the size is looked up in the list just received; the
        // bound is asserted first because a wrong index would read past its end.
        const std::size_t marked = std::stoul(text(calls(OPTIONS, "SetCurrentResolution")[0]));
        ASSERT_LT(marked, list.size());
        EXPECT_EQ(list[marked], size);
        m_log.clear();
        // The window's own size counts as a valid choice because it is listed. A size that is not
        // in the list, such as 1000x700 in the command table, gets a warning.
        send(OPTIONS, "Resolution", std::to_string(c.width) + "," + std::to_string(c.height));
        EXPECT_TRUE(m_log.at(LogLevel::Warning).empty());
        options.hide();
    }
}

TEST_F(OptionsViewTest, ARenderModeChangeFromOutsideReachesAnOpenScreen)
{
    qv::OptionsView& options = make();
    options.show();
    view(OPTIONS).clearRecords();
    tamsic::graphics::RenderMode mode = m_game->getRenderSystem()->getRenderMode();
    mode.width = 800;
    mode.height = 600;
    ASSERT_TRUE(m_game->getRenderSystem()->setRenderMode(mode));
    // The live settings follow the renderer without any "End" command from the screen.
    EXPECT_EQ(live().m_screenWidth, 800);
    EXPECT_FALSE(calls(OPTIONS, "SetValues").empty());

    // The window resized by hand while the screen is open: its size is listed and marked at once.
    view(OPTIONS).clearRecords();
    mode.width = 1100;
    mode.height = 800;
    mode.isFullscreen = false;
    ASSERT_TRUE(m_game->getRenderSystem()->setRenderMode(mode));
    // Looks at what the movie holds rather than at the calls it was sent, so leftover rows of the
    // first list would show up as duplicates.
    const platform::gui::MovieView& movie = view(OPTIONS);
    std::vector<std::u16string> listed;
    for (const platform::gui::MovieView::Row& row : movie.rows("resolutions"))
        listed.push_back(row.at(0) + u"x" + row.at(1));
    EXPECT_EQ(listed, (std::vector<std::u16string>{u"640x480", u"800x600", u"1024x768", u"1100x800", u"1280x1024",
                                                   u"1920x1080"}));
    // Entry 3 is 1100x800, placed between 1024x768 and 1280x1024.
    EXPECT_EQ(movie.getVariable("currentResolution"), u"3");
}

TEST_F(OptionsViewTest, AMissingMovieFailsTheConstruction)
{
    // Removed before the view is made, because the movie is loaded in the constructor.
    std::filesystem::remove("data/gui/Options.gfx");
    try {
        make();
        // Reached only if the constructor did not throw. The catch below compares the full
        // message, which has to name the path that could not be loaded.
        ADD_FAILURE() << "no exception";
    } catch (const tamsic::util::Exception& error) {
        EXPECT_STREQ(error.what(), "OptionsView::OptionsView() - Unable to load gui: data/gui/Options.gfx");
    }
}

} // namespace
