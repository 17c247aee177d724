/*
 * Exercises the GUI system through small movies written as text and read back through recorded
 * effects: movie variables and texts, log lines, event start counts, renderer calls and displays.
 * Tests other than the last call start() first, then load() movies built from a MovieSource and
 * drive them with commands, updates or renders. The GUI system, sound and render objects belong to
 * the fixture, and the GUIs to the test that loaded them, so the order in which they are destroyed
 * is itself under test. The last test builds its own render and GUI systems in order to make
 * construction fail.
 */
#include "support/GuiFixture.h"

#include "engine/core/Exception.h"
#include "engine/gui/GuiTranslator.h"
#include "platform/audio/Event.h"
#include "platform/audio/EventSystem.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/Framework.h"
#include "platform/gui/FontLib.h"
#include "platform/gui/FontMap.h"
#include "platform/gui/Loader.h"
#include "platform/gui/Renderer.h"
#include "support/LogCapture.h"

#include <algorithm>
#include <cmath>

using namespace tamsic;
using namespace tamsic::gui;
using testsupport::MovieSource;

namespace {

// Adds read access to the pooled instances of the click event, so a test can tell whether a
// "PlaySound" command started it and with which parameters.
class GUISystemTest : public guitest::GuiFixture {
protected:
    // Gives the first instance in the pool, or null while the event has none; callers that
    // dereference the result need a sound to have been played before.
    std::shared_ptr<platform::audio::Event> clickInstance() const
    {
        const auto instances = m_sound->getEventSystem()->getInstances(guitest::CLICK);
        return instances.empty() ? nullptr : instances.front();
    }

    float parameter(const std::string& name) const
    {
        // Starts as NaN so that a missing instance shows up as NaN, which compares unequal to any
        // expected number and fails the check instead of passing for 0.
        float value = NAN;
        if (const auto instance = clickInstance())
            instance->getParameterValue(name, value);
        return value;
    }

    std::int32_t clickStarts() const
    {
        // Summed over the whole pool, so the total holds whichever instance played; it only grows,
        // and the tests compare it with a running count.
        std::int32_t starts = 0;
        for (const auto& instance : m_sound->getEventSystem()->getInstances(guitest::CLICK))
            starts += instance->getStartCount();
        return starts;
    }
};

// Start of the expected Error line; the path, a colon with a space, and the reason follow it.
const std::wstring LOAD_FAILURE = L"GUISystemImpl::loadGUI() - Could not load SWF file: ";

} // namespace

