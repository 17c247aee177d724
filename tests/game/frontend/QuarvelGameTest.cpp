/*
 * Drives a scripted game through start-up, state changes, the loading movie and teardown, and
 * checks the traces it leaves: the list of start hooks it ran, the journal of state calls, and the
 * captured log. The fixture tests build their games with makeScriptedGame and initialize them
 * before any step. They steer the run through m_intro and m_play, setting whether the intro stays,
 * which state comes next and whether an enter succeeds. Journal and log belong to the fixture and
 * outlive a single game, so they are cleared where only the calls or lines that follow should
 * count. Data files are removed or broken before the game that reads them is initialized.
 */
#include "FrontEndFixture.h"

#include "support/TestPaths.h"

#include "engine/media/InputSystem.h"
#include "engine/media/SoundSystem.h"
#include "engine/core/ConfigFile.h"
#include "engine/graphics/RenderSystem.h"
#include "engine/gui/GUI.h"
#include "engine/particles/ParticleSystemEngine.h"
#include "engine/particles/ParticleSystemParser.h"
#include "platform/gfx/Device.h"
#include "game/context/GameContext.h"
#include "game/frontend/Version.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

using namespace frontendtest;
using tamsic::util::LogLevel;

namespace {

// Matches by ending, so ".render" drops "intro.render" and "play.render" alike and the rest keep
// their order. An empty suffix matches every entry and leaves nothing.
std::vector<std::string> journalWithout(const std::vector<std::string>& journal, const std::string& suffix)
{
    std::vector<std::string> kept;
    // The length test has to come first: the sizes are unsigned, so for an entry shorter than the
    // suffix the subtraction would wrap to a huge position and compare would throw
    // std::out_of_range.
    for (const std::string& entry : journal)
        if (entry.size() < suffix.size() || entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) != 0)
            kept.push_back(entry);
    return kept;
}

TEST(VersionTest, OnlyLaterBuildsAreNewer)
{
    struct Case {
        std::uint32_t version;
        bool newer;
    };
    // The rows close in on the boundary: 0x010000FF is not newer but 0x01000100, one higher, is,
    // so a difference in the lowest byte alone does not count. 0xFF000000 must be newer, which
    // holds only for an unsigned comparison, since as a signed 32-bit number it would be negative.
    const Case cases[] = {
        {0x01000000u, false}, {0x010000FFu, false}, {0x01000100u, true}, {0x01010000u, true},
        {0x02000000u, true},  {0x00FFFFFFu, false}, {0x00000000u, false}, {0xFF000000u, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qv::isNewerBuildVersion(c.version), c.newer) << std::hex << c.version;
    EXPECT_EQ(qv::getVersionString(), L"1.0.0");
    // 16777217 is 0x01000001, one above the first row of the table, so this number is not the same
    // as a plain 1.0.0 build value.
    EXPECT_EQ(qv::NETWORK_VERSION, 16777217u);
}

TEST_F(FrontEndTest, StartUpBringsTheSystemsUpInOrderAndEntersTheIntro)
{
    const auto game = makeScriptedGame();
    ASSERT_TRUE(game->initialize());
    // Comparing the whole list pins the order and also that no hook runs twice or is added
    // unnoticed; a new start step has to be entered here.
    EXPECT_EQ(game->hooks, (std::vector<std::string>{"graphics", "input", "sound", "gui", "particles", "resources"}));

    // The context must point at the very objects the game holds, not at copies or second
    // instances, so the checks below compare addresses.
    qv::GameContext* context = game->getContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->m_game, game.get());
    EXPECT_EQ(context->m_renderSystem, game->getRenderSystem());
    EXPECT_EQ(context->m_inputSystem, game->getInputSystem().get());
    EXPECT_EQ(context->m_soundSystem, game->getSoundSystem().get());
    EXPECT_EQ(context->m_musicSystem, game->getMusicSystem().get());
    EXPECT_EQ(context->m_guiSystem, game->getGUISystem());
    EXPECT_EQ(context->m_particleSystemEngine, game->getParticleSystemEngine());
    EXPECT_EQ(context->m_resourceManager, game->getResourceManager());
    EXPECT_EQ(context->m_gameRules, game->getGameRules());
    EXPECT_EQ(context->m_userSettingsFile, game->getUserSettingsFile());
    EXPECT_EQ(context->m_userSettings, &game->getUserSettings());
    // The context only observes the effect state through a weak reference. This checks that some
    // other owner still keeps it alive once the start is over.
    EXPECT_FALSE(context->m_sharedEffectState.expired());
    EXPECT_NE(context->m_cursor, nullptr);
    EXPECT_NE(context->m_popupSystem, nullptr);
    // Every particle system the game ships draws with a material the start has loaded, the puzzle
    // board's bursts as well as the world's.
    std::size_t emitters = 0;
    // Reads the project's source folder rather than the test's working folder, so a newly added
    // .ps file is covered without touching this test.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(QV_SOURCE_DIR) / "data/particles")) {
        if (entry.path().extension() != ".ps")
            continue;
        tamsic::particles::ParticleSystemDef system;
        // A failed parse ends the test here, as the emitters of a half-read definition would say
        // nothing about the materials.
        ASSERT_TRUE(tamsic::particles::ParticleSystemParser::parseParticleSystem(entry.path().string(), system))
            << entry.path();
        for (const auto& emitter : system.emitters) {
            ++emitters;
            EXPECT_NE(game->getParticleSystemEngine()->getMaterial(emitter.settings.materialName), nullptr)
                << entry.path().filename() << ": " << emitter.settings.materialName;
        }
    }
    // Without this count the loop above would pass on a folder that holds no particle systems.
    EXPECT_GT(emitters, 0u);

    ASSERT_NE(game->getLoadingScreen(), nullptr);
    // The loading movie is created during the start but stays hidden until a state change needs
    // it.
    EXPECT_FALSE(game->getLoadingScreen()->isVisible());
    EXPECT_FALSE(game->isLoadingScreenActive());
    EXPECT_EQ(game->getCurrentState(), m_intro);
    EXPECT_EQ(m_script.journal, (std::vector<std::string>{"intro.enter"}));
    // The first run of this workspace reads the per-user file, which is not there yet.
    EXPECT_EQ(game->getUserSettingsFile()->getName(), (m_workspace.userFolder() / "userSettings.cfg").string());
    // The shipped data all loads, and a settings file that is not there yet is the normal first start:
    // no Error, and no Warning for the keys it lacks.
    EXPECT_EQ(m_log.at(LogLevel::Error), std::vector<std::wstring>{});
    EXPECT_TRUE(m_log.contains(tamsic::util::LogLevel::Info, L"No user settings at: "));
    // Other warnings are allowed; just those that mention the settings file fail the test.
    for (const std::wstring& line : m_log.at(tamsic::util::LogLevel::Warning))
        EXPECT_EQ(line.find(L"userSettings.cfg"), std::wstring::npos) << line;
}

