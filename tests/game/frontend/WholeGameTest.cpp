#include "FrontEndFixture.h"

#include "engine/core/Log.h"
#include "engine/graphics/RenderSystem.h"
#include "engine/graphics/Shader.h"
#include "engine/gui/GUI.h"
#include "game/client/modes/DeathmatchGameModeClient.h"
#include "game/client/modes/TutorialGameModeClient.h"
#include "game/context/GameContext.h"
#include "game/frontend/IntroState.h"
#include "game/frontend/MenuView.h"
#include "game/frontend/PlayState.h"
#include "game/host/match/GameServer.h"
#include "game/host/match/ServerPlayer.h"
#include "platform/audio/AudioMachine.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/ShaderEffect.h"
#include "platform/gfx/EffectSource.h"
#include "platform/gui/InputEvent.h"
#include "platform/gui/MovieView.h"
#include "platform/net/NetSettings.h"
#include "platform/os/FileSystem.h"
#include "support/LoopbackMasterServer.h"
#include "support/TestPaths.h"
#include "support/WavFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

using frontendtest::FrontEndTest;
using frontendtest::ScriptedIntro;
using frontendtest::TestGame;
using qv::MenuView;
using qv::PlayState;

// A whole run of the shipped game over the headless backends: the time is the steps the test takes,
// the movies' commands are the player's choices, the games are hosted on 127.0.0.1 and the master
// server the menus ask is one of the test's own.
class WholeGameTest : public FrontEndTest {
protected:
    // Far more steps than a hosted deathmatch needs from its lobby to its score board.
    static constexpr int MATCH_STEPS = 60000;
    static constexpr int SHORT_STEPS = 2000;
    static constexpr int FRAME_EVERY = 16;

    void SetUp() override
    {
        FrontEndTest::SetUp();
        ASSERT_TRUE(m_master.started);
        platform::net::setBroadcastTarget("127.255.255.255");
        fs::remove_all("data");
        fs::create_directory_symlink(fs::path(QV_SOURCE_DIR) / "data", "data");
        ASSERT_TRUE(platform::os::createFolder("home/Documents"));
        ASSERT_TRUE(platform::os::createFolder(platform::os::userFolder()));
        std::string rules = testsupport::readDataFile("gameRules.cfg");
        const std::pair<std::string, std::string> settings[] = {{"MasterServerAddress0", "\"127.0.0.1\""},
            {"MasterServerPort0", std::to_string(m_master.address().port)}, {"DeathmatchPostGameDuration", "1.0"},
            {"DeathmatchWinLoseScreenShowTime", "2.0"}};
        for (const auto& [key, value] : settings) {
            const std::string changed = std::regex_replace(rules, std::regex("\n" + key + " = [^\n]*\n"),
                                                           "\n" + key + " = " + value + "\n");
            ASSERT_NE(changed, rules) << key;
            rules = changed;
        }
        ASSERT_TRUE(testsupport::writeDataFile("gameRules.cfg", rules));
        ASSERT_TRUE(testsupport::writeDataFile(userSettingsPath(), "ScreenFullscreen = false\n"));
    }

    void TearDown() override
    {
        m_drawnEffects.clear();
        m_game.reset();
        FrontEndTest::TearDown();
    }

    std::string userSettingsPath() const { return (m_workspace.userFolder() / "userSettings.cfg").string(); }
    PlayState& play() const { return *m_game->getPlayState(); }
    MenuView& menu() const { return *play().getMenuView(); }
    qv::GameContext& context() const { return *m_game->getContext(); }
    static void send(tamsic::gui::GUI& movie, const std::string& command, const std::string& argument = "")
    {
        movie.getMovieView().sendCommand(command, argument);
    }

    // One step of the game and one turn of the master server, until the condition holds; false after
    // the given number of steps. A frame is drawn every few steps, as a slow screen would.
    bool stepUntil(const std::function<bool()>& done, int steps = SHORT_STEPS)
    {
        for (int i = 0; i < steps; ++i) {
            ++m_steps;
            m_master.server.update();
            m_game->preUpdate();
            m_game->update(tamsic::app::Application::STEP_SECONDS);
            if (i % FRAME_EVERY == 0)
                drawFrame();
            if (done())
                return true;
        }
        return false;
    }

    template <typename Mode>
    Mode* mode() const
    {
        return dynamic_cast<Mode*>(play().getGameMode());
    }