// The Error line names the movie and why it was refused, with the body line at fault.
TEST_F(GUISystemTest, MoviesThatDoNotLoadGiveTheErrorLineWithTheReasonAndNoGUI)
{
    start();
    // A valid header from the default source, so rows built on it can fail only in their body. Cut
    // to 20 characters it becomes the short file.
    const std::string header = testsupport::movieHeader(MovieSource());
    struct Row {
        const char* name;
        // Whole content of the file; empty means that no file is written.
        std::string text;
        const char* reason;
    };
    const Row rows[] = {
        {"Garbage.gfx", "GIF89a\x01\x02garbage", "not a movie file"},
        {"Short.gfx", header.substr(0, 20), "file cut short before its body"},
        {"Huge.gfx", "QVMOVIE 1\nsize 5 70000\nrate 25\nframes 1\nbody text\n", "bad header line"},
        {"Many.gfx", "QVMOVIE 1\nsize 5 5\nrate 25\nframes 2000000000\nbody text\n", "bad header line"},
        {"Broken.gfx", header + "body zlib 100\n" + testsupport::zlibCompress("var a 1\n").substr(0, 6),
         "body does not inflate to its stated size"},
        {"Bloated.gfx", header + "body zlib 3\n" + testsupport::zlibCompress("var a 1\n"),
         "body does not inflate to its stated size"},
        {"Far.gfx", "QVMOVIE 2\nsize 5 5\nrate 25\nframes 1\nbody text\npanel p 9000 0 5 5\n",
         "bad body line 1: an element needs x, y, width and height within -8192..8192"},
        {"Deep.gfx", "QVMOVIE 2\nsize 50 50\nrate 25\nframes 1\nbody text\n" + [] {
             std::string lines = "panel p0 0 0 5 5\n";
             for (int i = 1; i < 20; ++i)
                 lines += "panel p" + std::to_string(i) + " 0 0 5 5 parent=p" + std::to_string(i - 1) + "\n";
             return lines;
         }(), "bad body line 9: elements nest deeper than 8"},
        {"Rows.gfx", "QVMOVIE 2\nsize 5 5\nrate 25\nframes 1\nbody text\nlist l 0 0 5 5 rows=99999999\n",
         "bad body line 1: bad value in rows=99999999"},
        {"Submit.gfx", "QVMOVIE 2\nsize 50 50\nrate 25\nframes 1\nbody text\nvar typed\n"
                       "panel ok 0 0 5 5\nfield f 0 0 20 5 var=typed submit=ok\n",
         "bad body line 3: submit= on a field names a button, not ok"},
        {"Zero.gfx", header + std::string("body text\nvar a 1\nvar b\0 2\n", 28), "bad body line 2: it holds a zero byte"},
        {"Missing.gfx", "", "cannot open the file"},
    };
    testsupport::LogCapture log(util::LogLevel::Error);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = std::string("data/gui/") + row.name;
        // The row with empty text leaves its path without a file, which gives the "cannot open"
        // reason.
        if (!row.text.empty())
            testsupport::writeTextFile(path, row.text);
        EXPECT_EQ(m_guiSystem->loadGUI(path, AspectMode::Stretch), nullptr);
        ASSERT_FALSE(log.lines().empty());
        // Only the newest line is compared. A row that logged nothing would meet the line of the
        // row before, whose path differs, so it still fails.
        EXPECT_EQ(log.lines().back().message, LOAD_FAILURE + util::toWide(path) + L": " + util::toWide(row.reason));
    }
    // A refused movie must not stay registered with the system.
    EXPECT_TRUE(m_guiSystem->getGUIs().empty());

    // The counterpart to the two zlib rows: the same body, packed by the helper, loads and sets
    // its variable.
    MovieSource packed;
    packed.compressed = true;
    packed.body = "var a 1\n";
    const auto gui = load("Packed.gfx", packed);
    ASSERT_NE(gui, nullptr);
    EXPECT_EQ(gui->getMovieView().getVariable("a"), u"1");
}

TEST_F(GUISystemTest, TextsAreTranslatedTokenByToken)
{
    start();
    testsupport::writeTextFile("translate_pl.lang", "Title = \"Tytuł gry\"\nPlay = \"Graj\"\nQuote = \"$Play\"\n");
    m_guiSystem->setTranslationFile("translate_pl.lang");
    MovieSource source;
    source.body = "text tagged $Title<br>$Play\n"
                "text end Press $Play\n"
                "text plain No tokens here\n"
                "text missing $Nope and $Play\n"
                "text twice $Quote $Play\n";
    const auto gui = load("Menu.gfx", source);
    ASSERT_NE(gui, nullptr);
    const platform::gui::MovieView& view = gui->getMovieView();
    // The token name ends at the "<", so the tag between two tokens is kept as it is.
    EXPECT_EQ(view.getText("tagged"), u"Tytuł gry<br>Graj");
    EXPECT_EQ(view.getText("end"), u"Press Graj");
    EXPECT_EQ(view.getText("plain"), u"No tokens here");
    // An unknown token stays as written and does not stop the known one after it from being
    // replaced.
    EXPECT_EQ(view.getText("missing"), u"$Nope and Graj");
    EXPECT_EQ(view.getText("twice"), u"$Play Graj"); // an inserted value is not translated again

    // Used directly, the translator reports whether it replaced anything; on false the result
    // string keeps its former content, so a caller can go on with its own text.
    GuiTranslator translator;
    std::u16string result = u"unchanged";
    EXPECT_FALSE(translator.translate(result, u"$Play")); // no file yet
    translator.load("translate_pl.lang");
    EXPECT_FALSE(translator.translate(result, u"No tokens"));
    EXPECT_EQ(result, u"unchanged");
    EXPECT_TRUE(translator.translate(result, u"$Play"));
    EXPECT_EQ(result, u"Graj");
    EXPECT_EQ(translator.getCaps(), 7u);
}

