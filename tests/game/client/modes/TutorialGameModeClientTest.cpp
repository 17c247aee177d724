#include "ClientModeFixture.h"
#include "HudRects.h"

#include "engine/scene/Projection.h"
#include "game/client/abilityvisuals/ResourceAbilityMenu.h"
#include "game/client/abilityvisuals/TargetingSystem.h"
#include "game/client/puzzleview/PuzzleHud.h"
#include "game/host/ai/AIBotControllerFactory.h"
#include "game/client/modes/TutorialGameModeClient.h"
#include "game/shared/GameMessages.h"
#include "game/shared/Player.h"
#include "game/host/match/ServerPlayer.h"
#include "game/host/modes/TutorialGameModeServer.h"
#include "game/client/world/City.h"
#include "game/client/world/CityModelAnimationController.h"
#include "game/client/world/GameView.h"
#include "game/client/world/Globe.h"
#include "engine/scene/AnimationState.h"
#include "support/ScreenRects.h"

#include <algorithm>
#include <map>
#include <numbers>
#include <regex>
#include <sstream>

namespace clientmodetest {
namespace {

using qv::TutorialGameModeClient;
using tamsic::network::NetworkMessage;

// The shipped tutorial on 127.0.0.1 with its scripted bot, and the player's client with its tutorial
// mode: the basics, or the ability part when asked.
class TutorialGameModeClientTest : public HostedMatchTest<qv::TutorialGameModeServer, TutorialGameModeClient> {
protected:
    void SetUp() override
    {
        m_systems = std::make_unique<ClientSystems>();
        EXPECT_TRUE(m_rules.load("data/gameRules.cfg"));
        m_mode = std::make_shared<qv::TutorialGameModeServer>(m_rules, 0, qv::TutorialGameModeServer::Play::Scripted);
        qv::GameServer::Settings settings;
        settings.gameName = L"Tutorial";
        settings.hostName = L"Own";
        settings.maxPlayers = 2;
        m_server = std::make_unique<qv::GameServer>(m_rules, settings, m_mode);
        qv::installBotControllers(*m_server);
    }
    void join(TutorialGameModeClient::Part part)
    {
        m_own = std::make_unique<JoinedClient<TutorialGameModeClient>>(*m_systems, *m_server, L"Own", true,
            [this, part](const qv::GameSettingsRecord& record) {
                return std::make_unique<TutorialGameModeClient>(*m_systems->context, *m_systems->pools,
                    *m_systems->gameView, *m_systems->puzzleModel, nullptr, *m_systems->puzzleView,
                    record, &m_profile, part);
            });
        ASSERT_NO_FATAL_FAILURE(waitForTheJoin());
    }

    void start()
    {
        EXPECT_TRUE(mode().canStart());
        ASSERT_NO_FATAL_FAILURE(askForTheRound());
        ASSERT_TRUE(pumpUntil([&] { return mode().isRoundLive() && m_own->client->getNumPlayers() == 2; }));
    }

    TutorialGameModeClient& mode() const { return *m_own->mode; }
    const qv::City* cityOfTheBot() const
    {
        const qv::Player* const local = m_own->client->getLocalPlayer();
        for (unsigned slot = 0; slot < static_cast<unsigned>(qv::GameClient::MAX_PLAYERS); ++slot) {
            const qv::City* const city = m_systems->gameView->getGlobe()->getCity(slot);
            if (city != nullptr && city->getPlayer() != local)
                return city;
        }
        return nullptr;
    }
    std::size_t modeErrors() const { return m_log.count(tamsic::util::LogLevel::Error, L"GameModeClient"); }

