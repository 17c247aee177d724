#include "FrontEndFixture.h"

#include "engine/core/Log.h"
#include "engine/core/TextConversion.h"
#include "engine/graphics/RenderMode.h"
#include "engine/graphics/RenderSystem.h"
#include "engine/graphics/Shader.h"
#include "engine/network/NetworkMessage.h"
#include "engine/gui/GUI.h"
#include "engine/media/SoundEvent.h"
#include "engine/media/SoundSystem.h"
#include "game/client/modes/DeathmatchGameModeClient.h"
#include "game/client/modes/TutorialGameModeClient.h"
#include "game/context/GameContext.h"
#include "game/frontend/IntroState.h"
#include "game/frontend/MenuView.h"
#include "game/frontend/PlayState.h"
#include "game/frontend/SinglePlayerGameSetup.h"
#include "game/host/match/GameServer.h"
#include "game/host/match/ServerPlayer.h"
#include "game/host/modes/TutorialGameModeServer.h"
#include "game/shared/GameMessages.h"
#include "platform/audio/AudioMachine.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/ShaderEffect.h"
#include "platform/gfx/EffectSource.h"
#include "platform/gfx/Window.h"
#include "platform/gui/InputEvent.h"
#include "platform/gui/MovieView.h"
#include "platform/net/NetSettings.h"
#include "platform/os/FileSystem.h"
#include "support/LoopbackMasterServer.h"
#include "support/StepUntil.h"
#include "support/TestPaths.h"
#include "support/WavFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

using frontendtest::FrontEndTest;
using frontendtest::ScriptedIntro;
using frontendtest::TestGame;
using qv::MenuView;
using qv::PlayState;

// The page of a tutorial speech bubble seen in a drawn frame (empty when none was on screen), with
// the mix's frame it was drawn at.
struct BubbleSeen {
    std::size_t at;
    std::string page;
};

// The tutorial's speech bubbles as the player sees them: each is a panel of a movie, its page named
// by the movie's variables. A bubble is on screen when its movie was drawn since the last look, with
// the panel shown and no dark screen of the movie over it.
class SpeechBubbles {
public:
    struct Bubble {
        const tamsic::gui::GUI* movie;
        std::string panel;
        std::vector<std::string> pageVariables;
        std::string darkScreen; // an element that hides the bubble while it shows, or none
    };

    explicit SpeechBubbles(std::vector<Bubble> bubbles) : m_bubbles(std::move(bubbles)), m_drawn(m_bubbles.size(), 0) {}

    // Looks at the frame just drawn.
    std::string pageOnScreen()
    {
        std::string page;
        for (std::size_t i = 0; i < m_bubbles.size(); ++i) {
            const Bubble& bubble = m_bubbles[i];
            const platform::gui::MovieView& view = bubble.movie->getMovieView();
            const bool drawn = view.displayCount() != std::exchange(m_drawn[i], view.displayCount());
            const auto shown = [&view](const std::string& id) {
                const auto& elements = view.definition().data().elements;
                const auto found = std::find_if(elements.begin(), elements.end(), [&id](const auto& e) { return e.id == id; });
                return found != elements.end() && view.isShown(static_cast<std::size_t>(found - elements.begin()));
            };
            if (!drawn || !shown(bubble.panel) || (!bubble.darkScreen.empty() && shown(bubble.darkScreen)))
                continue;
            page = fs::path(bubble.movie->getName()).stem().string();
            for (const std::string& variable : bubble.pageVariables) {
                const std::u16string value = view.getVariable(variable).value_or(u"");
                page += " " + variable + "=" + std::string(value.begin(), value.end());
            }
        }
        return page;
    }

private:
    std::vector<Bubble> m_bubbles;
    std::vector<std::uint32_t> m_drawn;
};

// A whole run of the shipped game over the headless backends: the time is the steps the test takes,
// the movies' commands are the player's choices, the games are hosted on 127.0.0.1 and the master
// server the menus ask is one of the test's own.
class WholeGameTest : public FrontEndTest {
protected:
    // Far more steps than a hosted deathmatch needs from its lobby to its score board.
    static constexpr int MATCH_STEPS = 60000;
    static constexpr int SHORT_STEPS = 2000;
    static constexpr int FRAME_EVERY = 16;
    // The mix file's frames a game step writes: 48,000 a second at 62.5 steps a second.
    static constexpr std::size_t MIX_STEP_FRAMES = 768;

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