// A language chosen while movies are loaded reaches them: their texts come anew from the file's own
// tokens, and a field's default text follows at the movie's next restart.
TEST_F(GUISystemTest, ANewTranslationFileReachesTheMoviesLoadedBefore)
{
    start();
    testsupport::writeTextFile("translate_en.lang", "Title = \"Options\"\nName = \"Player\"\n");
    testsupport::writeTextFile("translate_de.lang", "Title = \"Optionen\"\nName = \"Spieler\"\n");
    m_guiSystem->setTranslationFile("translate_en.lang");
    MovieSource source;
    source.version = 2;
    source.body = "var typed\ntext title $Title\ntext name $Name\nfield f 0 0 100 20 var=typed default=name\n";
    const auto gui = load("Menu.gfx", source);
    ASSERT_NE(gui, nullptr);
    // The field takes its default from the text called name, which is already translated, so the
    // restart puts "Player" rather than "$Name" into the variable.
    gui->restart();
    EXPECT_EQ(gui->getMovieView().getVariable("typed"), u"Player");

    m_guiSystem->setTranslationFile("translate_de.lang");
    EXPECT_EQ(gui->getMovieView().getText("title"), u"Optionen");
    gui->restart();
    EXPECT_EQ(gui->getMovieView().getVariable("typed"), u"Spieler");
    // Going back works only because the texts are made from the file's "$Title"; the displayed
    // "Optionen" has no token left to translate.
    m_guiSystem->setTranslationFile("translate_en.lang");
    EXPECT_EQ(gui->getMovieView().getText("title"), u"Options");
}

TEST_F(GUISystemTest, ATranslationFileThatIsNotLuaLeavesTheTokens)
{
    start();
    testsupport::writeTextFile("translate_xx.lang", "Title = = {\n");
    testsupport::LogCapture log(util::LogLevel::Error);
    m_guiSystem->setTranslationFile("translate_xx.lang");
    const std::vector<std::wstring> errors = log.at(util::LogLevel::Error);
    // Searched for among all the errors, so further lines about the same failure do not matter.
    EXPECT_NE(std::find(errors.begin(), errors.end(),
                        L"ConfigFile::ConfigFile() - Error loading config file: \"translate_xx.lang\""),
              errors.end());
    MovieSource source;
    source.body = "text title $Title\n";
    const auto gui = load("Menu.gfx", source);
    // With no usable translations the movie still loads and shows its raw token.
    EXPECT_EQ(gui->getMovieView().getText("title"), u"$Title");
}