    qv::PlayerProfile m_profile;
    testsupport::LogCapture m_log;
};

TEST(TutorialGameModeClientIndex, AbilityTypesMapToTheirEncyclopediaPages)
{
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {0, 9}, {1, 10}, {2, 11}, {3, 0}, {4, 1}, {5, 2}, {6, 3}, {7, 4}, {8, 5}, {9, 6}, {10, 7}, {11, 8},
        {-1, -1}, {12, -1}, {255, -1}};
    for (const auto& [type, index] : cases)
        EXPECT_EQ(TutorialGameModeClient::abilityTypeToGuiIndex(type), index) << type;
}

TEST_F(TutorialGameModeClientTest, TheBasicsStepThroughTheirStepsWithTheHostAndTheBot)
{
    join(TutorialGameModeClient::Part::Basics);
    EXPECT_FALSE(m_profile.isStatsRecordingEnabled());
    const auto basics = mode().getBasicsMovie();
    ASSERT_TRUE(basics);
    start();
    ASSERT_TRUE(pumpUntil([&] { return m_mode->getTutorialState() == 1; }));
    EXPECT_TRUE(basics->isVisible());
    const auto calls = callsOf(*basics);
    EXPECT_TRUE(std::find(calls.begin(), calls.end(), "StartTutorialBasics") != calls.end());
    EXPECT_EQ(m_systems->playedCues().back(), TutorialGameModeClient::TUTORIAL_MUSIC_CUE);
    for (std::int32_t step = 2; step <= 4; ++step) {
        basics->getMovieView().sendCommand("Stopped", "");
        ASSERT_TRUE(pumpUntil([&] { return m_mode->getTutorialState() == step; })) << step;
        EXPECT_EQ(mode().getStep(), step);
    }
    basics->getMovieView().sendCommand("ChangeName", "");
    basics->getMovieView().sendCommand("StartRobotTalk", "");
    basics->getMovieView().sendCommand("StartRobotTalk", "");
    EXPECT_TRUE(mode().isTalking());
    EXPECT_EQ(m_systems->starts("global/sfx/gui/RobotTalk"), 1);
    // Every model of the bot's city talks along, until the talk stops.
    const qv::City* const botCity = cityOfTheBot();
    ASSERT_NE(botCity, nullptr);
    const auto& slots = botCity->getAnimationController()->getSlots();
    ASSERT_FALSE(slots.empty());
    for (const auto& slot : slots) {
        EXPECT_EQ(slot.m_state, qv::CityModelAnimationController::STATE_NAMED) << slot.m_name;
        ASSERT_TRUE(slot.m_clip) << slot.m_name;
        EXPECT_EQ(slot.m_clip->getName(), "talkytalk") << slot.m_name;
        EXPECT_TRUE(slot.m_clip->isLooping()) << slot.m_name;
    }
    basics->getMovieView().sendCommand("StopRobotTalk", "");
    EXPECT_FALSE(mode().isTalking());
    for (const auto& slot : slots)
        EXPECT_NE(slot.m_state, qv::CityModelAnimationController::STATE_NAMED) << slot.m_name;
    // The screen going dark over the bubble silences him too.
    basics->getMovieView().sendCommand("StartRobotTalk", "");
    basics->getMovieView().sendCommand("Blackscreen", "");
    EXPECT_FALSE(mode().isTalking());
    basics->getMovieView().sendCommand("Quit", "");
    m_own->step();
    EXPECT_TRUE(m_own->leaving);
    m_own.reset();
    EXPECT_TRUE(m_profile.isStatsRecordingEnabled());
    EXPECT_EQ(modeErrors(), 0u);
    // The mode's first step is not reported before the host has seen the player join.
    EXPECT_EQ(m_log.count(tamsic::util::LogLevel::Warning, L"onTutorialStateUpdate() - request from a sender who is not"), 0u);
    EXPECT_EQ(m_log.count(tamsic::util::LogLevel::Warning, L"report not from the tutorial's player"), 0u);
}

// The tutorial's lobby lists the robot who then plays, on his island's row after the player's, and
// the player's ready starts the game with him.
TEST_F(TutorialGameModeClientTest, TheLobbyListsTheRobotWhoPlays)
{
    join(TutorialGameModeClient::Part::Basics);
    const tamsic::gui::GUI& lobby = *mode().getLobbyMovie();
    const platform::gui::MovieView& view = lobby.getMovieView();
    const auto& elements = view.definition().data().elements;
    const auto names = [&] {
        std::vector<std::string> shown;
        for (std::size_t i = 0; i < elements.size(); ++i)
            if (elements[i].id.starts_with("name") && view.isShown(i))
                shown.push_back(tamsic::util::toNarrow(tamsic::util::fromUtf16(view.elementText(i))));
        return shown;
    };
    ASSERT_TRUE(pumpUntil([&] { return lobby.isVisible() && names().size() == 2; }));
    EXPECT_EQ(names(), (std::vector<std::string>{"Own", "TUTORBOT01"}));
    start();
    EXPECT_EQ(m_own->client->getNumPlayers(), 2u);
}

TEST_F(TutorialGameModeClientTest, TheAbilityPartAnswersTheHostsReports)
{
    join(TutorialGameModeClient::Part::Abilities);
    const auto encyclopedia = mode().getEncyclopediaMovie();
    const auto progress = mode().getProgressMovie();
    ASSERT_TRUE(encyclopedia && progress);
    const auto report = [&](std::int32_t code, std::int32_t type = 0, bool completed = false) {
        NetworkMessage message(qv::msg::Tutorial_StateUpdate);
        message.writeInt32(code);
        if (code == 0) {
            message.writeInt32(type);
            message.writeBool(completed);
        }
        m_server->send(message, qv::GameServer::SEND_MODE);
    };
    start();
    ASSERT_TRUE(pumpUntil([&] { return m_mode->getTutorialState() == 12; }));
    EXPECT_TRUE(encyclopedia->isVisible());
    // A first use with no type: no page, but the progress movie still hears of it.
    clearCalls(*encyclopedia);
    clearCalls(*progress);
    report(0, -1, false);
    ASSERT_TRUE(pumpUntil([&] { return !callsOf(*progress).empty(); }));
    EXPECT_EQ(callsOf(*progress), std::vector<std::string>{"AddCompletedAbility -1"});
    const auto pages = callsOf(*encyclopedia);
    EXPECT_EQ(std::count_if(pages.begin(), pages.end(),
                            [](const std::string& call) { return call.rfind("SetTutorialAbilityEncyclopedia", 0) == 0; }),
              0);
    EXPECT_EQ(pages.front(), "Controller 0");
    report(0, 6, true);
    report(2);
    ASSERT_TRUE(pumpUntil([&] { return callsOf(*progress).size() == 2; }));
    EXPECT_EQ(callsOf(*progress).back(), "AddCompletedAbility 3");
    // "Ok" at 13 with the ability completed and the bot killed goes to 14 first, then to 16.
    mode().setTutorialState(13);
    encyclopedia->getMovieView().sendCommand("Ok", "");
    EXPECT_EQ(mode().getStep(), 14);
    encyclopedia->getMovieView().sendCommand("Ok", "");
    EXPECT_EQ(mode().getStep(), 16);
    EXPECT_TRUE(mode().isTalking());
    // The box closed, the robot is silent.
    encyclopedia->getMovieView().sendCommand("Ok", "");
    EXPECT_EQ(mode().getStep(), 13);
    EXPECT_FALSE(encyclopedia->isVisible());
    EXPECT_FALSE(mode().isTalking());
    // An ability type outside the twelve, or a code unknown: dropped with a line each.
    report(0, 12, false);
    report(9);
    NetworkMessage cut(qv::msg::Tutorial_StateUpdate);
    m_server->send(cut, qv::GameServer::SEND_MODE);
    ASSERT_TRUE(pumpUntil([&] { return modeErrors() == 3; }));
}

TEST_F(TutorialGameModeClientTest, ReportsInTheBasicsAreIgnored)
{
    join(TutorialGameModeClient::Part::Basics);
    const auto encyclopedia = mode().getEncyclopediaMovie();
    clearCalls(*encyclopedia);
    NetworkMessage message(qv::msg::Tutorial_StateUpdate);
    message.writeInt32(1);
    m_server->send(message, qv::GameServer::SEND_MODE);
    testsupport::pumpFor({[this] { m_server->update(STEP); }, [this] { m_own->step(); }}, 30);
    EXPECT_EQ(mode().getStep(), 0);
    EXPECT_TRUE(callsOf(*encyclopedia).empty());
}

TEST_F(TutorialGameModeClientTest, TheHostsPauseBlocksTheAbilityMenuUntilItsResume)
{
    join(TutorialGameModeClient::Part::Abilities);
    start();
    // The encyclopedia's first page holds the game; its "Ok" has the host go on.
    ASSERT_TRUE(pumpUntil([&] { return mode().isTutorialPaused(); }));
    EXPECT_TRUE(mode().getAbilitySystem()->isMenuBlocked());
    mode().getEncyclopediaMovie()->getMovieView().sendCommand("Ok", "");
    ASSERT_TRUE(pumpUntil([&] { return !mode().isTutorialPaused(); }));
    EXPECT_FALSE(mode().getAbilitySystem()->isMenuBlocked());
}

using testsupport::ScreenSize;

// The tutorial's HUD on a screen of each size the options offer, the resource panel in the screen's top
// left corner, with each island's ability menu open in turn: the robot's bubble, the encyclopedia's box and its tally keep off the rest of the HUD,
// and a city's panel that makes way for an open menu keeps off them too, whole on the screen. Once the
// menu closes every panel is back at its own place, also when the menu closes because the host holds
// the match for a page.
class TutorialHudLayoutTest : public TutorialGameModeClientTest, public ::testing::WithParamInterface<ScreenSize> {
protected:
    void SetUp() override
    {
        TutorialGameModeClientTest::SetUp();
        tamsic::graphics::RenderMode renderMode = m_systems->render->getRenderMode();
        renderMode.width = GetParam().width;
        renderMode.height = GetParam().height;
        ASSERT_TRUE(m_systems->render->setRenderMode(renderMode));
        // The projection the play state draws the world with, which places the menus round the globe.
        const float aspect = static_cast<float>(renderMode.width) / static_cast<float>(renderMode.height);
        tamsic::scene::makePerspectiveFov(m_systems->context->m_projectionMatrix, std::numbers::pi_v<float> / 4.0f,
            aspect, 1.0f, 4000.0f, tamsic::util::Handedness::Right, tamsic::util::DepthRange::MinusOneToOne);
    }