    // Mixes the game's sound into the named WAV file, kept in the test binary's build folder to listen to;
    // its path.
    std::string mixIntoFile(const char* name)
    {
        const std::string file = (fs::path(QV_TEST_OUTPUT_DIR) / name).string();
        platform::audio::AudioMachine machine = platform::audio::audioMachine();
        machine.output = platform::audio::AudioOutputTarget::File;
        machine.outputFile = file;
        m_audioMachine.use(machine);
        return file;
    }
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
        int taken = 0;
        return testsupport::stepUntil(steps, [&] {
            ++m_steps;
            m_master.server.update();
            m_game->preUpdate();
            m_game->update(tamsic::app::Application::STEP_SECONDS);
            if (taken++ % FRAME_EVERY == 0)
                drawFrame();
        }, done).has_value();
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
        if (m_afterFrame)
            m_afterFrame();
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
    std::function<void()> m_afterFrame; // a look at each frame drawn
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
    send(*mode<qv::DeathmatchGameModeClient>()->getScoreBoard(), "LeaveGame");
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
    const std::string mixFile = mixIntoFile("singlePlayerMatch.wav");

    m_game = makePlayingGame();
    ASSERT_TRUE(m_game->initialize());
    enterTheMenus();
    send(menu().getMainMenuMovie(), "Singleplayer");
    send(menu().getSingleplayerMovie(), "HostGame", "0");
    ASSERT_TRUE(stepUntil([this] { return play().isInGame(); }));
    startFromTheLobby(true);
    const std::size_t roundStart = m_steps * MIX_STEP_FRAMES;
    EXPECT_FALSE(stepUntil([] { return false; }, ROUND_STEPS));
    const std::size_t roundEnd = m_steps * MIX_STEP_FRAMES;
    m_game.reset(); // closes the file

    const testsupport::WavFile wav(mixFile);
    ASSERT_EQ(wav.frames(), m_steps * MIX_STEP_FRAMES);
    for (std::size_t second = roundStart; second + 48000 <= roundEnd; second += 48000)
        EXPECT_GT(wav.rms(second, second + 48000), 0.01) << "silent at " << (second - roundStart) / 48000 << " s into the round";
    EXPECT_LT(wav.peak(roundStart, roundEnd), 1.0f) << "the mix clips";
    for (const std::wstring& line : m_log.at(tamsic::util::LogLevel::Error))
        ADD_FAILURE() << tamsic::util::wideToUtf8(line);
}