    // Ready in the lobby; the host of a deathmatch also starts it.
    void startFromTheLobby(bool pressStart)
    {
        ASSERT_TRUE(stepUntil([this] {
            const qv::BaseGameModeClient* game = play().getGameMode();
            return game != nullptr && game->getLobbyMovie() && game->getLobbyMovie()->isVisible();
        }));
        tamsic::gui::GUI& lobby = *play().getGameMode()->getLobbyMovie();
        send(lobby, "Ready");
        if (pressStart) {
            ASSERT_TRUE(stepUntil([this] { return context().m_gameServer->getHostPlayer()->isReady(); }));
            send(lobby, "StartGame");
        }
        ASSERT_TRUE(stepUntil([this] { return play().getGameMode()->isRoundLive(); }));
    }

    // From the loading screen to the main menu with a new profile.
    void enterTheMenus()
    {
        ASSERT_TRUE(stepUntil([this] { return m_game->isLoadingScreenActive(); }));
        tamsic::gui::GUI& loading = *m_game->getLoadingScreen();
        send(loading, "LoadingSecuenseFadeStarted");
        send(loading, "LoadingSecuenseComplete");
        menu().getProfileMovie().invokeMethod("EnterProfileName", "%ls", std::wstring(L"Pilot"));
        send(menu().getProfileMovie(), "AddProfile", "2");
        send(menu().getProfileMovie(), "ProfileChoosen", std::to_string(menu().getProfiles().size() - 1) + ",0");
        ASSERT_TRUE(menu().getMainMenuMovie().isVisible());
    }

    // A frame inside a scene, as the main loop draws it; the effects it drew with are kept, with the
    // parameters the run sets on them later.
    void drawFrame()
    {
        tamsic::graphics::RenderSystem& render = *m_game->getRenderSystem();
        render.beginScene();
        m_game->render(tamsic::app::Application::STEP_SECONDS, 0.5f);
        render.endScene();
        platform::gfx::Device* const device = render.getDevice();
        if (device == nullptr)
            return;
        for (const platform::gfx::DrawCall& draw : device->draws())
            if (draw.effect)
                m_drawnEffects.insert(draw.effect);
        device->clearRecords();
    }

    // The shipped effect files by their text.
    static std::map<std::string, std::string> shippedEffectFiles()
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(fs::path(QV_SOURCE_DIR) / "data" / "shaders"))
            files[testsupport::readDataFile(entry.path().string())] = entry.path().filename().string();
        return files;
    }

    // Each parameter the run set on an effect must be one the effect declares, or the value set is not
    // the value drawn with; the names of the effects checked are returned.
    std::set<std::string> expectEveryParameterSetIsDeclared() const
    {
        const std::map<std::string, std::string> files = shippedEffectFiles();
        std::set<std::shared_ptr<const platform::gfx::ShaderEffect>> effects = m_drawnEffects;
        if (const auto shared = context().m_sharedEffectState.lock())
            effects.insert(shared->getEffect());
        std::set<std::string> checked;
        for (const std::shared_ptr<const platform::gfx::ShaderEffect>& effect : effects) {
            const auto file = files.find(effect->text());
            const std::string name = file == files.end() ? "an effect that is not shipped" : file->second;
            platform::gfx::EffectSource source;
            std::string errors;
            if (!platform::gfx::EffectSource::parse(effect->text(), source, errors)) {
                ADD_FAILURE() << name << ": " << errors;
                continue;
            }
            checked.insert(name);
            for (const std::string& parameter : effect->parameterNames())
                EXPECT_NE(std::find(source.parameters.begin(), source.parameters.end(), parameter),
                          source.parameters.end())
                    << name << " does not declare " << parameter << ", which the game sets";
        }
        return checked;
    }

    testsupport::LoopbackMasterServer m_master;
    std::unique_ptr<TestGame> m_game;
    std::size_t m_steps = 0; // game steps taken, each 16 ms of sound in a mix file
    std::set<std::shared_ptr<const platform::gfx::ShaderEffect>> m_drawnEffects;
};