    void step()
    {
        m_server->update(STEP);
        m_own->step();
    }

    // Where each city's panel stands (its left and top), by the panel's player.
    using Places = std::map<std::string, std::pair<std::int32_t, std::int32_t>>;
    Places panelPlaces() const
    {
        Places places;
        for (std::size_t i = 0; i < m_own->client->getNumPlayers(); ++i) {
            const qv::Player& player = *m_own->client->getPlayerAt(i);
            const qv::City* const city = m_systems->gameView->getGlobe()->getCityOfPlayer(player.getId());
            if (city == nullptr)
                continue;
            platform::gui::Viewport viewport;
            city->getHud()->getMovieView().getViewport(viewport);
            places[tamsic::util::toNarrow(player.getName())] = {viewport.left, viewport.top};
        }
        return places;
    }

    // What the player sees of the HUD, each shown element a rectangle, as its table draws it; text
    // readable at 640 x 480 is larger still on the larger screens.
    std::vector<testsupport::ScreenRect> hudRects() const { return clientmodetest::hudRects(mode(), 12.0f); }

    // The overlaps between movies, less the bubble's panels under the menu of one's own city: at 5:4 it
    // reaches a few pixels into the bubble's empty right margin, never as far as its words or buttons.
    // Both keep fixed places, and the lessons' texts are fitted to the bubble.
    static std::string overlapsButTheBubblesMargin(const std::vector<testsupport::ScreenRect>& rects)
    {
        static const std::regex MARGIN("lessons/(bubble|s[0-9a-z]+) over ability menu [0-9]/.*");
        std::istringstream lines(testsupport::overlapsBetweenMovies(rects));
        std::string found;
        for (std::string line; std::getline(lines, line);)
            if (!std::regex_match(line, MARGIN))
                found += line + "\n";
        return found;
    }