TEST_F(GUISystemTest, PlaySoundStartsTheEventWithItsValidParameters)
{
    start();
    const auto gui = load("Sounds.gfx", MovieSource{});
    platform::gui::MovieView& view = gui->getMovieView();

    view.sendCommand("PlaySound", guitest::CLICK);
    EXPECT_EQ(clickStarts(), 1);

    // The movie keeps running while hidden, yet its sound command must not start anything, so the
    // count stays at 1.
    gui->hide(HiddenMovie::Runs);
    view.sendCommand("PlaySound", guitest::CLICK);
    EXPECT_EQ(clickStarts(), 1);
    gui->show();

    // Another command name, an event that does not exist and an empty argument: none of the three
    // may start the click event.
    view.sendCommand("Other", guitest::CLICK);
    view.sendCommand("PlaySound", "sfx/ui/missing");
    view.sendCommand("PlaySound", "");
    EXPECT_EQ(clickStarts(), 1);

    // The instance that played goes back to the pool, so the next sound takes it again.
    for (const auto& instance : m_sound->getEventSystem()->getInstances(guitest::CLICK))
        instance->stop();
    m_sound->update(0.016f);
    // Kept for comparison, because the bad volume in the next command must leave the value as it
    // was.
    const float volumeBefore = parameter("volume");
    // The argument is the event name followed by name:value pairs separated by commas. "loud" is
    // not a number, so that pair is skipped, while the pitch after it is still applied and the
    // sound starts.
    view.sendCommand("PlaySound", guitest::CLICK + ",volume:loud,pitch:0.5");
    EXPECT_EQ(clickStarts(), 2);
    EXPECT_EQ(parameter("pitch"), 0.5f);
    // NaN is unequal to itself, so a volume that reads as NaN both times needs a test of its own.
    EXPECT_TRUE(volumeBefore == parameter("volume") || (std::isnan(volumeBefore) && std::isnan(parameter("volume"))));

    clickInstance()->stop();
    m_sound->update(0.016f);
    // Skipped here are values that are not finite, a name without a value, a value without a name
    // and the empty piece after the last comma. The one valid pair, pitch:0.25, still counts
    // although an earlier pitch was refused.
    view.sendCommand("PlaySound", guitest::CLICK + ",pitch:nan,volume,volume:inf,:3,pitch:0.25,");
    EXPECT_EQ(clickStarts(), 3);
    EXPECT_EQ(parameter("pitch"), 0.25f);
}

TEST_F(GUISystemTest, QueuedMoviesAreDrawnInOrderInsideOneSavedDeviceState)
{
    start();
    auto first = load("First.gfx", MovieSource{});
    auto second = load("Second.gfx", MovieSource{});
    auto dropped = load("Dropped.gfx", MovieSource{});
    platform::gui::Renderer& renderer = m_guiSystem->getRenderer();
    platform::gfx::Device& device = *m_render->getDevice();
    renderer.clearRecords();
    m_render->beginScene();
    // Set to a known value before the capture, so that reading 0 at the end shows the captured
    // state and not what the movies left behind.
    device.setRenderState(platform::gfx::RenderState::AlphaBlendEnable, 0);
    m_render->captureState();

    // Queued in a different order from loading, so the result shows that drawing follows the queue
    // and not the registration.
    second->render(0.0f, nullptr, ViewportFlags::Keep, RenderTiming::Queued);
    dropped->render(0.0f, nullptr, ViewportFlags::Keep, RenderTiming::Queued);
    first->render(0.0f, nullptr, ViewportFlags::Keep, RenderTiming::Queued);
    // Queuing alone draws nothing; the displays appear in renderQueued().
    EXPECT_TRUE(renderer.displays().empty());
    dropped.reset(); // a GUI deleted while queued is not drawn
    m_guiSystem->renderQueued(0.016f);
    m_render->endScene();

    ASSERT_EQ(renderer.displays().size(), 2u);
    EXPECT_EQ(renderer.displays()[0].movie, "data/gui/Second.gfx");
    EXPECT_EQ(renderer.displays()[1].movie, "data/gui/First.gfx");
    EXPECT_TRUE(renderer.displays()[1].drawn);
    // The movies changed the blend state; the saved state came back once after both.
    EXPECT_EQ(device.getRenderState(platform::gfx::RenderState::AlphaBlendEnable), 0u);

    // The first call emptied the queue, so a second one adds no display to the two already
    // recorded.
    m_guiSystem->renderQueued(0.016f);
    EXPECT_EQ(renderer.displays().size(), 2u);
}