// After the first start has written the settings file, a normal start reads it without an Error; a
// file that is there but cannot be read is the one Error, and the game goes on with the defaults.
TEST_F(FrontEndTest, OnlyASettingsFileThatIsThereButCannotBeReadIsAnError)
{
    const std::filesystem::path file = m_workspace.userFolder() / "userSettings.cfg";
    {
        // The inner scope matters: the settings are saved when the game is destroyed, not while it
        // starts, so the file exists only after this block has closed.
        const auto first = makeScriptedGame();
        ASSERT_TRUE(first->initialize());
    }
    ASSERT_TRUE(std::filesystem::exists(file));
    // Drops what the first start logged, including its note about the absent file, so the next
    // check sees the second game alone.
    m_log.clear();
    {
        const auto normal = makeScriptedGame();
        ASSERT_TRUE(normal->initialize());
    }
    EXPECT_EQ(m_log.at(LogLevel::Error), std::vector<std::wstring>{});

    ASSERT_TRUE(testsupport::writeDataFile(file.string(), "ScreenWidth = = broken"));
    m_log.clear();
    {
        const auto broken = makeScriptedGame();
        ASSERT_TRUE(broken->initialize());
        // 1280 is the default width, which shows that nothing from the broken line reached the
        // settings.
        EXPECT_EQ(broken->getUserSettings().m_screenWidth, 1280);
    }
    // Has to be an ASSERT, because the next line indexes the first entry. The log is read after
    // the game has gone, so an Error raised during its teardown would be counted too.
    ASSERT_EQ(m_log.at(LogLevel::Error).size(), 1u);
    EXPECT_NE(m_log.at(LogLevel::Error)[0].find(L"userSettings.cfg"), std::wstring::npos) << m_log.at(LogLevel::Error)[0];
}