TEST_F(WholeGameTest, MenusAMatchToTheScoreBoardTheTutorialAndQuitRunWithoutAnError)
{
    m_game = makePlayingGame();
    ASSERT_TRUE(m_game->initialize());
    ASSERT_TRUE(stepUntil([this] { return m_game->isLoadingScreenActive(); }));

    // The loading movie's fade and end bring the menus, at the profile screen.
    tamsic::gui::GUI& loading = *m_game->getLoadingScreen();
    send(loading, "LoadingSecuenseFadeStarted");
    send(loading, "LoadingSecuenseComplete");
    EXPECT_EQ(play().getShowMenuCount(), 1);
    EXPECT_TRUE(menu().getProfileMovie().isVisible());

    menu().getProfileMovie().invokeMethod("EnterProfileName", "%ls", std::wstring(L"Pilot"));
    send(menu().getProfileMovie(), "AddProfile", "2");
    send(menu().getProfileMovie(), "ProfileChoosen", std::to_string(menu().getProfiles().size() - 1) + ",0");
    ASSERT_EQ(menu().getSelectedProfileName(), L"Pilot");
    EXPECT_TRUE(menu().getMainMenuMovie().isVisible());

    // A single-player deathmatch against the bots, from the lobby to the score board and back.
    send(menu().getMainMenuMovie(), "Singleplayer");
    send(menu().getSingleplayerMovie(), "HostGame", "0");
    ASSERT_TRUE(stepUntil([this] { return play().isInGame(); }));
    ASSERT_NE(mode<qv::DeathmatchGameModeClient>(), nullptr);
    startFromTheLobby(true);
    ASSERT_TRUE(stepUntil([this] {
        const auto* deathmatch = mode<qv::DeathmatchGameModeClient>();
        return deathmatch != nullptr && deathmatch->getScoreBoard() && deathmatch->getScoreBoard()->isVisible();
    }, MATCH_STEPS));
    send(*mode<qv::DeathmatchGameModeClient>()->getScoreBoard(), "Continue");
    ASSERT_TRUE(stepUntil([this] { return !play().isInGame(); }));
    EXPECT_EQ(play().getGameMode(), nullptr);
    EXPECT_EQ(context().m_gameServer, nullptr);
    EXPECT_EQ(menu().getCurrentScreen(), MenuView::Screen::SingleplayerCreation);
    EXPECT_TRUE(menu().getSingleplayerMovie().isVisible());

    // The tutorial against its bot, left from its lesson back to the tutorial menu.
    send(menu().getSingleplayerMovie(), "Back");
    send(menu().getMainMenuMovie(), "Tutorial");
    send(menu().getTutorialMovie(), "TutorialBasics");
    ASSERT_TRUE(stepUntil([this] { return play().isInGame(); }));
    ASSERT_NE(mode<qv::TutorialGameModeClient>(), nullptr);
    startFromTheLobby(false);
    ASSERT_TRUE(stepUntil([this] { return mode<qv::TutorialGameModeClient>()->getStep() == 1; }));
    send(*mode<qv::TutorialGameModeClient>()->getBasicsMovie(), "Quit");
    ASSERT_TRUE(stepUntil([this] { return !play().isInGame(); }));
    EXPECT_EQ(menu().getCurrentScreen(), MenuView::Screen::TutorialMenu);
    EXPECT_TRUE(menu().getTutorialMovie().isVisible());

    // The run drew the world, the boards, the missiles, the particles and the 2-D layer: every parameter the
    // game set on one of their effects is one the effect declares, so the value set is the value drawn with.
    const std::set<std::string> checked = expectEveryParameterSetIsDeclared();
    for (const char* drawn : {"fullscreen_quad.fx", "world_space.fx", "world_globe.fx", "world_city.fx",
                              "world_sky.fx", "puzzle_block.fx", "default_particle.fx", "dummy_shared_state.fx"})
        EXPECT_EQ(checked.count(drawn), 1u) << drawn << " was not checked";

    // Quit ends the run at once; the settings and the profile are on disk.
    send(menu().getTutorialMovie(), "Back");
    send(menu().getMainMenuMovie(), "Quit");
    m_game->runScripted();
    m_game.reset();
    EXPECT_NE(testsupport::readDataFile(userSettingsPath()).find("ScreenWidth"), std::string::npos);
    bool profileWritten = false;
    for (const auto& entry : fs::directory_iterator(m_workspace.userFolder()))
        profileWritten = profileWritten || entry.path().extension() == ".profile";
    EXPECT_TRUE(profileWritten);
    for (const std::wstring& line : m_log.at(tamsic::util::LogLevel::Error))
        ADD_FAILURE() << tamsic::util::wideToUtf8(line);
    for (const std::wstring& line : m_log.at(tamsic::util::LogLevel::Fatal))
        ADD_FAILURE() << tamsic::util::wideToUtf8(line);
}