// A round played alone (no bots: every run hears the same) through the main loop with its sound mixed
// into a file, the player's city hit four times a second as in a busy round (an impact, the incoming
// warning, a defence's impact, the shield going down), and its window left for another one for 9 s
// and then clicked again, three times: the round is silent while the window is away, and the first
// second back is heard within a few dB of the round's usual level with nothing at full scale, not as
// every hit while away at once.
TEST_F(WholeGameTest, ARoundWhoseWindowComesBackIsHeardAtItsUsualLevel)
{
    constexpr int STEPS_PER_PASS = 4; // a frame every 64 ms
    constexpr int PASSES_PER_HIT = 4;
    constexpr int USUAL_PASSES = 125; // 8 s
    constexpr int AWAY_PASSES = 141;  // 9 s
    constexpr double FEW_DECIBELS = 4.0;
    const char* const HIT_SOUNDS[] = {"global/sfx/rsa/MissileImpact", "global/sfx/strategy/IncomingWarning",
                                      "global/sfx/rsa/MissileDefenseImpact", "global/sfx/gui/ShieldDown"};
    const std::string mixFile = mixIntoFile("windowBack.wav");

    m_game = makePlayingGame();
    ASSERT_TRUE(m_game->initialize());
    enterTheMenus();
    menu().m_startSingleplayerGame.emit(qv::SinglePlayerGameSetup{.type = qv::GameModeType::Deathmatch, .value = 5});
    ASSERT_TRUE(stepUntil([this] { return play().isInGame(); }));
    startFromTheLobby(true);
    int hits = 0;
    const auto passes = [&](int count) {
        for (int pass = 0; pass < count; ++pass) {
            if (pass % PASSES_PER_HIT == 0) {
                const std::size_t kind = static_cast<std::size_t>(hits++) % std::size(HIT_SOUNDS);
                // As in the game, a hit finds no instance while every one of its event's is busy.
                tamsic::media::SoundEvent hit;
                if (m_game->getSoundSystem()->getEvent(HIT_SOUNDS[kind], hit)) {
                    hit.setParameter("Panning", kind % 2 == 0 ? -0.3f : 0.3f); // the warning and the shield take none
                    hit.setParameter("Distance", 250.0f);
                    hit.start();
                }
            }
            m_master.server.update();
            m_game->passAfter(STEPS_PER_PASS);
            m_steps += STEPS_PER_PASS;
        }
    };
    platform::gfx::Window& window = *m_game->getRenderSystem()->getWindowHandle();
    struct Return {
        std::size_t usualFrom, away, back;
    };
    std::vector<Return> returns;
    for (int time = 0; time < 3; ++time) {
        Return seen{};
        seen.usualFrom = m_steps * MIX_STEP_FRAMES;
        passes(USUAL_PASSES);
        seen.away = m_steps * MIX_STEP_FRAMES;
        window.setForeground(false);
        passes(AWAY_PASSES);
        window.setForeground(true);
        passes(1); // its frame is the first drawn again; its steps are still away
        seen.back = m_steps * MIX_STEP_FRAMES;
        returns.push_back(seen);
    }
    passes(USUAL_PASSES);
    m_game.reset(); // closes the file

    const testsupport::WavFile wav(mixFile);
    ASSERT_EQ(wav.frames(), m_steps * MIX_STEP_FRAMES);
    const auto decibels = [](double rms) { return 20.0 * std::log10(std::max(rms, 1e-9)); };
    const auto fullScale = [&wav](std::size_t from, std::size_t to) {
        int count = 0;
        for (std::size_t frame = from; frame < std::min(to, wav.frames()); ++frame)
            for (std::size_t side = 0; side < 2; ++side)
                count += std::abs(wav.sample(frame, side)) >= 1.0f ? 1 : 0;
        return count;
    };
    const std::size_t second = wav.frameAt(1.0);
    for (const Return& seen : returns) {
        SCOPED_TRACE("back at " + std::to_string(seen.back / second) + " s of the mix");
        const double usual = decibels(wav.rms(seen.usualFrom, seen.away));
        const double firstSecond = decibels(wav.rms(seen.back, seen.back + second));
        // The pass that went away still stepped in front; the next slides the sound out within a block.
        EXPECT_EQ(wav.peak(seen.away + (STEPS_PER_PASS + 1) * MIX_STEP_FRAMES, seen.back), 0.0f) << "heard while away";
        EXPECT_LT(firstSecond, usual + FEW_DECIBELS) << "the return is a blast of sound";
        EXPECT_EQ(fullScale(seen.back, seen.back + second), 0) << "the return reaches full scale";
    }
    for (const std::wstring& line : m_log.at(tamsic::util::LogLevel::Error))
        ADD_FAILURE() << tamsic::util::wideToUtf8(line);
}