// A start whose sound has nowhere to come from goes on silent, and the log says why at the game's own
// log level: one Error naming the missing bank. With the shipped bank beside the project it says nothing.
TEST_F(FrontEndTest, AMissingSoundBankIsOneErrorNamingIt)
{
    const std::string bank = "data/sounds/master/QuarvelSoundProject.bank";
    platform::audio::AudioMachine machine = platform::audio::audioMachine();
    machine.output = platform::audio::AudioOutputTarget::File;
    machine.outputFile = "start.wav";
    // Put in place before any game is made, because the sound system picks up its output while the
    // game starts.
    m_audioMachine.use(machine);
    for (const bool shipped : {false, true}) {
        SCOPED_TRACE(shipped ? "shipped bank" : "no bank");
        // Each pass begins without the bank, whatever the one before left. Removing a file that is
        // not there just returns false, so the first pass needs no check.
        std::filesystem::remove(bank);
        if (shipped) {
            ASSERT_TRUE(testsupport::copyGameDataFile(bank));
        }
        m_log.clear();
        {
            const auto game = makeScriptedGame();
            ASSERT_TRUE(game->initialize());
        }
        const std::vector<std::wstring> expected = shipped ? std::vector<std::wstring>{}
            : std::vector<std::wstring>{L"Could not load sound bank: " + tamsic::util::utf8ToWide(bank) +
                                        L": no such file; the sound project's events are silent."};
        EXPECT_EQ(m_log.at(LogLevel::Error), expected);
    }
}

