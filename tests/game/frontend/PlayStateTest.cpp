#include "game/frontend/PlayState.h"

#include "FrontEndFixture.h"
#include "engine/core/MathUtil.h"
#include "engine/media/InputSystem.h"
#include "engine/graphics/RenderSystem.h"
#include "engine/gui/GUI.h"
#include "engine/gui/GUISystem.h"
#include "game/client/abilityvisuals/GamepadResourceAbilityMenu.h"
#include "game/client/abilityvisuals/MouseResourceAbilityMenu.h"
#include "game/client/abilityvisuals/ResourceAbilitySystemClient.h"
#include "game/client/core/GameClient.h"
#include "game/client/modes/DeathmatchGameModeClient.h"
#include "game/client/modes/HudTable.h"
#include "game/client/modes/InGameMenu.h"
#include "game/client/puzzleview/MousePuzzleController.h"
#include "game/context/GameContext.h"
#include "game/context/UserSettings.h"
#include "game/frontend/MenuView.h"
#include "game/frontend/MultiplayerView.h"
#include "game/frontend/OptionsView.h"
#include "game/host/match/BotServerPlayer.h"
#include "game/host/match/GameServer.h"
#include "game/host/match/ServerPlayer.h"
#include "game/host/modes/DeathmatchGameModeServer.h"
#include "game/profile/PlayerProfile.h"
#include "game/shared/GameMode.h"
#include "game/shared/Player.h"
#include "game/ui/PopupSystem.h"
#include "game/client/world/City.h"
#include "game/client/world/GameView.h"
#include "game/client/world/Globe.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/ShaderEffect.h"
#include "platform/gfx/Framework.h"
#include "platform/gui/MovieView.h"
#include "platform/net/NetSettings.h"
#include "platform/os/FileSystem.h"
#include "support/GameControllers.h"
#include "support/FreeUdpPort.h"
#include "support/GameDataFiles.h"
#include "support/MatchHost.h"
#include "support/Pump.h"
#include "support/ScopedConnectionTimeout.h"
#include "support/TestPaths.h"
#include "support/StandingButtons.h"
#include "engine/core/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <numbers>
#include <tuple>
#include <utility>
#include <stdexcept>
#include <string>

namespace {

using frontendtest::FrontEndTest;
using frontendtest::ScriptedIntro;
using frontendtest::TestGame;
using qv::MenuView;
using qv::PlayState;

// How long a click holds the button down, and how long the game runs on after it is let go, in frames.
struct ClickTiming {
    int held = 1;
    int after = 1;
};

// The shipped game over the headless backends, with an intro that hands over at once: the play state
// is entered for real, behind the loading movie, and the menus come up when that movie ends.
class PlayStateTest : public FrontEndTest {
protected:
    void SetUp() override
    {
        FrontEndTest::SetUp();
        platform::net::setBroadcastTarget("127.255.255.255");
        std::filesystem::remove_all("data");
        std::filesystem::create_directory_symlink(std::filesystem::path(QV_SOURCE_DIR) / "data", "data");
        ASSERT_TRUE(platform::os::createFolder("home/Documents"));
        ASSERT_TRUE(platform::os::createFolder(platform::os::userFolder()));
    }

    void TearDown() override
    {
        m_game.reset();
        FrontEndTest::TearDown();
    }

    void startGame()
    {
        m_game = makePlayingGame();
        ASSERT_TRUE(m_game->initialize());
        for (int i = 0; i < 600 && play().getShowMenuCount() == 0; ++i)
            m_game->step();
        ASSERT_EQ(play().getShowMenuCount(), 1);
        ASSERT_NE(play().getMenuView(), nullptr);
    }

    PlayState& play() const { return *m_game->getPlayState(); }
    MenuView& menu() const { return *play().getMenuView(); }
    qv::GameContext& context() const { return *m_game->getContext(); }

    static void send(tamsic::gui::GUI& movie, const std::string& command, const std::string& argument = "")
    {
        movie.getMovieView().sendCommand(command, argument);
    }

    // A profile made and chosen through the profile menu, in English unless another language is named
    // (by the profile menu's number for it).
    void chooseProfile(const std::wstring& name, const std::string& language = "2")
    {
        menu().getProfileMovie().invokeMethod("EnterProfileName", "%ls", name);
        send(menu().getProfileMovie(), "AddProfile", language);
        send(menu().getProfileMovie(), "ProfileChoosen", std::to_string(menu().getProfiles().size() - 1) + ",0");
        ASSERT_EQ(menu().getSelectedProfileName(), name);
    }

    // Where the shown button of the movie lies on the screen.
    platform::gui::PixelRect onScreen(const tamsic::gui::GUI& movie, const std::string& id)
    {
        const platform::gui::MovieView& view = movie.getMovieView();
        const auto& elements = view.definition().data().elements;
        const auto found = std::find_if(elements.begin(), elements.end(), [&](const auto& e) { return e.id == id; });
        EXPECT_NE(found, elements.end()) << id;
        if (found == elements.end())
            return {};
        const auto index = static_cast<std::size_t>(found - elements.begin());
        platform::gui::Viewport viewport;
        view.getViewport(viewport);
        platform::gui::PixelRect rect = view.layout()[index];
        rect.x += static_cast<float>(viewport.left);
        rect.y += static_cast<float>(viewport.top);
        return rect;
    }

    // The player's click at a point of the screen: the pointer rests there until what is under it has
    // stood, then the button is pressed and let go.
    void click(float screenX, float screenY, const ClickTiming& timing = {})
    {
        const auto x = static_cast<std::int32_t>(screenX);
        const auto y = static_cast<std::int32_t>(screenY);
        platform::gfx::Window& window = *context().m_renderSystem->getWindowHandle();
        window.injectMouseMove(x, y);
        runFrames(testsupport::stepsForButtonsToStand(tamsic::app::Application::STEP_SECONDS));
        pressAndRelease(x, y, timing);
    }

    // The player's double click at a point of the screen, timed as a real one: a click holding the
    // button for 60 ms, then another press for 60 ms 90 ms later. Each step draws a frame, so by the
    // second press what the first click brought (firstTaken, which must hold by then) is on the screen
    // where the pointer is.
    void doubleClick(float screenX, float screenY, const std::function<bool()>& firstTaken)
    {
        const int press = static_cast<int>(std::lround(60.0 / tamsic::app::Application::STEP_MILLISECONDS));
        const int gap = static_cast<int>(std::lround(90.0 / tamsic::app::Application::STEP_MILLISECONDS));
        click(screenX, screenY, {.held = press, .after = gap});
        ASSERT_TRUE(firstTaken()) << "the first click was not taken within the gap of a double click";
        pressAndRelease(static_cast<std::int32_t>(screenX), static_cast<std::int32_t>(screenY), {.held = press, .after = press});
    }

    void pressAndRelease(std::int32_t x, std::int32_t y, const ClickTiming& timing)
    {
        platform::gfx::Window& window = *context().m_renderSystem->getWindowHandle();
        window.injectMouseButton(0, platform::gfx::Window::Press::Down, x, y);
        runFrames(timing.held);
        window.injectMouseButton(0, platform::gfx::Window::Press::Up, x, y);
        runFrames(timing.after);
    }

    void runFrames(int count)
    {
        for (int i = 0; i < count; ++i)
            m_game->step();
    }

    void inAWindowOf1024x768()
    {
        tamsic::graphics::RenderMode windowed = context().m_renderSystem->getRenderMode();
        windowed.width = 1024;
        windowed.height = 768;
        windowed.isFullscreen = false;
        ASSERT_TRUE(context().m_renderSystem->setRenderMode(windowed));
    }

    // A solo brawl against its bots, its pause menu opened by Escape.
    tamsic::gui::GUI& pausedSoloBrawl()
    {
        inAWindowOf1024x768();
        hostSingleplayerGame();
        platform::gfx::Window& window = *context().m_renderSystem->getWindowHandle();
        window.injectKeyDown(PlayState::ESCAPE_KEY);
        window.injectKeyUp(PlayState::ESCAPE_KEY);
        for (int i = 0; i < 4; ++i)
            m_game->step();
        tamsic::gui::GUI* pause = shownMovie("PauseMenu.gfx");
        EXPECT_NE(pause, nullptr);
        return *pause;
    }

    // The movie of that file name that shows, if one does.
    tamsic::gui::GUI* shownMovie(const std::string& file) const
    {
        for (tamsic::gui::GUI* gui : context().m_guiSystem->getGUIs())
            if (gui->getName() == "data/gui/" + file && gui->isVisible())
                return gui;
        return nullptr;
    }

    // The middle of where two buttons of two movies overlap on the screen: a point of the first that
    // the second comes up under.
    std::pair<float, float> whereOneComesUpOverTheOther(const tamsic::gui::GUI& movie, const std::string& id,
                                                        const tamsic::gui::GUI& next, const std::string& nextId)
    {
        const platform::gui::PixelRect a = onScreen(movie, id);
        const platform::gui::PixelRect b = onScreen(next, nextId);
        EXPECT_TRUE(a.overlaps(b)) << id << " and " << nextId;
        return {(std::max(a.x, b.x) + std::min(a.x + a.width, b.x + b.width)) / 2.0f,
                (std::max(a.y, b.y) + std::min(a.y + a.height, b.y + b.height)) / 2.0f};
    }