// A run from the intro to a round's start with its sound mixed into a file, the music turned down so
// the movies' own sounds stand out over it: the intro's theme is heard from its first second, a press
// of a main menu button clicks, and the round-start countdown ticks its seconds.
TEST_F(WholeGameTest, TheMixHoldsTheIntroThemeAMenuClickAndTheCountdownTicks)
{
    // The mix is digital: silence is 0, and anything a sound adds lies far above this.
    constexpr double NOISE_FLOOR = 0.001;
    const std::string mixFile = mixIntoFile("introMenuCountdown.wav");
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
    const std::size_t click = m_steps * MIX_STEP_FRAMES;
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
    const std::size_t lobby = m_steps * MIX_STEP_FRAMES;
    startFromTheLobby(true);
    const std::size_t roundLive = m_steps * MIX_STEP_FRAMES;
    m_game.reset(); // closes the file

    const testsupport::WavFile wav(mixFile);
    ASSERT_EQ(wav.frames(), m_steps * MIX_STEP_FRAMES);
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

// The whole tutorial with its sound mixed into a file and the music off, each page of both parts
// shown for a while, clicked on away from its buttons and left with Enter; a lesson's task is
// reported done by the host as a played one would be. Judged by what is on screen: every second in
// which a speech bubble is drawn holds the robot's voice, on every page; while the pause menu is open
// no bubble is drawn and he is not heard.
TEST_F(WholeGameTest, TheRobotTeacherIsHeardEverySecondHisSpeechBubbleIsOnScreen)
{
    using Code = qv::TutorialGameModeServer::Code;
    constexpr int CLICK_STEPS = 25;  // a page is clicked on 0.4 s after it shows
    constexpr int READ_STEPS = 100; // and left 1.6 s after that
    constexpr double NOISE_FLOOR = 0.001;
    const std::string mixFile = mixIntoFile("robotTalk.wav");
    ASSERT_TRUE(testsupport::writeDataFile(userSettingsPath(), "ScreenFullscreen = false\nMusicVolume = 0\n"));

    m_game = makePlayingGame();
    ASSERT_TRUE(m_game->initialize());
    enterTheMenus();
    send(menu().getMainMenuMovie(), "Tutorial");
    send(menu().getTutorialMovie(), "TutorialBasics");
    ASSERT_TRUE(stepUntil([this] { return play().isInGame(); }));
    startFromTheLobby(false);
    qv::TutorialGameModeClient& tutorial = *mode<qv::TutorialGameModeClient>();
    ASSERT_TRUE(stepUntil([&tutorial] { return tutorial.getStep() == 1; }));
    std::vector<BubbleSeen> seen;
    SpeechBubbles bubbles({{tutorial.getBasicsMovie().get(), "bubble", {"step", "done", "redo"}, "black"},
                           {tutorial.getEncyclopediaMovie().get(), "box", {"page"}, ""}});
    m_afterFrame = [&] { seen.push_back({m_steps * MIX_STEP_FRAMES, bubbles.pageOnScreen()}); };
    platform::gfx::Window& window = *m_game->getRenderSystem()->getWindowHandle();
    const auto press = [&window](std::uint32_t key) {
        window.injectKeyDown(key);
        window.injectKeyUp(key);
    };
    const auto wait = [this](int steps) { EXPECT_FALSE(stepUntil([] { return false; }, steps)); };
    // A click on the board, right of the bubble, while the page is read; then Enter.
    const auto page = [&] {
        wait(CLICK_STEPS);
        const tamsic::graphics::RenderMode& screen = m_game->getRenderSystem()->getRenderMode();
        for (const auto button : {platform::gfx::Window::Press::Down, platform::gfx::Window::Press::Up})
            window.injectMouseButton(0, button, screen.width * 3 / 5, screen.height / 2);
        wait(READ_STEPS);
        press(platform::gui::MovieView::KEY_ENTER);
    };
    const auto encyclopediaClosed = [&tutorial] { return !tutorial.getEncyclopediaMovie()->isVisible(); };
    const auto hostSends = [this](tamsic::network::NetworkMessage message) {
        context().m_gameServer->send(message, qv::GameServer::SEND_MODE);
    };
    const auto taskDone = [&hostSends] {
        tamsic::network::NetworkMessage message(qv::msg::Tutorial_ContinueTutorial);
        message.writeBool(false);
        hostSends(message);
    };
    const auto report = [&hostSends](Code code) {
        tamsic::network::NetworkMessage message(qv::msg::Tutorial_StateUpdate);
        message.writeInt32(static_cast<std::int32_t>(code));
        hostSends(message);
    };
    const auto firstUse = [&hostSends](std::int32_t type, bool perfectHit) {
        tamsic::network::NetworkMessage message(qv::msg::Tutorial_StateUpdate);
        message.writeInt32(static_cast<std::int32_t>(Code::FirstUse));
        message.writeInt32(type);
        message.writeBool(perfectHit);
        hostSends(message);
    };

    // The greeting, then the pause menu over it: no bubble and no voice until the game goes on.
    wait(READ_STEPS);
    press(platform::gui::MovieView::KEY_ESCAPE);
    ASSERT_TRUE(stepUntil([this] { return play().getGameMode()->isPauseMenuOpen(); }));
    wait(30);
    const std::size_t pauseFrom = m_steps * MIX_STEP_FRAMES;
    wait(60);
    const std::size_t pauseTo = m_steps * MIX_STEP_FRAMES;
    press(platform::gui::MovieView::KEY_ESCAPE);
    ASSERT_TRUE(stepUntil([this] { return !play().getGameMode()->isPauseMenuOpen(); }));
    page();
    // Lessons 2 to 10: the task, then its praise; the host ends lesson 5 itself, holding its missile.
    for (std::int32_t step = 2; step <= 10; ++step) {
        ASSERT_TRUE(stepUntil([&tutorial, step] { return tutorial.getStep() == step; })) << step;
        page();
        if (step != 5)
            taskDone();
        ASSERT_TRUE(stepUntil([&tutorial, step] {
            return tutorial.getBasicsMovie()->getMovieView().getVariable("done") == tamsic::util::toUtf16(std::to_wstring(step));
        })) << step;
        page();
    }
    // The name, Ready, the dark moment, Begin.
    ASSERT_TRUE(stepUntil([&tutorial] { return tutorial.getStep() == 11; }));
    page();
    page();
    ASSERT_TRUE(stepUntil([&tutorial] { return tutorial.getBasicsMovie()->getMovieView().getVariable("done") == u"dark"; }));
    page();
    ASSERT_TRUE(stepUntil([&tutorial] { return tutorial.getStep() == 12; }));
    // The encyclopedia's opening page; each ability's first use, the first a perfect hit and so followed
    // by its page; the bot beaten halfway; the last use with every type used, followed by the end page.
    page();
    for (std::int32_t type = 0; type < 12; ++type) {
        ASSERT_TRUE(stepUntil(encyclopediaClosed)) << type;
        if (type == 6) {
            report(Code::BotBeaten);
            page();
            ASSERT_TRUE(stepUntil(encyclopediaClosed));
        }
        firstUse(type, type == 0);
        if (type == 11)
            report(Code::AllTypesUsed);
        page();
        if (type == 0 || type == 11)
            page();
    }
    ASSERT_TRUE(stepUntil(encyclopediaClosed));
    wait(30);
    m_afterFrame = nullptr;
    m_game.reset(); // closes the file

    const testsupport::WavFile wav(mixFile);
    ASSERT_EQ(wav.frames(), m_steps * MIX_STEP_FRAMES);
    EXPECT_LT(wav.rms(pauseFrom, pauseTo), NOISE_FLOOR) << "the robot is heard while the game is paused";
    for (const BubbleSeen& frame : seen)
        EXPECT_TRUE(frame.at < pauseFrom || frame.at > pauseTo || frame.page.empty()) << frame.page << " drawn under the pause menu";
    // His syllables rise and fall several times a second over whatever steady sound lies under them (a
    // missile in flight): the loudest 64 ms of a second stand well above its quietest.
    const auto heard = [&wav](std::size_t from) {
        const std::size_t span = wav.frameAt(0.064);
        double loudest = 0.0;
        double quietest = 1.0;
        for (std::size_t at = from; at + span <= from + wav.frameAt(1.0); at += span) {
            loudest = std::max(loudest, wav.rms(at, at + span));
            quietest = std::min(quietest, wav.rms(at, at + span));
        }
        return loudest - quietest;
    };
    // Each stretch of frames showing one page, every second of it (one starting every quarter, and its
    // last).
    std::set<std::string> pages;
    for (std::size_t first = 0; first < seen.size();) {
        std::size_t last = first;
        while (last + 1 < seen.size() && seen[last + 1].page == seen[first].page)
            ++last;
        if (!seen[first].page.empty()) {
            pages.insert(seen[first].page);
            const std::size_t from = seen[first].at;
            const std::size_t to = seen[last].at;
            std::vector<std::size_t> seconds;
            for (std::size_t at = from; at + wav.frameAt(1.0) <= to; at += wav.frameAt(0.25))
                seconds.push_back(at);
            if (from + wav.frameAt(1.0) <= to)
                seconds.push_back(to - wav.frameAt(1.0));
            const auto silent = std::find_if(seconds.begin(), seconds.end(), [&heard](std::size_t at) { return heard(at) <= 0.03; });
            EXPECT_EQ(silent, seconds.end()) << "silent " << static_cast<double>(*silent - from) / wav.rate()
                                             << " s into the bubble " << seen[first].page;
        }
        first = last + 1;
    }
    // Every lesson's text and praise, the name, the dark moment's end; the encyclopedia's opening, its
    // twelve abilities, the perfect hit, the bot beaten and the end.
    EXPECT_EQ(pages.size(), 38u);
    for (const std::wstring& line : m_log.at(tamsic::util::LogLevel::Error))
        ADD_FAILURE() << tamsic::util::wideToUtf8(line);
}

} // namespace