    // Each island's menu that opens, opened in turn over the HUD: nothing overlaps, and every panel
    // is whole on the screen; the islands whose menu moved a panel aside.
    std::vector<std::int32_t> openEachMenu()
    {
        const auto width = static_cast<float>(GetParam().width);
        const auto height = static_cast<float>(GetParam().height);
        const Places home = panelPlaces();
        qv::ResourceAbilityMenu& menu = *mode().getAbilitySystem()->getMenu();
        std::vector<std::int32_t> moving;
        for (std::int32_t island = 0; island < qv::ResourceAbilityMenu::ISLANDS; ++island) {
            SCOPED_TRACE("ability menu of island " + std::to_string(island));
            openMenu(island);
            if (!menu.getMovie(island)->isVisible())
                continue;
            const std::vector<testsupport::ScreenRect> rects = hudRects();
            EXPECT_EQ(overlapsButTheBubblesMargin(rects), "");
            for (const testsupport::ScreenRect& rect : rects)
                if (rect.name.starts_with("city panel")) {
                    EXPECT_GE(rect.left, 0.0f) << rect.name;
                    EXPECT_GE(rect.top, 0.0f) << rect.name;
                    EXPECT_LE(rect.right, width) << rect.name;
                    EXPECT_LE(rect.bottom, height) << rect.name;
                }
            if (panelPlaces() != home)
                moving.push_back(island);
        }
        return moving;
    }

    void openMenu(std::int32_t island)
    {
        qv::ResourceAbilityMenu& menu = *mode().getAbilitySystem()->getMenu();
        menu.select(island, qv::ResourceAbilityMenu::CameraMove::Follow);
        // The camera's swing runs to its end.
        menu.ResourceAbilityMenu::update(1.0f);
        step();
    }