// A case breaks the start in one of three ways: a named hook fails, prepare damages the data files
// before the game is made, or arrange changes the finished game object before it is initialized.
TEST_F(FrontEndTest, AnyFailedStartStepEndsTheStartQuietly)
{
    struct Case {
        const char* name;
        std::string failingHook;
        std::function<void()> prepare;
        std::function<void(TestGame&)> arrange;
    };
    const Case cases[] = {
        {"graphics", "graphics", {}, {}},
        {"input", "input", {}, {}},
        {"sound", "sound", {}, {}},
        {"gui", "gui", {}, {}},
        {"particles", "particles", {}, {}},
        {"resources", "resources", {}, {}},
        {"sound project", "", [] { std::filesystem::remove("data/sounds/master/QuarvelSoundProject.fev"); }, {}},
        {"broken sound project", "",
            [] {
                EXPECT_TRUE(testsupport::writeDataFile("data/sounds/master/QuarvelSoundProject.fev", "QVSOUND 1\nbogus\n"));
            },
            {}},
        {"state enter", "", {}, [this](TestGame&) { m_throwOnIntroEnter = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the data files back, as an earlier case may have deleted or overwritten the sound
        // project; otherwise its failure would carry over and hide what this case tests.
        copyFrontEndData();
        // An empty std::function tests false, and calling it would throw std::bad_function_call,
        // so cases with {} skip the call.
        if (c.prepare)
            c.prepare();
        // Reset before arrange runs, since the last case uses arrange to switch the throw on.
        m_throwOnIntroEnter = false;
        m_script.journal.clear();
        const auto game = makeScriptedGame();
        game->failingHook = c.failingHook;
        if (c.arrange)
            c.arrange(*game);
        EXPECT_FALSE(game->initialize());
        // The failing hook must be the last one recorded, which proves that no later step was
        // tried: a failure in "sound" ends the list there, without "gui". Cases without a failing
        // hook have no such name to compare.
        if (!c.failingHook.empty()) {
            EXPECT_EQ(game->hooks.back(), c.failingHook);
        }
    }
    EXPECT_TRUE(m_log.contains(LogLevel::Error, L"QuarvelGame::initializeGraphicsSystem() - failed"));
}

TEST_F(FrontEndTest, ARenderModeNoDeviceTakesLeavesTheStartWithTheDeviceError)
{
    const auto game = makeScriptedGame();
    // Once the device is up, the settings ask for another mode that no device can be made for.
    game->afterParticleEngine = [&] {
        // Runs inside initialize, after a first device already exists. The changed width asks for
        // a new mode, and the two flags then make both the search for settings and the creation of
        // a device fail.
        game->getUserSettings().m_screenWidth = 800;
        platform::gfx::HeadlessMachine::current().failFindValidSettings = true;
        platform::gfx::HeadlessMachine::current().failCreateDevice = true;
    };
    try {
        const bool started = game->initialize();
        // Reached only if initialize returns at all; unlike the failed steps in the test above,
        // this failure has to leave as an exception and not as false.
        FAIL() << "no exception, started: " << started;
    } catch (const tamsic::util::Exception& error) {
        EXPECT_STREQ(error.what(), "Could not create a valid Direct3D device!");
    }
}

TEST_F(FrontEndTest, WithoutTheLoadingMovieTheMenuComesRightAfterThePlayStateEnters)
{
    // Must happen before initialize, which is when the movie is loaded. The missing file does not
    // fail the start; it leaves the loading screen null.
    std::filesystem::remove("data/gui/IntroLoadingScreen.gfx");
    const auto game = makeScriptedGame();
    ASSERT_TRUE(game->initialize());
    EXPECT_EQ(game->getLoadingScreen(), nullptr);
    m_intro->stay = false;
    m_intro->next = m_play;
    game->step();
    EXPECT_EQ(game->getCurrentState(), m_play);
    EXPECT_FALSE(game->isLoadingScreenActive());
    EXPECT_EQ(m_play->getShowMenuCount(), 1);
    game->step();
    EXPECT_EQ(m_script.journal.back(), "play.render");
    // Two steps give one play update: the first step updates the intro and switches, and the
    // second is the first to update the play state.
    EXPECT_EQ(std::count(m_script.journal.begin(), m_script.journal.end(), "play.update"), 1);
}

TEST_F(FrontEndTest, TheStateMachineStaysSwitchesEndsOrStopsOnAFailedEnter)
{
    // A run that stays in one state gives it twenty updates before the program ends. In the
    // "switch" case the single intro update comes on top, so the play state still gets its full
    // twenty.
    const std::vector<std::string> twentyUpdates(20, "intro.update");
    struct Case {
        const char* name;
        bool introStays;
        bool switchToPlay;
        bool playEnters;
        std::vector<std::string> journal;
        bool fatal;
    };
    std::vector<std::string> stay = twentyUpdates;
    stay.push_back("intro.exit");
    std::vector<std::string> switched = {"intro.update", "intro.exit", "play.enter"};
    switched.insert(switched.end(), 20, "play.update");
    switched.push_back("play.exit");
    const Case cases[] = {
        {"stay", true, false, true, stay, false},
        {"none", false, false, true, {"intro.update", "intro.exit"}, false},
        {"switch", false, true, true, switched, false},
        {"failed enter", false, true, false, {"intro.update", "intro.exit", "play.enter"}, true},
    };
    // With the movie present the play state's updates would be held back during loading, and the
    // expected journals would not match.
    std::filesystem::remove("data/gui/IntroLoadingScreen.gfx");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto game = makeScriptedGame();
        ASSERT_TRUE(game->initialize());
        m_script.journal.clear();
        m_log.clear();
        m_intro->stay = c.introStays;
        // A state that neither stays nor names a successor ends the program, which is the "none"
        // case: one update, then the exit.
        m_intro->next = c.switchToPlay ? m_play : nullptr;
        m_play->enterResult = c.playEnters;
        // Returns only once something ended the program.
        game->runScripted();
        // Removes the preUpdate and render entries, so the comparison covers the enters, updates
        // and exits and does not depend on how often frames are drawn.
        std::vector<std::string> journal = journalWithout(journalWithout(m_script.journal, ".preUpdate"), ".render");
        EXPECT_EQ(journal, c.journal);
        EXPECT_EQ(m_log.contains(LogLevel::Fatal, L"Could not change game state!"), c.fatal);
        // A failed enter leaves the intro current.
        EXPECT_EQ(game->getCurrentState(), c.switchToPlay && c.playEnters ? static_cast<qv::GameState*>(m_play)
                                                                          : static_cast<qv::GameState*>(m_intro));
    }
}

TEST_F(FrontEndTest, TheLoadingMovieHoldsThePlayStateUntilItFadesAndThenBringsTheMenu)
{
    const auto game = makeScriptedGame();
    ASSERT_TRUE(game->initialize());
    platform::gfx::Device& device = *game->getRenderSystem()->getDevice();
    const std::uint32_t framesBefore = device.presentCount();
    std::uint32_t framesAtEnter = 0;
    m_play->onEnter = [&] { framesAtEnter = device.presentCount(); };
    m_intro->stay = false;
    m_intro->next = m_play;
    // Calls update alone instead of step, so no ordinary render adds to the present count; the one
    // extra frame must come from the state change itself.
    game->update(tamsic::app::Application::STEP_SECONDS);
    // One loading frame stood on the screen while the play state entered.
    EXPECT_EQ(framesAtEnter, framesBefore + 1);
    EXPECT_EQ(device.presentCount(), framesBefore + 1);
    EXPECT_EQ(game->getCurrentState(), m_play);
    EXPECT_TRUE(game->isLoadingScreenActive());
    EXPECT_TRUE(game->getLoadingScreen()->isVisible());
    EXPECT_EQ(m_play->getShowMenuCount(), 0);

    m_script.journal.clear();
    for (int i = 0; i < 5; ++i)
        game->step();
    EXPECT_EQ(std::count(m_script.journal.begin(), m_script.journal.end(), "play.update"), 0);
    // Loading holds back the play state's update alone: in the same five steps its preUpdate and
    // render each run five times.
    EXPECT_EQ(std::count(m_script.journal.begin(), m_script.journal.end(), "play.preUpdate"), 5);
    EXPECT_EQ(std::count(m_script.journal.begin(), m_script.journal.end(), "play.render"), 5);

    tamsic::gui::GUI* const movie = game->getLoadingScreen();
    // A command the game does not know must change nothing, neither the loading flag nor the
    // movie.
    game->onLoadingSequenceEvent(movie, "SomethingElse", "");
    EXPECT_TRUE(game->isLoadingScreenActive());
    EXPECT_TRUE(movie->isVisible());

    // Loading ends in two stages. The start of the fade lets the play state update again, while
    // the menu still waits for the completion command. Both names are matched as spelled here, so
    // they must stay in step with the movie.
    game->onLoadingSequenceEvent(movie, "LoadingSecuenseFadeStarted", "");
    EXPECT_FALSE(game->isLoadingScreenActive());
    m_script.journal.clear();
    game->step();
    EXPECT_EQ(std::count(m_script.journal.begin(), m_script.journal.end(), "play.update"), 1);
    EXPECT_EQ(m_play->getShowMenuCount(), 0);

    game->onLoadingSequenceEvent(movie, "LoadingSecuenseComplete", "");
    EXPECT_FALSE(movie->isVisible());
    EXPECT_EQ(m_play->getShowMenuCount(), 1);
}

TEST_F(FrontEndTest, TheShippedLoadingMovieEndsLoadingByItself)
{
    const auto game = makeScriptedGame();
    ASSERT_TRUE(game->initialize());
    m_intro->stay = false;
    m_intro->next = m_play;
    // Bounded: the movie's commands come within its 90 frames at 30 a second.
    for (int i = 0; i < 400 && m_play->getShowMenuCount() == 0; ++i)
        game->step();
    // The loop's bound turns a movie that never sends its commands into a failure here instead of
    // a hang.
    EXPECT_FALSE(game->isLoadingScreenActive());
    EXPECT_EQ(m_play->getShowMenuCount(), 1);
    EXPECT_FALSE(game->getLoadingScreen()->isVisible());
}

TEST_F(FrontEndTest, CompleteWithoutAFadeStillEndsLoading)
{
    const auto game = makeScriptedGame();
    ASSERT_TRUE(game->initialize());
    m_intro->stay = false;
    m_intro->next = m_play;
    game->step();
    ASSERT_TRUE(game->isLoadingScreenActive());
    // Completion arrives with no fade before it, so this one command has to release the play state
    // as well; otherwise its updates would stay held.
    game->onLoadingSequenceEvent(game->getLoadingScreen(), "LoadingSecuenseComplete", "");
    EXPECT_FALSE(game->isLoadingScreenActive());
    m_script.journal.clear();
    game->step();
    EXPECT_EQ(std::count(m_script.journal.begin(), m_script.journal.end(), "play.update"), 1);
}

TEST_F(FrontEndTest, TheGameGoesAfterSavingTheSettingsTheIntroBeforeThePlayStateAndTheContextLast)
{
    const std::filesystem::path settingsFile = m_workspace.userFolder() / "userSettings.cfg";
    // Declared outside the block because the intro's onDestroy callback writes to it while the
    // game is being torn down.
    bool savedBeforeTheStatesWent = false;
    {
        const auto game = makeScriptedGame();
        ASSERT_TRUE(game->initialize());
        // Nothing is saved during the start, so a file seen later in onDestroy can only come from
        // the teardown.
        EXPECT_FALSE(std::filesystem::exists(settingsFile));
        m_script.journal.clear();
        m_intro->onDestroy = [&] { savedBeforeTheStatesWent = std::filesystem::exists(settingsFile); };
        // The cursor stands in for what the context owns: it goes with the context.
        game->getContext()->m_cursor = std::shared_ptr<qv::Cursor>(
            static_cast<qv::Cursor*>(nullptr), [this](qv::Cursor*) { m_script.journal.push_back("context.released"); });
    }
    EXPECT_TRUE(savedBeforeTheStatesWent);
    // The context's entry comes from the cursor's deleter: a shared_ptr made from a null pointer
    // with its own deleter still runs that deleter when the last reference goes. It must come
    // last, as the states may still use the context while they are destroyed.
    EXPECT_EQ(m_script.journal, (std::vector<std::string>{"intro.destroyed", "play.destroyed", "context.released"}));
}

} // namespace