// A single-player deathmatch with its sound mixed into a file that follows game time (the file stays in
// the test binary's build folder to listen to): the round is heard from its start, every second of it.
TEST_F(WholeGameTest, ASinglePlayerMatchIsHeardInItsMixFile)
{
    constexpr int ROUND_STEPS = 1250; // 20 s of the round
    constexpr std::size_t STEP_FRAMES = 768;
    const std::string mixFile = (std::filesystem::path(QV_TEST_OUTPUT_DIR) / "singlePlayerMatch.wav").string();
    platform::audio::AudioMachine machine = platform::audio::audioMachine();
    machine.output = platform::audio::AudioOutputTarget::File;
    machine.outputFile = mixFile;
    m_audioMachine.use(machine);

    m_game = makePlayingGame();
    ASSERT_TRUE(m_game->initialize());
    enterTheMenus();
    send(menu().getMainMenuMovie(), "Singleplayer");
    send(menu().getSingleplayerMovie(), "HostGame", "0");
    ASSERT_TRUE(stepUntil([this] { return play().isInGame(); }));
    startFromTheLobby(true);
    const std::size_t roundStart = m_steps * STEP_FRAMES;
    EXPECT_FALSE(stepUntil([] { return false; }, ROUND_STEPS));
    const std::size_t roundEnd = m_steps * STEP_FRAMES;
    m_game.reset(); // closes the file

    const testsupport::WavFile wav(mixFile);
    ASSERT_EQ(wav.frames(), m_steps * STEP_FRAMES);
    for (std::size_t second = roundStart; second + 48000 <= roundEnd; second += 48000)
        EXPECT_GT(wav.rms(second, second + 48000), 0.01) << "silent at " << (second - roundStart) / 48000 << " s into the round";
    EXPECT_LT(wav.peak(roundStart, roundEnd), 1.0f) << "the mix clips";
    for (const std::wstring& line : m_log.at(tamsic::util::LogLevel::Error))
        ADD_FAILURE() << tamsic::util::wideToUtf8(line);
}

// A run from the intro to a round's start with its sound mixed into a file, the music turned down so
// the movies' own sounds stand out over it: the intro's theme is heard from its first second, a press
// of a main menu button clicks, and the round-start countdown ticks its seconds.
TEST_F(WholeGameTest, TheMixHoldsTheIntroThemeAMenuClickAndTheCountdownTicks)
{
    constexpr std::size_t STEP_FRAMES = 768;
    // The mix is digital: silence is 0, and anything a sound adds lies far above this.
    constexpr double NOISE_FLOOR = 0.001;
    const std::string mixFile = (std::filesystem::path(QV_TEST_OUTPUT_DIR) / "introMenuCountdown.wav").string();
    platform::audio::AudioMachine machine = platform::audio::audioMachine();
    machine.output = platform::audio::AudioOutputTarget::File;
    machine.outputFile = mixFile;
    m_audioMachine.use(machine);
    ASSERT_TRUE(testsupport::writeDataFile(userSettingsPath(), "ScreenFullscreen = false\nMusicVolume = 0.1\n"));

    qv::QuarvelGame::StateFactory factory;
    factory.makePlayState = [](qv::GameContext& context) { return std::make_unique<qv::PlayState>(context); };
    factory.makeIntroState = [](qv::GameState& next, qv::GameContext& context) {
        return std::make_unique<qv::IntroState>(next, context);
    };
    m_game = std::make_unique<TestGame>(factory);
    ASSERT_TRUE(m_game->initialize());
    enterTheMenus();
    EXPECT_FALSE(stepUntil([] { return false; }, 60));

    // A press of the main menu's first button, through the movie's own keys.
    const std::size_t click = m_steps * STEP_FRAMES;
    platform::gui::MovieView& mainMenu = menu().getMainMenuMovie().getMovieView();
    for (const std::int32_t key : {platform::gui::MovieView::KEY_DOWN, platform::gui::MovieView::KEY_ENTER}) {
        platform::gui::InputEvent event;
        event.type = platform::gui::EventType::KeyDown;
        event.keyCode = key;
        mainMenu.handleEvent(event);
    }
    ASSERT_TRUE(menu().getSingleplayerMovie().isVisible());
    EXPECT_FALSE(stepUntil([] { return false; }, 30));

    send(menu().getSingleplayerMovie(), "HostGame", "0");
    ASSERT_TRUE(stepUntil([this] { return play().isInGame(); }));
    const std::size_t lobby = m_steps * STEP_FRAMES;
    startFromTheLobby(true);
    const std::size_t roundLive = m_steps * STEP_FRAMES;
    m_game.reset(); // closes the file

    const testsupport::WavFile wav(mixFile);
    ASSERT_EQ(wav.frames(), m_steps * STEP_FRAMES);
    EXPECT_GT(wav.rms(wav.frameAt(0.1), wav.frameAt(2.0)), NOISE_FLOOR) << "the intro starts silent";

    const double menuMusic = wav.rms(click - wav.frameAt(0.5), click);
    const double pressed = wav.rms(click, click + wav.frameAt(0.06));
    EXPECT_GT(pressed, NOISE_FLOOR);
    EXPECT_GT(pressed, 3.0 * menuMusic) << "the click is lost in the menu's music";

    // Each tick rises from the quiet between the countdown's seconds.
    const std::size_t window = wav.frameAt(0.02);
    int ticks = 0;
    bool sounding = false;
    for (std::size_t at = lobby; at + window <= roundLive; at += window) {
        const bool loud = wav.rms(at, at + window) > 0.02;
        ticks += loud && !sounding ? 1 : 0;
        sounding = loud;
    }
    EXPECT_GE(ticks, 4) << "the countdown is silent";
    for (const std::wstring& line : m_log.at(tamsic::util::LogLevel::Error))
        ADD_FAILURE() << tamsic::util::wideToUtf8(line);
}