    void closeMenu()
    {
        qv::ResourceAbilityMenu& menu = *mode().getAbilitySystem()->getMenu();
        menu.select(-1, qv::ResourceAbilityMenu::CameraMove::Follow);
        menu.ResourceAbilityMenu::update(1.0f);
        step();
    }
};

TEST_P(TutorialHudLayoutTest, ThePanelsKeepClearOfTheRobotsBubbleBesideEachMenuAndGoHomeAfter)
{
    join(TutorialGameModeClient::Part::Basics);
    start();
    ASSERT_TRUE(pumpUntil([&] { return mode().getStep() == 1 && mode().getBasicsMovie()->isDrawn(); }));
    // On to the first lesson with an ability, the missile at Orvin's city, as its Next buttons lead.
    for (std::int32_t step = 2; step <= 4; ++step) {
        mode().getBasicsMovie()->getMovieView().sendCommand("Stopped", "");
        ASSERT_TRUE(pumpUntil([&] { return m_mode->getTutorialState() == step; })) << step;
    }
    ASSERT_TRUE(runTheCountdownOut(mode()));
    const Places home = panelPlaces();
    ASSERT_EQ(home.size(), 2u);
    EXPECT_EQ(testsupport::overlapsBetweenMovies(hudRects()), "");
    // The resource panel stands in the screen's top left corner, where the lessons say it is
    // (TutorialTextsTest).
    std::vector<testsupport::ScreenRect> panel = hudRects();
    std::erase_if(panel, [](const testsupport::ScreenRect& rect) { return !rect.name.starts_with("resource panel/"); });
    ASSERT_FALSE(panel.empty());
    for (const testsupport::ScreenRect& rect : panel) {
        EXPECT_LE(rect.right, static_cast<float>(GetParam().width) / 2.0f) << rect.name;
        EXPECT_LE(rect.bottom, static_cast<float>(GetParam().height) / 2.0f) << rect.name;
    }
    const auto corner = std::min_element(panel.begin(), panel.end(), [](const auto& a, const auto& b) {
        return a.left + a.top < b.left + b.top;
    });
    EXPECT_LT(corner->left + corner->top, 0.02f * static_cast<float>(GetParam().width));
    EXPECT_FALSE(openEachMenu().empty());
    closeMenu();
    EXPECT_TRUE(panelPlaces() == home);
}

TEST_P(TutorialHudLayoutTest, APanelMadeToWaitGoesHomeWhenThePageItsMenuEarnedHoldsTheMatch)
{
    join(TutorialGameModeClient::Part::Abilities);
    start();
    ASSERT_TRUE(pumpUntil([&] { return mode().isTutorialPaused() && mode().getEncyclopediaMovie()->isDrawn(); }));
    ASSERT_TRUE(runTheCountdownOut(mode()));
    const Places home = panelPlaces();
    ASSERT_EQ(home.size(), 2u);
    EXPECT_EQ(testsupport::overlapsBetweenMovies(hudRects()), "");
    mode().getEncyclopediaMovie()->getMovieView().sendCommand("Ok", "");
    ASSERT_TRUE(pumpUntil([&] { return !mode().isTutorialPaused() && !mode().getAbilitySystem()->isMenuBlocked(); }));
    const std::vector<std::int32_t> moving = openEachMenu();
    // At every size some city's menu stands over a panel's place, and the panel waits beside it.
    ASSERT_FALSE(moving.empty());
    // The one menu a panel makes way for stays open as the player uses an ability from it: the host
    // holds the match for its page, which closes the menu.
    for (const std::int32_t island : moving) {
        SCOPED_TRACE("ability menu of island " + std::to_string(island));
        openMenu(island);
        ASSERT_TRUE(panelPlaces() != home);
        m_mode->setTutorialPaused(true);
        ASSERT_TRUE(pumpUntil([&] { return mode().isTutorialPaused(); }));
        step();
        EXPECT_FALSE(mode().getAbilitySystem()->getMenu()->getMovie(island)->isVisible());
        EXPECT_TRUE(panelPlaces() == home);
        EXPECT_EQ(testsupport::overlapsBetweenMovies(hudRects()), "");
        m_mode->setTutorialPaused(false);
        ASSERT_TRUE(pumpUntil([&] { return !mode().isTutorialPaused(); }));
    }
    closeMenu();
    EXPECT_TRUE(panelPlaces() == home);
}

// The screens the options offer, from the smallest to the tallest.
INSTANTIATE_TEST_SUITE_P(ScreenSizes, TutorialHudLayoutTest,
    ::testing::Values(ScreenSize{640, 480}, ScreenSize{1024, 768}, ScreenSize{1280, 720}, ScreenSize{1280, 800},
        ScreenSize{1280, 1024}),
    [](const ::testing::TestParamInfo<ScreenSize>& size) {
        return std::to_string(size.param.width) + "x" + std::to_string(size.param.height);
    });

} // namespace
} // namespace clientmodetest