    int currentPopup()
    {
        qv::PopupSystem& popups = *context().m_popupSystem;
        popups.update(tamsic::app::Application::STEP_SECONDS);
        if (!popups.isShowing())
            return 0;
        for (tamsic::gui::GUI* gui : context().m_guiSystem->getGUIs())
            if (gui->getName().find("InfoBox") != std::string::npos)
                return std::stoi(tamsic::util::wideToUtf8(
                    tamsic::util::fromUtf16(gui->getMovieView().getVariable("screen").value_or(u"0"))));
        return -1;
    }

    void answerPopup(const std::string& answer)
    {
        for (tamsic::gui::GUI* gui : context().m_guiSystem->getGUIs())
            if (gui->getName().find("InfoBox") != std::string::npos)
                send(*gui, answer);
    }

    // Hosts a single-player game against three bots and steps until the host has let the player in.
    void hostSingleplayerGame()
    {
        chooseProfile(L"Host");
        send(menu().getMainMenuMovie(), "Singleplayer");
        send(menu().getSingleplayerMovie(), "HostGame", "0");
        ASSERT_NE(context().m_gameServer, nullptr);
        ASSERT_NE(context().m_gameClient, nullptr);
        ASSERT_TRUE(testsupport::pumpUntil({[this] { m_game->step(); }}, [this] { return play().isInGame(); }));
    }

