/*
 * Runs scripted games against small settings and rules files and checks which file is read, what
 * the game makes of its values and what it writes back. The usual path is to write a file, start
 * and end a game, and then look at the result, since saving happens when the game goes away.
 * Checks that need the live game go into a callback that runs in between. The last test keeps its
 * game alive instead, changes the settings in place and pushes them to the sound, input and render
 * systems through the apply functions.
 */
#include "FrontEndFixture.h"

#include "engine/media/InputSystem.h"
#include "engine/media/SoundSystem.h"
#include "engine/core/ConfigFile.h"
#include "engine/graphics/RenderSystem.h"
#include "game/context/ApplySettings.h"
#include "game/context/GameContext.h"

#include <array>
#include <filesystem>
#include <fstream>

using namespace frontendtest;
using tamsic::util::ConfigFile;
using tamsic::util::LogLevel;

namespace {

// Names the two places settings can come from, so a test can fill one and watch the other. The
// per-user file is preferred; the one in the working directory serves when the per-user file is
// broken.
class GameSettingsTest : public FrontEndTest {
protected:
    std::filesystem::path userFile() const { return m_workspace.userFolder() / "userSettings.cfg"; }
    std::filesystem::path workFile() const { return m_workspace.work() / "userSettings.cfg"; }

    // Starts a game and lets it go again, so its settings are written.
    void startAndEnd(const std::function<void(TestGame&)>& check = {})
    {
        // The game lives until this function returns, so the callback sees it running and a file
        // read after the call holds what it saved. A failed assertion here leaves just this
        // helper, and the calling test goes on.
        const auto game = makeScriptedGame();
        ASSERT_TRUE(game->initialize());
        if (check)
            check(*game);
    }
};

TEST_F(GameSettingsTest, TheFirstRunStartsFromTheFileDefaultsAndWritesACompletePerUserFile)
{
    // A decoy: if the working directory's file were read, the width below would be 800 instead of
    // 1280.
    ASSERT_TRUE(testsupport::writeDataFile(workFile().string(), "ScreenWidth = 800\n"));
    startAndEnd([](TestGame& game) {
        const qv::UserSettings& settings = game.getUserSettings();
        EXPECT_EQ(settings.m_screenWidth, 1280);
        EXPECT_EQ(settings.m_screenHeight, 1024);
        EXPECT_TRUE(settings.m_fullscreen);
        EXPECT_EQ(settings.m_graphicsQuality, 1);
    });
    const ConfigFile saved(userFile().string(), ConfigFile::Warnings::Silent);
    for (const char* key : {"ScreenWidth", "ScreenHeight", "ScreenFullscreen", "GraphicsVSyncEnabled", "GraphicsQuality",
                            "GraphicsMultiSampleLevel", "SoundVolume", "MusicVolume", "MouseControllerEnable",
                            "GamePadRumbleEnable", "MouseSensitivity", "FlippedMouseButtons", "LogLevel",
                            "SoundSystemEnabled"})
        EXPECT_TRUE(saved.hasValue(key)) << key;
    // The fallback of -1 differs from the expected 4, so a missing key cannot pass for a saved
    // one.
    EXPECT_EQ(saved.getValue<std::int32_t>("LogLevel", -1), 4);
    // The working directory's file was neither read nor written.
    EXPECT_EQ(testsupport::readDataFile(workFile().string()), "ScreenWidth = 800\n");
}

TEST_F(GameSettingsTest, ABrokenPerUserFileIsLeftAloneAndTheWorkingDirectoryFileServesInstead)
{
    // The doubled equals sign makes the file unreadable as settings. Its exact text is compared at
    // the end, so a game that repaired or overwrote it would fail.
    ASSERT_TRUE(testsupport::writeDataFile(userFile().string(), "ScreenWidth = = 3\n"));
    ASSERT_TRUE(
        testsupport::writeDataFile(workFile().string(), "ScreenWidth = 800\nScreenHeight = 600\nLanguage = \"de\"\n"));
    // The second run reads what the first one saved, which shows that the choice of file and its
    // values hold across a save.
    for (int run = 0; run < 2; ++run) {
        m_log.clear();
        startAndEnd([](TestGame& game) {
            EXPECT_EQ(game.getUserSettingsFile()->getName(), "userSettings.cfg");
            EXPECT_EQ(game.getUserSettings().m_screenWidth, 800);
        });
    }
    EXPECT_EQ(testsupport::readDataFile(userFile().string()), "ScreenWidth = = 3\n");
    const ConfigFile saved(workFile().string(), ConfigFile::Warnings::Silent);
    EXPECT_EQ(saved.getValue<std::int32_t>("ScreenHeight", -1), 600);
    EXPECT_EQ(saved.getValue<std::string>("Language", ""), "de");
    // This key was not in the text written above, so finding it proves that the game saved to the
    // working directory's file.
    EXPECT_TRUE(saved.hasValue("SoundSystemEnabled"));
}

TEST_F(GameSettingsTest, WithoutAPadTheMouseControlsEvenWhenTheFileChoseThePad)
{
    // The key and the field have opposite senses: 0 in the file asks for m_mouseControllerDisabled
    // to be true. With no pad plugged in the field stays false, and the corrected 1 is saved.
    ASSERT_TRUE(testsupport::writeDataFile(userFile().string(), "MouseControllerEnable = 0\n"));
    startAndEnd([](TestGame& game) { EXPECT_FALSE(game.getUserSettings().m_mouseControllerDisabled); });
    EXPECT_EQ(ConfigFile(userFile().string(), ConfigFile::Warnings::Silent)
                  .getValue<std::string>("MouseControllerEnable", ""),
              "1");

    platform::input::padMachine::plug(0);
    // The run above saved a 1, so the file has to be set back to 0 before the pad's effect can be
    // seen.
    ASSERT_TRUE(testsupport::writeDataFile(userFile().string(), "MouseControllerEnable = 0\n"));
    startAndEnd([](TestGame& game) { EXPECT_TRUE(game.getUserSettings().m_mouseControllerDisabled); });
}

TEST_F(GameSettingsTest, MouseFeelComesFromTheRulesWithAFloorForFiniteValues)
{
    struct Case {
        const char* rules;
        float moveScale, acceleration, accelerationScale;
    };
    // Finite values below 0.1 are raised to it: 0 and -3 both become 0.1. The divisions by zero
    // give no finite number, so those two fall back to 20 and 5, while the 2 beside them still
    // counts.
    const Case cases[] = {
        {"", 20.0f, 5.0f, 1.5f},
        {"MouseMoveScale = 0 MouseMoveAcceleration = -3 MouseMoveAccelerationScale = 0.1", 0.1f, 0.1f, 0.1f},
        {"MouseMoveScale = 0/0 MouseMoveAcceleration = 1/0 MouseMoveAccelerationScale = 2", 20.0f, 5.0f, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rules);
        ASSERT_TRUE(testsupport::writeDataFile((m_workspace.work() / "gameRules.cfg").string(), c.rules));
        startAndEnd([&](TestGame& game) {
            const tamsic::media::MouseSettings& mouse = game.getInputSystem()->getMouseSettings();
            EXPECT_FLOAT_EQ(mouse.moveScale, c.moveScale);
            EXPECT_FLOAT_EQ(mouse.acceleration, c.acceleration);
            EXPECT_FLOAT_EQ(mouse.accelerationScale, c.accelerationScale);
            // The sensitivity is the user's, limited by the rules' defaults.
            EXPECT_FLOAT_EQ(mouse.sensitivity, 1.25f);
        });
    }
}

TEST_F(GameSettingsTest, TheVersionLineIsWrittenOnlyAtAnInfoLogLevel)
{
    // Level 2 lets Info lines through and level 4 holds them back, so the two runs differ in
    // nothing but this number.
    ASSERT_TRUE(testsupport::writeDataFile(userFile().string(), "LogLevel = 2\n"));
    startAndEnd();
    EXPECT_TRUE(m_log.contains(LogLevel::Info, L"Version: 1.0.0 16777217"));
    // Without this the first run's version line would still be in the log and the check for its
    // absence would fail.
    m_log.clear();
    ASSERT_TRUE(testsupport::writeDataFile(userFile().string(), "LogLevel = 4\n"));
    startAndEnd();
    EXPECT_FALSE(m_log.contains(LogLevel::Info, L"Version: "));
}

// The file's switch decides whether the sound system starts; a file without it leaves sound on.
TEST_F(GameSettingsTest, TheFilesSoundSwitchStartsOrSilencesTheSoundSystem)
{
    struct Case {
        const char* file;
        bool enabled;
    };
    const Case cases[] = {
        {"SoundSystemEnabled = false\n", false},
        {"SoundSystemEnabled = true\n", true},
        {"ScreenWidth = 800\n", true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.file);
        ASSERT_TRUE(testsupport::writeDataFile(userFile().string(), test.file));
        startAndEnd([&](TestGame& game) { EXPECT_EQ(game.getSoundSystem()->isEnabled(), test.enabled); });
        const ConfigFile saved(userFile().string(), ConfigFile::Warnings::Silent);
        // The fallback is the opposite of the expected value, so a key missing from the saved file
        // fails in each case. For the file without the switch, true is expected and the fallback
        // is false.
        EXPECT_EQ(saved.getValue<bool>("SoundSystemEnabled", !test.enabled), test.enabled);
    }
}

TEST_F(GameSettingsTest, AnUnknownLanguageTakesEnglish)
{
    // Level 3 still records the warning. The unknown text is saved back as it was, so the user's
    // entry is not replaced.
    ASSERT_TRUE(testsupport::writeDataFile(userFile().string(), "Language = \"../../secret\"\nLogLevel = 3\n"));
    startAndEnd();
    EXPECT_TRUE(m_log.contains(LogLevel::Warning, L"Unknown language in user settings"));
    EXPECT_EQ(ConfigFile(userFile().string(), ConfigFile::Warnings::Silent).getValue<std::string>("Language", ""),
              "../../secret");
}

TEST_F(GameSettingsTest, AppliedSettingsReachTheSystemsAndTellTheirListeners)
{
    const auto game = makeScriptedGame();
    ASSERT_TRUE(game->initialize());
    qv::GameContext& context = *game->getContext();
    // Handed over as second, first, third.
    EXPECT_EQ(game->getRenderSystem()->getDisplayParameters(), (std::array<float, 3>{1.0f, 0.5f, 0.5f}));

    int sound = 0;
    int input = 0;
    // Declared after the game and the counters, so it is destroyed before them; the callbacks hold
    // references to the counters.
    tamsic::util::ConnectionList connections;
    connections.push_back(context.m_soundSettingsChanged.connect([&] { ++sound; }));
    connections.push_back(context.m_inputSettingsChanged.connect([&] { ++input; }));
    qv::UserSettings& settings = game->getUserSettings();
    settings.m_soundVolume = 0.25f;
    settings.m_musicVolume = 0.75f;
    settings.m_mouseSensitivity = 2.0f;
    settings.m_gamePadRumbleEnabled = false;
    // Three different numbers make the order visible: 0.1, 0.2, 0.3 must arrive as 0.2, 0.1, 0.3.
    settings.m_displayValue1 = 0.1f;
    settings.m_displayValue2 = 0.2f;
    settings.m_displayValue3 = 0.3f;
    qv::applySoundSettings(context);
    qv::applyInputSettings(context);
    EXPECT_TRUE(qv::applyRenderSettings(context));
    // One call each, counted after all three apply functions: neither the assignments above nor
    // the render settings set these signals off.
    EXPECT_EQ(sound, 1);
    EXPECT_EQ(input, 1);
    float volume = -1.0f;
    ASSERT_TRUE(game->getSoundSystem()->getCategoryVolume("sfx", volume));
    EXPECT_FLOAT_EQ(volume, 0.25f);
    ASSERT_TRUE(game->getSoundSystem()->getCategoryVolume("music", volume));
    EXPECT_FLOAT_EQ(volume, 0.75f);
    EXPECT_FLOAT_EQ(game->getInputSystem()->getMouseSettings().sensitivity, 2.0f);
    EXPECT_FALSE(game->getInputSystem()->isRumbleEnabled());
    EXPECT_EQ(game->getRenderSystem()->getDisplayParameters(), (std::array<float, 3>{0.2f, 0.1f, 0.3f}));

    // Reading back takes the system's values.
    tamsic::media::MouseSettings mouse = game->getInputSystem()->getMouseSettings();
    // Starting from the system's current settings leaves the other mouse values as they are.
    mouse.sensitivity = 3.0f;
    game->getInputSystem()->setMouseSettings(mouse);
    // Despite its name this also brings back the mouse sensitivity, so the 2.0 set earlier gives
    // way to 3.0.
    qv::readRenderSettings(context);
    EXPECT_FLOAT_EQ(settings.m_mouseSensitivity, 3.0f);
}

} // namespace