TEST_F(GUISystemTest, TheRendererFollowsDeviceLossAndReset)
{
    start();
    platform::gui::Renderer& renderer = m_guiSystem->getRenderer();
    using Call = platform::gui::Renderer::Call;
    EXPECT_EQ(renderer.calls(), (std::vector<Call>{Call::SetDependentVideoMode}));
    EXPECT_EQ(renderer.videoModeFlags(), 1u);
    // Drops the call made at start-up, so the list below holds only what the loss and the reset
    // caused.
    renderer.clearRecords();

    platform::gfx::Framework& framework = m_render->getFramework();
    // One present() follows each change of the device, so both the loss and the return are handled
    // in the course of a frame.
    framework.loseDevice();
    m_render->present();
    framework.restoreDevice();
    m_render->present();
    // The order matters: the renderer gives up its video mode before it is handed the mode of the
    // restored device.
    EXPECT_EQ(renderer.calls(), (std::vector<Call>{Call::ResetVideoMode, Call::SetDependentVideoMode}));
    EXPECT_TRUE(renderer.hasVideoMode());
    EXPECT_EQ(renderer.presentParameters().backBufferWidth, m_render->getPresentParameters().backBufferWidth);
}

TEST_F(GUISystemTest, FontsComeFromTheFontMovieAndAreReloadedWithANewLanguage)
{
    start();
    MovieSource fonts;
    // The space after the second font belongs to its name. Trimming it anywhere between the movie,
    // the library and the font map would break the comparisons below.
    fonts.body = "font Teen\nfont AlphaFridgeMagnets \n";
    testsupport::writeMovie("data/gui/fonts_en.gfx", fonts);
    platform::gui::Loader& loader = m_guiSystem->getLoader();

    testsupport::writeTextFile("translate_en.lang", "Play = \"Play\"\n");
    testsupport::LogCapture log;
    m_guiSystem->setTranslationFile("translate_en.lang"); // no font movie yet: none is loaded
    EXPECT_EQ(loader.getFontLib(), nullptr);
    m_guiSystem->loadFontLibrary("data/gui/fonts_en.gfx");
    // Held until the end of the test, so the old library stays alive and a reloaded one cannot
    // turn up at the same address; the inequality below relies on that.
    const std::shared_ptr<platform::gui::FontLib> library = loader.getFontLib();
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->fonts(), (std::vector<std::string>{"Teen", "AlphaFridgeMagnets "}));
    EXPECT_EQ(library->pinnedMovies().size(), 1u);

    m_guiSystem->mapFont("$Body", "Teen", 1.0f);
    m_guiSystem->mapFont("$Body_1", "AlphaFridgeMagnets ", 1.5f);
    using Entry = platform::gui::FontMap::Entry;
    EXPECT_EQ(loader.getFontMap()->entries().at("$Body"), (Entry{"Teen", 4, 1.0f}));
    EXPECT_EQ(loader.getFontMap()->entries().at("$Body_1"), (Entry{"AlphaFridgeMagnets ", 4, 1.5f}));

    // Setting a language, even the same one, builds a new library from the font movie loaded last,
    // while the font mappings stay in place.
    m_guiSystem->setTranslationFile("translate_en.lang");
    ASSERT_NE(loader.getFontLib(), nullptr);
    EXPECT_NE(loader.getFontLib(), library);
    EXPECT_EQ(loader.getFontLib()->fonts(), library->fonts());
    EXPECT_EQ(loader.getFontMap()->entries().size(), 2u);

    // A font movie that cannot be found leaves no library after the next language change, not the
    // old one, and this is logged neither as an error nor as a warning.
    m_guiSystem->loadFontLibrary("data/gui/fonts_missing.gfx");
    m_guiSystem->setTranslationFile("translate_en.lang");
    EXPECT_EQ(loader.getFontLib(), nullptr);
    EXPECT_TRUE(log.at(util::LogLevel::Error).empty());
    EXPECT_TRUE(log.at(util::LogLevel::Warning).empty());
}