    std::unique_ptr<TestGame> m_game;
};

TEST_F(PlayStateTest, AWindowThePlayerResizesKeepsTheMenusPlaceAndTheWorldsAspect)
{
    ASSERT_TRUE(testsupport::writeDataFile(platform::os::userFolder() + "/userSettings.cfg",
                                           "ScreenFullscreen = false\nScreenWidth = 800\nScreenHeight = 600\n"));
    startGame();
    // The profile menu's box, anchored at the middle of the screen, and the movie's buffer.
    const auto centreAndShape = [this] {
        const platform::gui::MovieView& movie = menu().getProfileMovie().getMovieView();
        platform::gui::Viewport viewport;
        movie.getViewport(viewport);
        const platform::gui::PixelRect box = movie.layout().at(0);
        return std::tuple{viewport.bufferWidth, viewport.bufferHeight, box.x * 2.0f + box.width,
                          box.width / box.height};
    };
    const auto [width, height, centre, shape] = centreAndShape();
    ASSERT_EQ(width, 800);
    EXPECT_NEAR(centre, 800.0f, 1.0f);

    // The player drags the window's corner: the next step's pump meets the new size.
    context().m_renderSystem->getWindowHandle()->postMessage(
        platform::gfx::WindowMessage{platform::gfx::MessageType::Size, 1200, 600});
    m_game->step();
    EXPECT_EQ(context().m_renderSystem->getRenderMode().width, 1200u);
    const auto [newWidth, newHeight, newCentre, newShape] = centreAndShape();
    EXPECT_EQ(newWidth, 1200);
    EXPECT_EQ(newHeight, 600);
    EXPECT_NEAR(newCentre, 1200.0f, 1.0f);
    EXPECT_NEAR(newShape, shape, 0.02f);
    // The camera's projection takes the window's shape: x is scaled by height over width.
    const tamsic::util::Matrix4& projection = context().m_projectionMatrix;
    EXPECT_NEAR(projection(0, 0) / projection(1, 1), 600.0f / 1200.0f, 1e-4f);
}

TEST_F(PlayStateTest, QuitEndsTheRunAtTheNextStepOrAfterTheDelay)
{
    for (const bool delayed : {false, true}) {
        SCOPED_TRACE(delayed);
        startGame();
        const std::int32_t before = m_game->getPassCount();
        if (delayed)
            play().quit(qv::QuitTiming::AfterDelay);
        else
            send(menu().getProfileMovie(), "Quit");
        m_game->runScripted();
        const float seconds = static_cast<float>(m_game->getPassCount() - before) * tamsic::app::Application::STEP_SECONDS;
        if (delayed)
            EXPECT_NEAR(seconds, PlayState::QUIT_DELAY, 3 * tamsic::app::Application::STEP_SECONDS);
        else
            EXPECT_LE(seconds, 2 * tamsic::app::Application::STEP_SECONDS);
        m_game.reset();
    }
}

TEST_F(PlayStateTest, OnlyTheFirstOfAJoinFailureAndALostConnectionIsShown)
{
    startGame();
    chooseProfile(L"Joiner");
    struct Case {
        std::int32_t failure; // -1: none before the loss
        std::int32_t reason;
        int popup;
    };
    for (const Case& c : {Case{2, 1, 0}, Case{-1, 1, 8}, Case{-1, 2, 9}, Case{-1, 0, 7}, Case{-1, 5, 7}}) {
        SCOPED_TRACE(c.reason);
        play().joinGame({"127.0.0.1", 9}, tamsic::network::UNASSIGNED_NETWORK_ADDRESS);
        ASSERT_NE(context().m_gameClient, nullptr);
        if (c.failure >= 0)
            context().m_gameClient->joinFailed.emit(c.failure);
        context().m_gameClient->disconnected.emit(c.reason);
        EXPECT_TRUE(play().isMenuRequested());
        EXPECT_EQ(currentPopup(), c.popup);
        if (c.popup != 0)
            answerPopup("Ok");
        m_game->step();
        EXPECT_FALSE(play().isMenuRequested());
        EXPECT_EQ(context().m_gameClient, nullptr);
    }
}

// A host that goes while the player's match runs: one that closes its game in order is noticed at
// once, one that stops answering within the connection timeout. Either notice comes up over the match,
// which stays behind it until the answer takes the player back to the list he joined from, LAN or
// Internet.
TEST_F(PlayStateTest, AHostThatGoesIsNoticedOverTheMatchAndTheAnswerLeavesIt)
{
    const testsupport::ScopedConnectionTimeout timeout(1000);
    startGame();
    chooseProfile(L"Joiner");
    struct Case {
        bool inOrder;
        int popup;
        const char* says; // in the English text of the notice
        bool lan;         // joined from the LAN list, else from the Internet list
    };
    const std::string english = testsupport::readDataFile("data/localization/translate_en.lang");
    qv::MultiplayerView& multiplayer = menu().getMultiplayerView();
    tamsic::gui::GUI& list = multiplayer.getServerListMovie();
    for (const Case c : {Case{true, 7, "The host closed the game.", true}, Case{false, 8, "The host stopped answering.", false},
                         Case{true, 7, "The host closed the game.", false}}) {
        SCOPED_TRACE(c.inOrder);
        SCOPED_TRACE(c.lan ? "LAN" : "Internet");
        tamsic::util::ConfigFile rules;
        ASSERT_TRUE(rules.load("gameRules.cfg"));
        testsupport::MatchHost<qv::DeathmatchGameModeServer> host(rules,
            std::make_shared<qv::DeathmatchGameModeServer>(rules, qv::DeathmatchGameModeServer::MatchSetup{.matchTime = 60.0f}),
            testsupport::MatchHost<qv::DeathmatchGameModeServer>::named(L"Vera's game", L"Vera"));
        bool hostRuns = true;
        const testsupport::PumpSteps steps = {[&] {
            if (hostRuns)
                host.server.update(tamsic::app::Application::STEP_SECONDS);
        }, [this] { m_game->step(); }};
        if (!list.isVisible()) {
            send(menu().getMainMenuMovie(), "Multiplayer");
            send(multiplayer.getMenuMovie(), "JoinGame");
        }
        if (multiplayer.isShowingInternetGames() == c.lan)
            send(list, "ToggleOnlineOffline");
        send(list, "JoinGame", "127.0.0.1," + std::to_string(host.port()));
        ASSERT_TRUE(testsupport::pumpUntil(steps, [&] { return play().getGameMode() && host.player(L"Joiner"); }));
        host.mode->startGame();
        ASSERT_TRUE(testsupport::pumpUntil(steps, [&] { return play().getGameMode()->isRoundLive(); }));

        if (c.inOrder)
            host.server.getSession()->leave();
        else
            hostRuns = false;
        int stepsToNotice = 0;
        ASSERT_TRUE(testsupport::pumpUntil(steps, [&] {
            ++stepsToNotice;
            return currentPopup() != 0;
        }));
        EXPECT_EQ(currentPopup(), c.popup);
        EXPECT_NE(english.find("Info" + std::to_string(c.popup) + "Text = \"" + c.says + "\""), std::string::npos);
        // The silent host's notice waits for the timeout (the transport's own tests time it).
        if (c.inOrder) {
            EXPECT_LE(stepsToNotice, 10);
        }
        // The match stays on screen under the notice, for as long as the player takes to answer.
        for (int i = 0; i < 30; ++i)
            m_game->step();
        EXPECT_TRUE(play().isInGame());
        EXPECT_NE(play().getGameMode(), nullptr);
        EXPECT_EQ(currentPopup(), c.popup);

        answerPopup("Ok");
        m_game->step();
        m_game->step();
        EXPECT_FALSE(play().isInGame());
        EXPECT_EQ(play().getGameMode(), nullptr);
        EXPECT_EQ(context().m_gameClient, nullptr);
        EXPECT_EQ(currentPopup(), 0);
        EXPECT_TRUE(list.isVisible());
        EXPECT_EQ(multiplayer.isShowingInternetGames(), !c.lan);
        EXPECT_TRUE(list.getMovieView().getVariable("online") == (c.lan ? u"0" : u"1"));
        // The host finishes its goodbyes, or the silent one notices the player gone in its turn, so it
        // goes without a goodbye to wait on.
        hostRuns = true;
        ASSERT_TRUE(testsupport::pumpUntil(steps, [&] {
            return c.inOrder ? !host.server.getSession()->isRetiring() : host.server.getNumPlayers() == 0;
        }));
    }
}

TEST_F(PlayStateTest, AHostedGameAgainstBotsTakesThePlayerInAndPadFiveLeavesIt)
{
    startGame();
    // Before a game, Escape and the pad's buttons do nothing here.
    context().m_inputSystem->keyUp.emit(PlayState::ESCAPE_KEY);
    context().m_inputSystem->padButtonUp.emit(0, PlayState::PAD_BUTTON_LEAVE);
    EXPECT_FALSE(play().isMenuRequested());

    hostSingleplayerGame();
    EXPECT_FALSE(menu().getSingleplayerMovie().isVisible());
    EXPECT_NE(play().getPuzzleController(), nullptr);
    context().m_inputSystem->padButtonUp.emit(1, PlayState::PAD_BUTTON_LEAVE);
    EXPECT_FALSE(play().isMenuRequested());
    context().m_inputSystem->padButtonUp.emit(0, PlayState::PAD_BUTTON_LEAVE);
    EXPECT_TRUE(play().isMenuRequested());
    m_game->step();
    EXPECT_FALSE(play().isInGame());
    EXPECT_EQ(context().m_gameServer, nullptr);
    // The screen the game was started from comes back.
    EXPECT_TRUE(menu().getSingleplayerMovie().isVisible());
}

// A full match of six: the local player and five bots, each city on its own island. Wherever the globe
// draws a city on the screen (its place through the camera the match draws with), the mouse there picks
// that city's island from the ring of ability menus, the local player's own city included, and the
// panel with that player's name stands next to it.
TEST_F(PlayStateTest, TheMouseOverEachDrawnCityPicksItsPlayerAndHisPanelStandsBesideIt)
{
    startGame();
    chooseProfile(L"Host");
    // The single-player menu's deathmatch of five minutes, asked for with five bots of the first kind.
    menu().m_startSingleplayerGame.emit({.type = qv::GameModeType::Deathmatch, .value = 5, .easyBots = 5});
    ASSERT_TRUE(testsupport::pumpUntil({[this] { m_game->step(); }}, [this] { return play().isInGame(); }));
    const qv::GameServer& server = *context().m_gameServer;
    auto* mode = dynamic_cast<qv::DeathmatchGameModeClient*>(play().getGameMode());
    ASSERT_NE(mode, nullptr);
    const qv::GameClient& client = *context().m_gameClient;
    ASSERT_TRUE(testsupport::pumpUntil({[this] { m_game->step(); }}, [&client] { return client.getNumPlayers() == 6; }));
    send(*mode->getLobbyMovie(), "Ready");
    ASSERT_TRUE(testsupport::pumpUntil({[this] { m_game->step(); }}, [&server] { return server.getHostPlayer()->isReady(); }));
    send(*mode->getLobbyMovie(), "StartGame");
    ASSERT_TRUE(testsupport::pumpUntil({[this] { m_game->step(); }},
                                       [mode] { return mode->isRoundLive() && !mode->isCameraSliding(); }));

    const auto ring = std::dynamic_pointer_cast<qv::MouseResourceAbilityMenu>(mode->getAbilitySystem()->getMenu());
    ASSERT_NE(ring, nullptr);
    const qv::Globe& globe = *play().getGameView()->getGlobe();
    const auto project = [this](const tamsic::util::Vector3& world, tamsic::util::Vector2& at) {
        return tamsic::util::worldToScreen(1.0f, 1.0f, world, context().m_viewMatrix, context().m_projectionMatrix, at);
    };
    std::map<std::int32_t, tamsic::util::Vector2> drawn;
    // Where each city's model reaches, outward from its base.
    std::map<std::int32_t, tamsic::util::Vector2> reaches;
    // A city's model is about this tall in world units, and this wide as a share of the screen's height.
    constexpr float CITY_HEIGHT = 10.0f;
    constexpr float CITY_HALF_WIDTH = 0.025f;
    for (const auto& [width, height] : {std::pair{640u, 480u}, std::pair{1280u, 720u}, std::pair{1280u, 1024u}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        tamsic::graphics::RenderMode windowed = context().m_renderSystem->getRenderMode();
        windowed.width = width;
        windowed.height = height;
        windowed.isFullscreen = false;
        ASSERT_TRUE(context().m_renderSystem->setRenderMode(windowed));
        platform::gfx::Window& window = *context().m_renderSystem->getWindowHandle();
        const auto point = [&](const tamsic::util::Vector2& at) {
            window.injectMouseMove(static_cast<std::int32_t>(at.x * static_cast<float>(width)),
                                   static_cast<std::int32_t>(at.y * static_cast<float>(height)));
            m_game->step();
        };
        // Nothing pointed at: the camera goes back to its place and comes to rest.
        point({0.5f, 0.5f});
        for (int i = 0; i < 60; ++i)
            m_game->step();
        tamsic::util::Vector2 centre;
        ASSERT_TRUE(project(globe.getPosition(), centre));
        drawn.clear();
        for (std::size_t i = 0; i < client.getNumPlayers(); ++i) {
            const qv::Player& player = *client.getPlayerAt(i);
            const std::int32_t island = globe.getIslandIndex(player.getGlobeSlot());
            SCOPED_TRACE("island " + std::to_string(island));
            const qv::City* const city = globe.getCityOfPlayer(player.getId());
            ASSERT_NE(city, nullptr);
            tamsic::util::Vector2& at = drawn[island];
            ASSERT_TRUE(project(city->getNode()->getWorldPosition(), at));
            // The city's model stands on its island, reaching outward from the globe.
            const tamsic::util::Vector3 base = city->getNode()->getWorldPosition();
            const tamsic::util::Vector3 outward = base - globe.getPosition();
            tamsic::util::Vector2 top;
            ASSERT_TRUE(project(base + outward * (CITY_HEIGHT / outward.length()), top));
            reaches[island] = top;
            // Island 0 straight up from the globe's centre, the others 60 degrees on each, clockwise.
            const float right = (at.x - centre.x) * static_cast<float>(width);
            const float up = (centre.y - at.y) * static_cast<float>(height);
            float degrees = std::atan2(right, up) * 180.0f / std::numbers::pi_v<float>;
            degrees += degrees < -1.0f ? 360.0f : 0.0f;
            EXPECT_NEAR(degrees, static_cast<float>(island) * 60.0f, 1.0f) << at.x << ", " << at.y;
            // The stick pushed that way picks the island too.
            const float length = std::hypot(right, up);
            EXPECT_EQ(qv::GamepadResourceAbilityMenu::islandOfStick(right / length, up / length), island);
        }
        // The mouse on each drawn city opens that city's menu.
        for (const auto& [island, at] : drawn) {
            SCOPED_TRACE("pointing at island " + std::to_string(island));
            point(at);
            EXPECT_EQ(ring->getSelectedIsland(), island) << at.x << ", " << at.y;
            ASSERT_NE(ring->getMovie(island), nullptr);
            EXPECT_TRUE(ring->getMovie(island)->isVisible()) << at.x << ", " << at.y;
        }
        ASSERT_EQ(drawn.size(), 6u);

        // No name panel covers a drawn city.
        for (const auto& [island, at] : drawn) {
            const float halfWidth = CITY_HALF_WIDTH * static_cast<float>(height) / static_cast<float>(width);
            const float left = std::min(at.x, reaches[island].x) - halfWidth;
            const float right = std::max(at.x, reaches[island].x) + halfWidth;
            const float top = std::min(at.y, reaches[island].y);
            const float bottom = std::max(at.y, reaches[island].y);
            for (const auto& [other, unused] : drawn) {
                const qv::City* const owner = globe.getCity(static_cast<unsigned>(globe.getGlobeSlot(other)));
                ASSERT_TRUE(owner != nullptr && owner->getHud());
                const tamsic::gui::GUI& panel = *owner->getHud();
                const auto [panelLeft, panelTop] = panel.getPosition();
                const bool covers = panelLeft < right && panelLeft + panel.getWidth() > left && panelTop < bottom &&
                                    panelTop + panel.getHeight() > top;
                EXPECT_FALSE(covers) << "the panel of island " << other << " covers the city of island " << island << " panel " << panelLeft << "," << panelTop << " " << panel.getWidth() << "x" << panel.getHeight() << " city " << left << "," << top << " " << right << "," << bottom;
            }
        }
    }

    // With the pointer off the cities (an open menu moves a panel it would stand over aside), each city's
    // name panel stands by that city: of all the drawn cities, its own is the nearest.
    const tamsic::graphics::RenderMode& screen = context().m_renderSystem->getRenderMode();
    context().m_renderSystem->getWindowHandle()->injectMouseMove(static_cast<std::int32_t>(screen.width / 2),
                                                                 static_cast<std::int32_t>(screen.height / 2));
    m_game->step();
    const auto pixels = [&screen](float dx, float dy) {
        return std::hypot(dx * static_cast<float>(screen.width), dy * static_cast<float>(screen.height));
    };
    for (const auto& [island, city] : drawn) {
        SCOPED_TRACE("panel of island " + std::to_string(island));
        const qv::City* const owner = globe.getCity(static_cast<unsigned>(globe.getGlobeSlot(island)));
        ASSERT_TRUE(owner != nullptr && owner->getHud());
        const tamsic::gui::GUI& panel = *owner->getHud();
        const auto [left, top] = panel.getPosition();
        const float x = left + panel.getWidth() / 2.0f;
        const float y = top + panel.getHeight() / 2.0f;
        std::int32_t nearest = -1;
        for (const auto& [other, at] : drawn)
            if (nearest == -1 || pixels(at.x - x, at.y - y) < pixels(drawn[nearest].x - x, drawn[nearest].y - y))
                nearest = other;
        EXPECT_EQ(nearest, island) << x << ", " << y;
    }
}

TEST_F(PlayStateTest, TheSingleplayerGameOfTheMenusStartsWithEveryBotItAsksFor)
{
    startGame();
    hostSingleplayerGame();
    const qv::GameServer& server = *context().m_gameServer;
    // The host takes the player in once his client reports it is fully connected.
    ASSERT_TRUE(testsupport::pumpUntil({[this] { m_game->step(); }}, [&server] { return server.getNumPlayers() > 0; }));
    std::size_t bots = 0;
    for (std::size_t i = 0; i < server.getNumPlayers(); ++i)
        if (server.getPlayerAt(i)->isBot())
            ++bots;
    // The menu's game is one against three bots of the first kind.
    EXPECT_EQ(bots, 3u);
    EXPECT_EQ(server.getNumPlayers(), 4u);
}

// Rules whose board numbers are not finite start the menus' single-player game all the same: its host
// plays with the defaults, so its own client takes the join and shows the lobby, and a log that keeps
// Warnings names the keys it refused. The board's placement is read once, by the view that draws the
// board, and the mouse finds the board where the view puts it.
TEST_F(PlayStateTest, RulesWithBoardNumbersThatAreNotFiniteStillBringTheSingleplayerLobby)
{
    ASSERT_TRUE(testsupport::writeDataFile(platform::os::userFolder() + "/userSettings.cfg", "LogLevel = 3\n"));
    const std::string rulesText = testsupport::readDataFile(std::string(QV_SOURCE_DIR) + "/data/gameRules.cfg")
        + "\nBoardFallSpeed = 1e309\nBoardStarElementDuration = \"NaN\"\nBoardScale = 1e309\n";
    ASSERT_TRUE(testsupport::writeDataFile("gameRules.cfg", rulesText));
    startGame();
    hostSingleplayerGame();
    ASSERT_TRUE(testsupport::pumpUntil({[this] { m_game->step(); }}, [this] {
        const qv::BaseGameModeClient* mode = play().getGameMode();
        return mode != nullptr && mode->getLobbyMovie()->isVisible();
    }));
    const auto refused = [this](const std::wstring& keyAndValue) {
        const std::wstring line = L"Config value out of range: \"" + keyAndValue;
        return m_log.count(tamsic::util::LogLevel::Warning, line);
    };
    EXPECT_EQ(refused(L"BoardFallSpeed\" in config file: gameRules.cfg value: inf"), 1u);
    // The star time is read by the host's rules and by each bot.
    EXPECT_GE(refused(L"BoardStarElementDuration\" in config file: gameRules.cfg value: NaN"), 1u);
    EXPECT_EQ(m_log.count(L"refused duration"), 0u);
    EXPECT_EQ(refused(L"BoardScale\" in config file: gameRules.cfg value: inf"), 1u);
    const auto* const mouse = dynamic_cast<const qv::MousePuzzleController*>(play().getPuzzleController());
    ASSERT_NE(mouse, nullptr);
    EXPECT_EQ(mouse->getBoardPlacement().scale, qv::BoardPlacement{}.scale);
}

// Rules whose every board value is huge (2^31, 2^63) start the menus' single-player game all the same:
// each value no board runs with is refused with the rules file's out-of-range line and played at its
// default, the scoring factors are taken (scores saturate), no star time is refused on the way, and in
// the round that follows nobody is judged a cheater by the rules his own host set.
class HugeBoardRulesTest : public PlayStateTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(HugeBoardRulesTest, StartTheGameAtTheBoardsDefaultsAndNobodyIsACheater)
{
    struct Key {
        const char* name;
        bool refused;
    };
    const Key keys[] = {{"BoardWidth", true}, {"BoardHeight", true}, {"BoardNumElementsToCombo", true},
        {"BoardFallSpeed", true}, {"BoardStarElementDuration", true}, {"BoardChainsEnabled", true},
        {"BoardElementValue", true}, {"BoardStarElementValue", true}, {"BoardLineComboMultiplier", false},
        {"BoardClearScoreMultiplier", false}};
    std::string rulesText = testsupport::readDataFile(std::string(QV_SOURCE_DIR) + "/data/gameRules.cfg") + "\n";
    for (const Key& key : keys)
        rulesText += std::string(key.name) + " = " + GetParam() + "\n";
    ASSERT_TRUE(testsupport::writeDataFile("gameRules.cfg", rulesText));
    ASSERT_TRUE(testsupport::writeDataFile(platform::os::userFolder() + "/userSettings.cfg", "LogLevel = 3\n"));
    startGame();
    hostSingleplayerGame();
    qv::BaseGameModeClient* const mode = play().getGameMode();
    ASSERT_NE(mode, nullptr);
    const qv::GameServer& server = *context().m_gameServer;
    const auto step = [this] { m_game->step(); };
    ASSERT_TRUE(testsupport::pumpUntil({step}, [mode] { return mode->getLobbyMovie()->isVisible(); }));
    send(*mode->getLobbyMovie(), "Ready");
    ASSERT_TRUE(testsupport::pumpUntil({step}, [&server] { return server.getHostPlayer()->isReady(); }));
    send(*mode->getLobbyMovie(), "StartGame");
    ASSERT_TRUE(testsupport::pumpUntil({step}, [mode] { return mode->isRoundLive(); }));
    // Ten seconds of the round, the player's board filled and played by nobody.
    for (int i = 0; i < 600; ++i)
        m_game->step();

    for (const Key& key : keys) {
        SCOPED_TRACE(key.name);
        const std::wstring line = L"Config value out of range: \"" + tamsic::util::toWide(key.name)
            + L"\" in config file: gameRules.cfg value: ";
        EXPECT_EQ(m_log.count(tamsic::util::LogLevel::Warning, line) > 0, key.refused);
    }
    const qv::Board& board = *server.getHostPlayer()->getBoard();
    EXPECT_EQ(board.getWidth(), 6);
    EXPECT_EQ(board.getHeight(), 6);
    EXPECT_EQ(board.getStarDuration(), 10.0f);
    EXPECT_EQ(m_log.count(L"refused duration"), 0u);
    EXPECT_EQ(m_log.count(L"Board::Board() - invalid"), 0u);
    EXPECT_EQ(m_log.count(L"CHEATER"), 0u);
    for (std::size_t i = 0; i < server.getNumPlayers(); ++i)
        EXPECT_FALSE(server.getPlayerAt(i)->isCheater());
}

INSTANTIATE_TEST_SUITE_P(TwoToThe, HugeBoardRulesTest, ::testing::Values("2147483648", "9223372036854775808"));

TEST_F(PlayStateTest, AKickedPlayerIsToldAndTakenBackToTheMenus)
{
    startGame();
    hostSingleplayerGame();
    qv::Player* local = context().m_gameClient->getLocalPlayer();
    ASSERT_NE(local, nullptr);
    context().m_gameClient->playerRemoved.emit(*local, qv::PlayerDeparture::ConnectionLost);
    EXPECT_FALSE(play().isMenuRequested());
    context().m_gameClient->playerRemoved.emit(*local, qv::PlayerDeparture::Kicked);
    EXPECT_TRUE(play().isMenuRequested());
    EXPECT_EQ(currentPopup(), 10);
}

TEST_F(PlayStateTest, ALostPadAsksOnlyWhenThePadPlays)
{
    startGame();
    for (const bool padControl : {false, true}) {
        SCOPED_TRACE(padControl);
        context().m_userSettings->m_mouseControllerDisabled = padControl;
        context().m_inputSystem->padDisconnected.emit(1);
        EXPECT_EQ(currentPopup(), 0);
        context().m_inputSystem->padDisconnected.emit(0);
        EXPECT_EQ(currentPopup(), padControl ? 24 : 0);
        EXPECT_EQ(play().getPadPopup() != -1, padControl);
    }
    // Plugged back in: the popup goes unanswered and the pad stays in charge.
    context().m_inputSystem->padConnected.emit(0);
    EXPECT_EQ(currentPopup(), 0);
    EXPECT_TRUE(context().m_userSettings->m_mouseControllerDisabled);

    // Answered with Ok: the mouse takes over.
    context().m_inputSystem->padDisconnected.emit(0);
    ASSERT_EQ(currentPopup(), 24);
    answerPopup("Ok");
    EXPECT_EQ(play().getPadPopup(), -1);
    EXPECT_FALSE(context().m_userSettings->m_mouseControllerDisabled);
}

// The game on an SDL game controller as pad 0, plugged in before it starts.
class PlayStateOnAControllerTest : public PlayStateTest {
protected:
    tamsic::gui::GUI& movieNamed(const std::string& name)
    {
        for (tamsic::gui::GUI* gui : context().m_guiSystem->getGUIs())
            if (gui->getName() == name)
                return *gui;
        throw std::runtime_error("no movie " + name);
    }

    void click(SDL_GameControllerButton button)
    {
        m_controllers.pad().press(button);
        m_game->step();
        m_controllers.pad().release(button);
        m_game->step();
    }

    testsupport::GameControllers m_controllers;
};

TEST_F(PlayStateOnAControllerTest, ItsButtonsPlayTheMenusAndItsPlugsReachTheGame)
{
    startGame();
    ASSERT_TRUE(context().m_inputSystem->isPadConnected(0));
    chooseProfile(L"Pad");
    send(menu().getMainMenuMovie(), "Options");
    ASSERT_TRUE(menu().getOptionsView().isVisible());
    platform::gui::MovieView& options = movieNamed("data/gui/Options.gfx").getMovieView();
    options.clearRecords();
    click(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    ASSERT_EQ(options.events().size(), 2u);
    EXPECT_EQ(options.events()[0].type, platform::gui::EventType::KeyDown);
    EXPECT_EQ(options.events()[0].keyCode, 40);
    EXPECT_EQ(options.events()[1].type, platform::gui::EventType::KeyUp);
    click(SDL_CONTROLLER_BUTTON_B); // the options' way back
    EXPECT_FALSE(menu().getOptionsView().isVisible());
    EXPECT_EQ(menu().getCurrentScreen(), MenuView::Screen::MainMenu);

    // Pulled out while the pad plays: the lost-pad popup. A controller plugged in takes pad 0 at the
    // next look for pads, and the popup goes.
    context().m_userSettings->m_mouseControllerDisabled = true;
    m_controllers.pad().unplug();
    m_game->step();
    EXPECT_FALSE(context().m_inputSystem->isPadConnected(0));
    EXPECT_EQ(currentPopup(), 24);
    testsupport::VirtualPad again;
    ASSERT_TRUE(testsupport::pumpUntil({[this] { m_game->step(); }},
                                       [this] { return context().m_inputSystem->isPadConnected(0); }));
    EXPECT_EQ(currentPopup(), 0);
    EXPECT_TRUE(context().m_userSettings->m_mouseControllerDisabled);
    EXPECT_TRUE(m_controllers.warnings().empty());
}

TEST_F(PlayStateTest, TheFrameDrawsTheWorldThenCompositesTheLayerOverIt)
{
    startGame();
    platform::gfx::Device& device = *context().m_renderSystem->getDevice();
    tamsic::graphics::RenderSystem& render = *context().m_renderSystem;
    device.clearRecords();
    render.beginScene();
    play().render(0.0f, 0.5f);
    render.endScene();
    const auto& draws = device.draws();
    ASSERT_FALSE(draws.empty());
    const platform::gfx::DrawCall& quad = draws.back();
    ASSERT_NE(quad.effect, nullptr);
    EXPECT_NE(quad.effect->text().find("technique Composite"), std::string::npos);
    // Two separate triangles over the screen; as a strip the six vertices would cover only half of it.
    EXPECT_EQ(quad.type, platform::gfx::PrimitiveType::TriangleList);
    EXPECT_EQ(quad.primitiveCount, 2u);
    std::shared_ptr<platform::gfx::Surface> backBuffer;
    device.getBackBuffer(0, backBuffer);
    EXPECT_EQ(quad.renderTarget, backBuffer);
    // The world comes first, into the back buffer; the quad alone reads the layer.
    for (std::size_t i = 0; i + 1 < draws.size(); ++i)
        EXPECT_EQ(draws[i].effect == quad.effect, false) << i;
    EXPECT_NE(draws.front().effect, nullptr);

    // While a world transition runs between its ends the frame is not drawn.
    play().setupWorldTransition();
    context().m_worldTransitionProgress = 0.5f;
    device.clearRecords();
    render.beginScene();
    play().render(0.0f, 0.5f);
    EXPECT_TRUE(device.draws().empty());
    context().m_worldTransitionProgress = 1.0f;
    play().render(0.0f, 0.5f);
    render.endScene();
    EXPECT_FALSE(device.draws().empty());
}

TEST_F(PlayStateTest, DeviceLossResetAndRecreationKeepOneSetOfScreenTargets)
{
    startGame();
    tamsic::graphics::RenderSystem& render = *context().m_renderSystem;
    platform::gfx::Framework& framework = render.getFramework();
    play().setupWorldTransition();
    // The targets of one device generation: each must be gone once the next are made.
    struct Targets {
        std::weak_ptr<tamsic::graphics::Texture2D> layer;
    };
    const auto take = [this] { return Targets{play().getLayerTexture()}; };
    const auto expectReleased = [](const Targets& old) {
        EXPECT_TRUE(old.layer.expired());
    };
    Targets first = take();
    ASSERT_FALSE(first.layer.expired());
    ASSERT_TRUE(play().getDepthSurface());

    // The loss is told with the reset that follows it: the targets are made again, the transition too.
    framework.loseDevice();
    render.present();
    framework.restoreDevice();
    render.present();
    EXPECT_NE(play().getLayerTexture(), nullptr);
    EXPECT_TRUE(play().getDepthSurface());
    EXPECT_TRUE(play().isWorldTransitionActive());
    expectReleased(first);

    // A new device: its creation and its first reset leave one set of targets.
    Targets second = take();
    ASSERT_EQ(framework.recreateDevice(), platform::gfx::Result::Ok);
    render.present();
    EXPECT_NE(play().getLayerTexture(), nullptr);
    EXPECT_TRUE(play().getDepthSurface());
    expectReleased(second);
    m_game->step();
}

TEST_F(PlayStateTest, TheAnnouncedDeathmatchRunsItsClientModeInTheFrameUntilTheGameEnds)
{
    startGame();
    hostSingleplayerGame();
    auto* mode = dynamic_cast<qv::DeathmatchGameModeClient*>(play().getGameMode());
    ASSERT_NE(mode, nullptr);
    ASSERT_NE(mode->getPauseMenu(), nullptr);
    const std::shared_ptr<tamsic::gui::GUI> lobby = mode->getLobbyMovie();
    ASSERT_TRUE(lobby && lobby->isVisible());
    m_log.clear();
    // The mode's 2-D layer is drawn under the composite quad, and the hidden menus are not.
    const std::uint32_t lobbyShown = lobby->getMovieView().displayCount();
    const std::uint32_t menuShown = menu().getSingleplayerMovie().getMovieView().displayCount();
    platform::gfx::Device& device = *context().m_renderSystem->getDevice();
    device.clearRecords();
    context().m_renderSystem->beginScene();
    play().render(0.0f, 0.5f);
    context().m_renderSystem->endScene();
    EXPECT_GT(lobby->getMovieView().displayCount(), lobbyShown);
    EXPECT_EQ(menu().getSingleplayerMovie().getMovieView().displayCount(), menuShown);
    ASSERT_FALSE(device.draws().empty());
    EXPECT_NE(device.draws().back().effect->text().find("technique Composite"), std::string::npos);

    // The lobby's own way out ends the game at the next steps.
    lobby->getMovieView().sendCommand("Disconnect", "");
    m_game->step();
    m_game->step();
    EXPECT_EQ(play().getGameMode(), nullptr);
    EXPECT_FALSE(play().isInGame());
    EXPECT_EQ(context().m_gameClient, nullptr);
    EXPECT_EQ(context().m_gameServer, nullptr);
    EXPECT_EQ(m_log.count(tamsic::util::LogLevel::Error, L""), 0u);
}

TEST_F(PlayStateTest, EscapeAndPadStartTogglePauseOnlyInGameAndNeverOverAPopup)
{
    startGame();
    hostSingleplayerGame();
    qv::BaseGameModeClient& mode = *play().getGameMode();
    const auto escape = [this] { context().m_inputSystem->keyUp.emit(PlayState::ESCAPE_KEY); };
    const auto start = [this] { context().m_inputSystem->padButtonUp.emit(0, PlayState::PAD_BUTTON_PAUSE); };
    const auto otherPadStart = [this] { context().m_inputSystem->padButtonUp.emit(1, PlayState::PAD_BUTTON_PAUSE); };
    const auto otherKey = [this] { context().m_inputSystem->keyUp.emit(13); };
    const struct {
        const char* name;
        std::function<void()> press;
        bool toggles;
    } cases[] = {{"escape", escape, true}, {"pad start", start, true}, {"pad 1 start", otherPadStart, false},
                 {"enter", otherKey, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.press();
        EXPECT_EQ(mode.isPauseMenuOpen(), c.toggles);
        c.press();
        EXPECT_FALSE(mode.isPauseMenuOpen());
    }
    // A popup holds the input until it is answered: the pause menu must not take it over.
    context().m_popupSystem->show(7, {});
    ASSERT_EQ(currentPopup(), 7);
    escape();
    start();
    EXPECT_FALSE(mode.isPauseMenuOpen());
    answerPopup("Ok");
    EXPECT_EQ(currentPopup(), 0);
    escape();
    EXPECT_TRUE(mode.isPauseMenuOpen());
}

// Escape, pressed and released on the keyboard over a match, goes back one screen a press: from the
// pause menu's options to the pause menu, from there to the match. The options of the main menu close
// on it too.
TEST_F(PlayStateTest, EscapeOverAMatchGoesBackOneScreenAPress)
{
    startGame();
    hostSingleplayerGame();
    const auto escape = [this] {
        platform::gfx::Window& window = *context().m_renderSystem->getWindowHandle();
        window.injectKeyDown(PlayState::ESCAPE_KEY);
        window.injectKeyUp(PlayState::ESCAPE_KEY);
        for (int i = 0; i < 4; ++i)
            m_game->step();
    };
    const auto movie = [this](const std::string& name) -> tamsic::gui::GUI& {
        for (tamsic::gui::GUI* gui : context().m_guiSystem->getGUIs())
            if (gui->getName().find(name) != std::string::npos && gui->isVisible())
                return *gui;
        throw std::runtime_error("no visible " + name);
    };
    const qv::InGameMenu& pause = *play().getGameMode()->getPauseMenu();
    escape();
    ASSERT_TRUE(pause.isMenuVisible());
    send(movie("PauseMenu.gfx"), "OptionsMenu");
    ASSERT_TRUE(pause.isOptionsVisible());
    escape();
    EXPECT_TRUE(pause.isMenuVisible());
    EXPECT_FALSE(pause.isOptionsVisible());
    escape();
    EXPECT_FALSE(pause.isOpen());

    escape();
    send(movie("PauseMenu.gfx"), "QuitGame");
    ASSERT_TRUE(testsupport::pumpUntil({[this] { m_game->step(); }}, [this] { return !play().isInGame(); }));
    send(menu().getSingleplayerMovie(), "Back");
    ASSERT_TRUE(menu().getMainMenuMovie().isVisible());
    send(menu().getMainMenuMovie(), "Options");
    ASSERT_TRUE(menu().getOptionsView().isVisible());
    escape();
    EXPECT_FALSE(menu().getOptionsView().isVisible());
    EXPECT_TRUE(menu().getMainMenuMovie().isVisible());
    EXPECT_FALSE(play().isQuitting());
}

// Escape pressed on the keyboard in a lobby, single-player or not, hosted or joined, opens the pause
// menu as it does in a match, and a second one closes it: the player stays in the game and on the
// lobby each time. Leaving is the lobby's Leave button.
TEST_F(PlayStateTest, EscapeInEveryLobbyTogglesThePauseMenuAndNeverLeaves)
{
    const std::int32_t lanPort = testsupport::freeUdpPort();
    const std::int32_t otherHostPort = testsupport::freeUdpPort();
    ASSERT_TRUE(lanPort != 0 && otherHostPort != 0 && lanPort != otherHostPort);
    const std::string rulesText = testsupport::readDataFile(std::string(QV_SOURCE_DIR) + "/data/gameRules.cfg") +
                                  "\nLanServerPort = " + std::to_string(lanPort) + "\n";
    ASSERT_TRUE(testsupport::writeDataFile("gameRules.cfg", rulesText));
    tamsic::util::ConfigFile rules;
    ASSERT_TRUE(rules.load("gameRules.cfg"));
    startGame();
    chooseProfile(L"Host");

    // Another player's game on this machine, for the joined lobby.
    qv::GameServer::Settings otherSettings = testsupport::MatchHost<qv::DeathmatchGameModeServer>::named(L"Vera's game", L"Vera");
    otherSettings.port = otherHostPort;
    testsupport::MatchHost<qv::DeathmatchGameModeServer> other(
        rules, std::make_shared<qv::DeathmatchGameModeServer>(rules, qv::DeathmatchGameModeServer::MatchSetup{.matchTime = 300.0f}),
        otherSettings);
    const auto step = [&] {
        m_game->step();
        other.server.update(tamsic::app::Application::STEP_SECONDS);
    };
    const auto escape = [&] {
        platform::gfx::Window& window = *context().m_renderSystem->getWindowHandle();
        window.injectKeyDown(PlayState::ESCAPE_KEY);
        window.injectKeyUp(PlayState::ESCAPE_KEY);
        for (int i = 0; i < 4; ++i)
            step();
    };
    const struct {
        const char* name;
        std::function<void()> enter;
    } cases[] = {
        {"single-player", [&] {
             send(menu().getMainMenuMovie(), "Singleplayer");
             send(menu().getSingleplayerMovie(), "HostGame", "0");
         }},
        {"hosted on the LAN", [&] {
             send(menu().getMainMenuMovie(), "Multiplayer");
             send(menu().getMultiplayerView().getMenuMovie(), "CreateGame");
             send(menu().getMultiplayerView().getHostGameMovie(), "HostGame", "1,0,4,0,0,5");
         }},
        {"joined", [&] { play().joinGame({"127.0.0.1", otherHostPort}, tamsic::network::UNASSIGNED_NETWORK_ADDRESS); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.enter();
        ASSERT_TRUE(testsupport::pumpUntil({step}, [this] {
            const qv::BaseGameModeClient* mode = play().getGameMode();
            return mode != nullptr && mode->getLobbyMovie()->isVisible();
        }));
        const qv::BaseGameModeClient& mode = *play().getGameMode();
        ASSERT_NE(mode.getPauseMenu(), nullptr);
        for (const bool open : {true, false}) {
            escape();
            ASSERT_TRUE(play().isInGame());
            ASSERT_EQ(play().getGameMode(), &mode);
            EXPECT_EQ(mode.getPauseMenu()->isOpen(), open);
            EXPECT_TRUE(mode.getLobbyMovie()->isVisible());
        }
        send(*mode.getLobbyMovie(), "Disconnect");
        ASSERT_TRUE(testsupport::pumpUntil({step}, [this] { return !play().isInGame() && !context().m_gameClient; }));
    }
}

// What the game writes into the menus reads in the player's language: the main menu's version line,
// and the name of the games he hosts, which his language builds from his name while he has chosen none
// (his name alone where that would be longer than a game name may be). A game hosted from the menus
// goes by that name.
TEST_F(PlayStateTest, TheVersionAndTheHostedGamesNameReadInThePlayersLanguage)
{
    const std::int32_t lanPort = testsupport::freeUdpPort();
    ASSERT_NE(lanPort, 0);
    const std::string rulesText = testsupport::readDataFile(std::string(QV_SOURCE_DIR) + "/data/gameRules.cfg") +
                                  "\nLanServerPort = " + std::to_string(lanPort) + "\n";
    ASSERT_TRUE(testsupport::writeDataFile("gameRules.cfg", rulesText));
    startGame();
    const auto shown = [](const tamsic::gui::GUI& movie, const std::string& id) {
        const platform::gui::MovieView& view = movie.getMovieView();
        const auto& elements = view.definition().data().elements;
        for (std::size_t i = 0; i < elements.size(); ++i)
            if (elements[i].id == id)
                return view.elementText(i);
        return std::u16string(u"no element ") + std::u16string(id.begin(), id.end());
    };
    const struct {
        std::wstring player;
        std::string language;
        std::u16string version;
        std::u16string game;
    } cases[] = {
        {L"Ann", "2", u"Version: 1.0.0", u"Ann's game"},
        {L"Maximiliano Gil", "4", u"Versión: 1.0.0", u"Maximiliano Gil"},
        {L"Ana", "4", u"Versión: 1.0.0", u"Partida de Ana"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(tamsic::util::wideToUtf8(c.player));
        send(menu().getMainMenuMovie(), "ProfileMenu");
        chooseProfile(c.player, c.language);
        EXPECT_EQ(shown(menu().getLogoMovie(), "build"), c.version);
        send(menu().getMainMenuMovie(), "Multiplayer");
        send(menu().getMultiplayerView().getMenuMovie(), "CreateGame");
        EXPECT_EQ(shown(menu().getMultiplayerView().getHostGameMovie(), "name"), c.game);
        send(menu().getMultiplayerView().getHostGameMovie(), "Back");
        send(menu().getMultiplayerView().getMenuMovie(), "Back");
    }

    // The last profile's game, hosted on the LAN. The default set as it stands stays the default, which
    // follows the player's language.
    send(menu().getMainMenuMovie(), "Multiplayer");
    send(menu().getMultiplayerView().getMenuMovie(), "CreateGame");
    send(menu().getMultiplayerView().getHostGameMovie(), "SendServerName");
    EXPECT_TRUE(menu().getSelectedProfile()->getGameName().empty());
    send(menu().getMultiplayerView().getHostGameMovie(), "HostGame", "1,0,4,0,0,5");
    ASSERT_NE(context().m_gameServer, nullptr);
    EXPECT_EQ(context().m_gameServer->getSession()->getSessionName(), L"Partida de Ana");
}

// The host of a LAN game adds bots through his pause menu's buttons, a button for each kind, as he
// clicks them: in the lobby and while the match runs. Each bot joins with the kind its button names,
// is listed in the lobby and among the menu's opponents, and plays: in the round, its board earns.
TEST_F(PlayStateTest, ThePauseMenusButtonsAddABotOfEachKindThatIsListedAndPlays)
{
    const std::int32_t lanPort = testsupport::freeUdpPort();
    ASSERT_NE(lanPort, 0);
    ASSERT_TRUE(testsupport::writeDataFile("gameRules.cfg",
        testsupport::readDataFile(std::string(QV_SOURCE_DIR) + "/data/gameRules.cfg") + "\nLanServerPort = "
            + std::to_string(lanPort) + "\n"));
    startGame();
    // In a window the pointer is where the window's events put it.
    tamsic::graphics::RenderMode windowed = context().m_renderSystem->getRenderMode();
    windowed.width = 640;
    windowed.height = 480;
    windowed.isFullscreen = false;
    ASSERT_TRUE(context().m_renderSystem->setRenderMode(windowed));
    chooseProfile(L"Host");
    send(menu().getMainMenuMovie(), "Multiplayer");
    send(menu().getMultiplayerView().getMenuMovie(), "CreateGame");
    send(menu().getMultiplayerView().getHostGameMovie(), "HostGame", "1,0,4,0,0,5");
    const auto step = [this] { m_game->step(); };
    ASSERT_TRUE(testsupport::pumpUntil({step}, [this] {
        const qv::BaseGameModeClient* mode = play().getGameMode();
        return mode != nullptr && mode->getLobbyMovie()->isVisible();
    }));
    qv::BaseGameModeClient& mode = *play().getGameMode();
    qv::GameServer& server = *context().m_gameServer;
    platform::gfx::Window& window = *context().m_renderSystem->getWindowHandle();
    tamsic::gui::GUI* pause = nullptr;
    for (tamsic::gui::GUI* gui : context().m_guiSystem->getGUIs())
        if (gui->getName() == "data/gui/PauseMenu.gfx")
            pause = gui;
    ASSERT_NE(pause, nullptr);
    const platform::gui::MovieView& view = pause->getMovieView();
    const auto indexOf = [&view](const std::string& id) {
        const auto& elements = view.definition().data().elements;
        const auto found = std::find_if(elements.begin(), elements.end(), [&](const auto& e) { return e.id == id; });
        EXPECT_NE(found, elements.end()) << id;
        return static_cast<std::size_t>(found - elements.begin());
    };
    const auto escape = [&] {
        window.injectKeyDown(PlayState::ESCAPE_KEY);
        window.injectKeyUp(PlayState::ESCAPE_KEY);
        for (int i = 0; i < 4; ++i)
            step();
    };
    // The pointer on the shown button, looked at a moment, pressed and let go there.
    const auto clickShown = [&](const std::string& id) {
        ASSERT_TRUE(view.isShown(indexOf(id))) << id;
        const platform::gui::PixelRect rect = onScreen(*pause, id);
        click(rect.centreX(), rect.centreY());
    };
    const auto bot = [&server](std::int32_t kind) -> const qv::BotServerPlayer* {
        for (std::size_t i = 0; i < server.getNumPlayers(); ++i)
            if (const auto* player = dynamic_cast<const qv::BotServerPlayer*>(server.getPlayerAt(i)))
                if (player->getDifficulty() == kind)
                    return player;
        return nullptr;
    };
    // Each kind's bot, listed where the host sees his players once it has joined.
    const auto addAndSeeListed = [&](const std::string& button, std::int32_t kind, bool inLobby) {
        escape();
        ASSERT_TRUE(mode.getPauseMenu()->isOpen());
        clickShown(button);
        ASSERT_TRUE(testsupport::pumpUntil({step}, [&] {
            return bot(kind) != nullptr && context().m_gameClient->getPlayerByName(bot(kind)->getName()) != nullptr;
        })) << button;
        const std::wstring name = bot(kind)->getName();
        const std::u16string shownName(name.begin(), name.end());
        // The menu lists the new opponent at its next update, without a restart.
        step();
        bool kickShown = false;
        for (const char* kick : {"kick1", "kick2", "kick3", "kick4", "kick5"})
            kickShown = kickShown || (view.isShown(indexOf(kick)) && view.elementText(indexOf(kick)) == u"Kick " + shownName);
        EXPECT_TRUE(kickShown) << button;
        if (inLobby) {
            const platform::gui::MovieView& lobby = mode.getLobbyMovie()->getMovieView();
            bool listed = false;
            for (int place = 0; place < 6; ++place)
                listed = listed || lobby.getVariable("name." + std::to_string(place)) == shownName;
            EXPECT_TRUE(listed) << button;
        }
        escape();
        ASSERT_FALSE(mode.getPauseMenu()->isOpen());
    };
    addAndSeeListed("addEasyBot", 0, true);
    addAndSeeListed("addMediumBot", 1, true);
    send(*mode.getLobbyMovie(), "Ready");
    ASSERT_TRUE(testsupport::pumpUntil({step}, [&server] { return server.getHostPlayer()->isReady(); }));
    send(*mode.getLobbyMovie(), "StartGame");
    ASSERT_TRUE(testsupport::pumpUntil({step}, [&mode] { return mode.isRoundLive(); }));
    addAndSeeListed("addHardBot", 2, false);
    // The menu is full: no button offers another bot.
    escape();
    EXPECT_FALSE(view.isShown(indexOf("addEasyBot")));
    escape();
    const auto earned = [](const qv::ServerPlayer& player) {
        return player.getResource(qv::ResourceKind::Attack) + player.getResource(qv::ResourceKind::Boost)
               + player.getResource(qv::ResourceKind::Defense) + player.getResource(qv::ResourceKind::Disrupt);
    };
    EXPECT_TRUE(testsupport::pumpUntil({step}, [&] {
        for (const std::int32_t kind : {0, 1, 2})
            if (bot(kind) == nullptr || (bot(kind)->getStateFlags() & qv::PLAYER_STATE_IN_ROUND) == 0 || earned(*bot(kind)) == 0)
                return false;
        return true;
    }));
    EXPECT_EQ(server.getNumPlayers(), 4u);
}

TEST_F(PlayStateTest, AnAnnouncedTypeWithoutAClientModeTakesThePlayerBackToTheMenus)
{
    startGame();
    chooseProfile(L"Joiner");
    play().joinGame({"127.0.0.1", 9}, tamsic::network::UNASSIGNED_NETWORK_ADDRESS);
    ASSERT_NE(context().m_gameClient, nullptr);
    qv::GameSettingsRecord settings;
    settings.gameModeType = 7;
    context().m_gameClient->joinAccepted.emit(settings);
    m_game->step();
    EXPECT_EQ(m_log.count(tamsic::util::LogLevel::Error, L"Unable to create game mode with type: 7"), 1u);
    EXPECT_EQ(play().getGameMode(), nullptr);
    EXPECT_FALSE(play().isInGame());
    m_game->step();
    EXPECT_EQ(context().m_gameClient, nullptr);
    EXPECT_TRUE(menu().getProfileMovie().isVisible() || menu().getMainMenuMovie().isVisible());
}

// A game whose flow lacks a movie is never entered: the player is told he cannot play, as after a
// failed join, and is back at the menus, each time and for every movie the HUD's table says the
// match is not played without, in each mode that has it.
TEST_F(PlayStateTest, AGameWithoutOneOfItsMoviesIsLeftWithTheFailedJoinsPopup)
{
    std::filesystem::remove("data");
    std::filesystem::copy(std::filesystem::path(QV_SOURCE_DIR) / "data", "data",
                          std::filesystem::copy_options::recursive);
    startGame();
    chooseProfile(L"Tester");
    struct Case {
        std::string path;
        bool tutorial;
    };
    std::vector<Case> cases;
    for (const qv::HudRow& row : qv::HudTable::rows()) {
        if (row.need != qv::HudNeed::Required)
            continue;
        for (const qv::GameModeType type : {qv::GameModeType::Deathmatch, qv::GameModeType::Tutorial})
            if ((row.modes & qv::hudModeBit(type)) != 0)
                cases.push_back({row.movie, type == qv::GameModeType::Tutorial});
    }
    ASSERT_FALSE(cases.empty());
    for (const auto& [path, tutorial] : cases) {
        SCOPED_TRACE(path + (tutorial ? " in the tutorial" : " in a deathmatch"));
        std::filesystem::rename(path, path + ".away");
        m_log.clear();
        if (tutorial) {
            send(menu().getMainMenuMovie(), "Tutorial");
            send(menu().getTutorialMovie(), "TutorialBasics");
        } else {
            send(menu().getMainMenuMovie(), "Singleplayer");
            send(menu().getSingleplayerMovie(), "HostGame", "0");
        }
        ASSERT_TRUE(testsupport::pumpUntil(
            {[this] { m_game->step(); }}, [this] { return play().isMenuRequested() || play().isInGame(); }));
        EXPECT_FALSE(play().isInGame());
        EXPECT_EQ(play().getGameMode(), nullptr);
        EXPECT_TRUE(m_log.contains(tamsic::util::LogLevel::Error, L"the game cannot be played without " + tamsic::util::utf8ToWide(path)));
        EXPECT_EQ(currentPopup(), 5);
        answerPopup("Ok");
        m_game->step();
        EXPECT_EQ(context().m_gameClient, nullptr);
        EXPECT_EQ(context().m_gameServer, nullptr);
        EXPECT_TRUE(menu().getMainMenuMovie().isVisible() || menu().getSingleplayerMovie().isVisible()
            || menu().getTutorialMovie().isVisible());
        std::filesystem::rename(path + ".away", path);
    }
}

TEST_F(PlayStateTest, AMissingMenuMovieIsLoggedShownAndEndsTheRunInOrder)
{
    // A data folder of our own, without one of the menus' movies.
    std::filesystem::remove("data");
    std::filesystem::copy(std::filesystem::path(QV_SOURCE_DIR) / "data", "data",
                          std::filesystem::copy_options::recursive);
    ASSERT_TRUE(std::filesystem::remove("data/gui/Credits.gfx"));
    m_game = makePlayingGame();
    ASSERT_TRUE(m_game->initialize());
    EXPECT_THROW(m_game->runScripted(), tamsic::util::Exception);
    EXPECT_TRUE(m_log.contains(tamsic::util::LogLevel::Error, L"Unable to load gui: data/gui/Credits.gfx"));
    // The menus' exception, logged with its text and shown in the box.
    const std::wstring failure = L"MenuView::MenuView() - Unable to load guis, see log for errors!";
    EXPECT_EQ(m_log.count(tamsic::util::LogLevel::Error, failure), 1u);
    EXPECT_EQ(m_boxes, (std::vector<std::string>{"Initialization error: " + tamsic::util::wideToUtf8(failure)}));
    m_game.reset();
    EXPECT_TRUE(std::filesystem::exists(m_workspace.userFolder() / "userSettings.cfg"));
}

// A double click on the pause menu's first Kick over a solo brawl kicks that one opponent: the list
// closes up at once and the next opponent's Kick comes under the pointer, but it has not stood there
// long enough for the second click.
TEST_F(PlayStateTest, ADoubleClickOnKickKicksOneOpponent)
{
    startGame();
    tamsic::gui::GUI& pause = pausedSoloBrawl();
    if (HasFatalFailure())
        return;
    const qv::GameClient& client = *context().m_gameClient;
    const std::size_t players = client.getNumPlayers();
    ASSERT_GE(players, 3u);
    const platform::gui::MovieView& view = pause.getMovieView();
    const auto& elements = view.definition().data().elements;
    const auto kick = static_cast<std::size_t>(
        std::find_if(elements.begin(), elements.end(), [](const auto& e) { return e.id == "kick1"; }) - elements.begin());
    ASSERT_LT(kick, elements.size());
    ASSERT_TRUE(view.isShown(kick));
    const std::u16string first = view.elementText(kick);
    const platform::gui::PixelRect button = onScreen(pause, "kick1");
    doubleClick(button.centreX(), button.centreY(), [&] { return view.elementText(kick) != first; });
    for (int i = 0; i < 60; ++i)
        m_game->step();
    EXPECT_EQ(client.getNumPlayers(), players - 1);
}

// A double click on the pause menu's Add easy bot adds one bot, though the button neither moves nor
// changes: it waits for the bot the first click asked for to show in the opponents' list. A click once
// that bot has shown adds the next one.
TEST_F(PlayStateTest, ADoubleClickOnAddEasyBotAddsOneBotAndAClickOnceItShowedAddsAnother)
{
    startGame();
    tamsic::gui::GUI& pause = pausedSoloBrawl();
    if (HasFatalFailure())
        return;
    const qv::GameClient& client = *context().m_gameClient;
    const platform::gui::MovieView& view = pause.getMovieView();
    // Two bots kicked make room for two.
    for (const std::size_t left : {std::size_t{3}, std::size_t{2}}) {
        const platform::gui::PixelRect kick = onScreen(pause, "kick1");
        click(kick.centreX(), kick.centreY());
        ASSERT_TRUE(testsupport::pumpUntil({[this] { m_game->step(); }}, [&] { return client.getNumPlayers() == left; }));
    }
    ASSERT_TRUE(testsupport::pumpUntil({[this] { m_game->step(); }}, [&] { return view.getVariable("addAIEnabled") == u"1"; }));
    const auto asked = [&view] {
        const auto& sent = view.sentCommands();
        return std::count(sent.begin(), sent.end(), std::pair<std::string, std::string>{"AddAI", "0"});
    };
    const platform::gui::PixelRect add = onScreen(pause, "addEasyBot");
    doubleClick(add.centreX(), add.centreY(), [&] { return asked() == 1; });
    runFrames(60);
    EXPECT_EQ(asked(), 1);
    EXPECT_EQ(client.getNumPlayers(), 3u);
    ASSERT_TRUE(testsupport::pumpUntil({[this] { m_game->step(); }}, [&] { return !view.getVariable("opponent2")->empty(); }));
    click(add.centreX(), add.centreY());
    ASSERT_TRUE(testsupport::pumpUntil({[this] { m_game->step(); }}, [&] { return client.getNumPlayers() == 4; }));
    EXPECT_EQ(asked(), 2);
}

// A double click on the pause menu's Quit game over a solo brawl leaves it for the Single player menu,
// whose Start comes up under the pointer: the second click does not press it, so no new brawl begins
// behind a menu the player never saw. Once he has looked at it, his click on Start begins one.
TEST_F(PlayStateTest, ADoubleClickOnQuitGameLeavesTheBrawlAndStartsNoOther)
{
    startGame();
    tamsic::gui::GUI& pause = pausedSoloBrawl();
    if (HasFatalFailure())
        return;
    tamsic::gui::GUI& singleplayer = menu().getSingleplayerMovie();
    ASSERT_FALSE(singleplayer.isVisible());
    const auto [x, y] = whereOneComesUpOverTheOther(pause, "quit", singleplayer, "start");
    doubleClick(x, y, [&] { return singleplayer.isVisible(); });
    for (int i = 0; i < 60; ++i)
        m_game->step();
    EXPECT_TRUE(singleplayer.isVisible());
    EXPECT_FALSE(play().isInGame());
    EXPECT_EQ(context().m_gameServer, nullptr);

    platform::gfx::Window& window = *context().m_renderSystem->getWindowHandle();
    window.injectMouseButton(0, platform::gfx::Window::Press::Down, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
    window.injectMouseButton(0, platform::gfx::Window::Press::Up, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
    m_game->step();
    EXPECT_NE(context().m_gameServer, nullptr);
}


// A double click on the first tutorial bubble's Leave leaves the tutorial for the Tutorial menu, whose
// Back comes up under the pointer: the second click does not press it, so the player stays on the
// Tutorial menu he has not seen yet. Once he has looked at it, his click on Back goes back.
TEST_F(PlayStateTest, ADoubleClickOnTheFirstTutorialBubblesLeaveStaysOnTheTutorialMenu)
{
    startGame();
    inAWindowOf1024x768();
    chooseProfile(L"Pilot");
    send(menu().getMainMenuMovie(), "Tutorial");
    tamsic::gui::GUI& tutorialMenu = menu().getTutorialMovie();
    ASSERT_TRUE(tutorialMenu.isVisible());
    send(tutorialMenu, "TutorialBasics");
    ASSERT_TRUE(testsupport::pumpUntil({[this] { m_game->step(); }}, [this] { return shownMovie("GameLobbyMenu.gfx") != nullptr; }));
    send(*shownMovie("GameLobbyMenu.gfx"), "Ready");
    // The first lesson's bubble, read until it takes an answer.
    tamsic::gui::GUI* basics = nullptr;
    ASSERT_TRUE(testsupport::pumpUntil({[this] { m_game->step(); }}, [&] {
        basics = shownMovie("TutorialBasics.gfx");
        return basics != nullptr && basics->getMovieView().getVariable("step") == u"1";
    }));
    for (int i = 0; i < 60; ++i)
        m_game->step();
    ASSERT_FALSE(tutorialMenu.isVisible());

    const auto [x, y] = whereOneComesUpOverTheOther(*basics, "quit", tutorialMenu, "back");
    doubleClick(x, y, [&] { return tutorialMenu.isVisible(); });
    for (int i = 0; i < 60; ++i)
        m_game->step();
    EXPECT_TRUE(tutorialMenu.isVisible());
    EXPECT_FALSE(menu().getMainMenuMovie().isVisible());
    EXPECT_FALSE(play().isInGame());

    platform::gfx::Window& window = *context().m_renderSystem->getWindowHandle();
    window.injectMouseButton(0, platform::gfx::Window::Press::Down, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
    window.injectMouseButton(0, platform::gfx::Window::Press::Up, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
    m_game->step();
    EXPECT_FALSE(tutorialMenu.isVisible());
    EXPECT_TRUE(menu().getMainMenuMovie().isVisible());
}

} // namespace