// The tutorial's lesson with its sound mixed into a file and the music off: from the robot's first
// words until a click stops him, every second of the mix holds his voice, and it ends with his talk.
TEST_F(WholeGameTest, TheRobotTeacherIsHeardForAsLongAsHeTalks)
{
    constexpr std::size_t STEP_FRAMES = 768;
    constexpr int TALK_STEPS = 375; // 6 s of his talk
    constexpr double NOISE_FLOOR = 0.001;
    const std::string mixFile = (std::filesystem::path(QV_TEST_OUTPUT_DIR) / "robotTalk.wav").string();
    platform::audio::AudioMachine machine = platform::audio::audioMachine();
    machine.output = platform::audio::AudioOutputTarget::File;
    machine.outputFile = mixFile;
    m_audioMachine.use(machine);
    ASSERT_TRUE(testsupport::writeDataFile(userSettingsPath(), "ScreenFullscreen = false\nMusicVolume = 0\n"));

    m_game = makePlayingGame();
    ASSERT_TRUE(m_game->initialize());
    enterTheMenus();
    send(menu().getMainMenuMovie(), "Tutorial");
    send(menu().getTutorialMovie(), "TutorialBasics");
    ASSERT_TRUE(stepUntil([this] { return play().isInGame(); }));
    startFromTheLobby(false);
    ASSERT_TRUE(stepUntil([this] { return mode<qv::TutorialGameModeClient>()->isTalking(); }));
    const std::size_t talkStart = m_steps * STEP_FRAMES;
    EXPECT_FALSE(stepUntil([this] { return !mode<qv::TutorialGameModeClient>()->isTalking(); }, TALK_STEPS));
    const std::size_t talkEnd = m_steps * STEP_FRAMES;
    send(*mode<qv::TutorialGameModeClient>()->getBasicsMovie(), "StopRobotTalk");
    EXPECT_FALSE(mode<qv::TutorialGameModeClient>()->isTalking());
    EXPECT_FALSE(stepUntil([] { return false; }, 60));
    const std::size_t quietFrom = m_steps * STEP_FRAMES;
    EXPECT_FALSE(stepUntil([] { return false; }, 60));
    const std::size_t quietTo = m_steps * STEP_FRAMES;
    m_game.reset(); // closes the file

    const testsupport::WavFile wav(mixFile);
    ASSERT_EQ(wav.frames(), m_steps * STEP_FRAMES);
    for (std::size_t second = talkStart; second + wav.frameAt(1.0) <= talkEnd; second += wav.frameAt(1.0))
        EXPECT_GT(wav.rms(second, second + wav.frameAt(1.0)), 0.01)
            << "silent at " << (second - talkStart) / wav.frameAt(1.0) << " s into the robot's talk";
    EXPECT_LT(wav.rms(quietFrom, quietTo), NOISE_FLOOR) << "the robot's voice goes on after his talk";
    for (const std::wstring& line : m_log.at(tamsic::util::LogLevel::Error))
        ADD_FAILURE() << tamsic::util::wideToUtf8(line);
}


} // namespace