TEST_F(GUISystemTest, GUIsRegisterInOrderAndMayDeleteEachOtherFromACommand)
{
    start();
    MovieSource closing;
    // At 100 frames a second a frame lasts 0.01 s, so a single update of 0.016 s is enough to
    // reach frame 2 and send its command.
    closing.rate = 100.0f;
    closing.frames = 2;
    closing.body = "frame 2 Close\n";
    std::unique_ptr<GUI> first = load("First.gfx", closing);
    std::unique_ptr<GUI> second = load("Second.gfx", MovieSource{});
    std::unique_ptr<GUI> third = load("Third.gfx", closing);
    // The list follows the order of loading, and it holds plain pointers: the unique_ptrs here own
    // the GUIs.
    EXPECT_EQ(m_guiSystem->getGUIs(), (std::vector<GUI*>{first.get(), second.get(), third.get()}));

    // The first movie's command deletes the second GUI, the third's deletes the third itself.
    util::ConnectionList connections;
    // Both deletions happen inside update(), while the system is going through its GUIs. It must
    // cope with a later entry vanishing and with the current one being destroyed during its own
    // signal. Resetting a pointer that is already empty does nothing, so a repeated command is
    // harmless.
    connections.push_back(first->commandSignal.connect([&](GUI*, const std::string&, const std::string&) { second.reset(); }));
    connections.push_back(third->commandSignal.connect([&](GUI*, const std::string&, const std::string&) { third.reset(); }));
    for (int i = 0; i < 4; ++i)
        m_guiSystem->update(0.016f);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(third, nullptr);
    EXPECT_EQ(m_guiSystem->getGUIs(), (std::vector<GUI*>{first.get()}));

    // There is no GUI behind this pointer, so unregisterGUI() may only compare the address and
    // must not read through it.
    m_guiSystem->unregisterGUI(reinterpret_cast<GUI*>(&connections)); // never registered
    EXPECT_EQ(m_guiSystem->getGUIs(), (std::vector<GUI*>{first.get()}));
}

TEST_F(GUISystemTest, AGUIOutlivingItsSystemIsLeftWithAWarningAndStaysSafe)
{
    start();
    std::unique_ptr<GUI> gui = load("Late.gfx", MovieSource{});
    {
        testsupport::LogCapture log(util::LogLevel::Warning);
        // The system goes first while the GUI is still registered, the reverse of the usual order;
        // exactly one warning is expected.
        m_guiSystem.reset();
        EXPECT_EQ(log.at(util::LogLevel::Warning),
                  (std::vector<std::wstring>{L"GUISystem, some gui's did not unregister (never deleted)"}));
    }
    // Rendering into a queue that no longer exists and asking for a sound must both pass without
    // effect; the sound system itself is still there to be counted.
    gui->render(0.0f, nullptr, ViewportFlags::Clear, RenderTiming::Queued);
    gui->getMovieView().sendCommand("PlaySound", guitest::CLICK);
    EXPECT_EQ(clickStarts(), 0);
    // The GUI's destructor must not try to unregister from the destroyed system.
    gui.reset();
}

TEST_F(GUISystemTest, CreationThrowsWhenTheMovieRendererCannotBeMade)
{
    // Set before any GUI system is constructed, since the renderer is made in the constructor.
    m_guiMachine->failCreateRenderer = true;
    tamsic::graphics::RenderMode mode;
    mode.width = 800;
    mode.height = 600;
    tamsic::graphics::RenderSystem render(mode);
    try {
        // Reaching the next line means that nothing was thrown, which fails the test.
        GUISystem system(render, nullptr, nullptr);
        FAIL() << "no exception";
    } catch (const util::Exception& error) {
        EXPECT_STREQ(error.what(), "GUISystemImpl::createGUIRenderer() - Could not create the movie renderer");
    }

    // Without input and sound systems a GUI still loads and plays; "PlaySound" does nothing.
    m_guiMachine->failCreateRenderer = false;
    // Uses the same render system as the failed attempt, so a constructor that throws must leave
    // it usable. The GUI below is declared later and is therefore destroyed before this system.
    GUISystem system(render, nullptr, nullptr);
    testsupport::writeMovie("data/gui/Bare.gfx", MovieSource{});
    std::unique_ptr<GUI> gui = system.loadGUI("data/gui/Bare.gfx", AspectMode::Keep);
    ASSERT_NE(gui, nullptr);
    gui->show();
    gui->update(0.016f, 1);
    gui->getMovieView().sendCommand("PlaySound", guitest::CLICK);
}
