#include "ClientModeFixture.h"

#include "game/client/abilityvisuals/MissileVisualizer.h"
#include "game/client/abilityvisuals/MissileVisualizerManager.h"
#include "game/client/abilityvisuals/MouseResourceAbilityMenu.h"
#include "game/host/abilities/ResourceAbilitySystemServer.h"
#include "game/client/abilityvisuals/TargetingSystem.h"
#include "game/host/ai/AIBotControllerFactory.h"
#include "game/client/modes/DeathmatchGameModeClient.h"
#include "game/client/systems/DPCHud.h"
#include "game/client/systems/FoeSystemClient.h"
#include "game/client/systems/StarRainSystemClient.h"
#include "game/frontend/GameContextControls.h"
#include "game/shared/GameMessages.h"
#include "game/host/match/ServerPlayer.h"
#include "game/host/modes/DeathmatchGameModeServer.h"
#include "game/client/puzzleview/MousePuzzleController.h"
#include "game/client/world/Globe.h"
#include "platform/gfx/Window.h"
#include "platform/gui/MovieDef.h"
#include "platform/gui/MovieLayout.h"
#include "platform/gui/MovieView.h"

#include <algorithm>
#include <functional>
#include <optional>

namespace clientmodetest {
namespace {

using qv::DeathmatchGameModeClient;

// The shipped deathmatch on 127.0.0.1 with the run's shared pools loaded, and the host's own client
// with its deathmatch mode and the mouse controller the play state hands it.
class ClientModeSystemsTest : public HostedMatchTest<qv::DeathmatchGameModeServer, DeathmatchGameModeClient> {
protected:
    void SetUp() override
    {
        m_systems = std::make_unique<ClientSystems>();
        m_systems->loadPools();
        EXPECT_TRUE(m_rules.load("data/gameRules.cfg"));
        m_rules.setValue("StartResourcesAttack", 2000);
        m_rules.setValue("MissileTravelTime", 3.0f);
        m_mode = std::make_shared<qv::DeathmatchGameModeServer>(
            m_rules, qv::DeathmatchGameModeServer::MatchSetup{.matchTime = 120.0f});
        qv::GameServer::Settings settings;
        settings.gameName = L"Deathmatch";
        settings.hostName = L"Own";
        m_server = std::make_unique<qv::GameServer>(m_rules, settings, m_mode);
        qv::installBotControllers(*m_server);
        m_controls = std::make_unique<qv::GameContextControls>(*m_systems->context);
        m_controller = std::make_unique<qv::MousePuzzleController>(*m_controls, *m_systems->puzzleModel, qv::BoardPlacement{});
        m_own = std::make_unique<JoinedClient<DeathmatchGameModeClient>>(*m_systems, *m_server, L"Own", true,
            [this](const qv::GameSettingsRecord& record) {
                auto mode = std::make_unique<DeathmatchGameModeClient>(*m_systems->context, *m_systems->pools,
                    *m_systems->gameView, *m_systems->puzzleModel, nullptr, *m_systems->puzzleView,
                    record, &m_profile);
                mode->setClock([this] { return m_milliseconds; });
                return mode;
            });
        ASSERT_NO_FATAL_FAILURE(waitForTheJoin());
    }
    void TearDown() override
    {
        m_own.reset();
        m_controller.reset();
        m_controls.reset();
        HostedMatchTest::TearDown();
    }

    // The play state's frame: the input, then the client; the clock moves one step.
    void stepClient() override
    {
        m_milliseconds += static_cast<std::uint32_t>(STEP * 1000.0f);
        m_systems->input->update(STEP);
        m_own->step();
    }
    DeathmatchGameModeClient& mode() const { return *m_own->mode; }
    qv::ResourceAbilitySystemClient& abilities() const { return *mode().getAbilitySystem(); }
    tamsic::gui::GUI& radar() const { return *abilities().getTargetingSystem()->getMovie(); }

    void startWithBots(std::int32_t bots = 1)
    {
        m_mode->addBots(bots, 0);
        ASSERT_TRUE(pumpUntil([&] { return m_own->client->getNumPlayers() == static_cast<std::size_t>(bots) + 1; }));
        ASSERT_NO_FATAL_FAILURE(askForTheRound());
        ASSERT_TRUE(stepUntil(MATCH_WAIT, [&] { return mode().isRoundLive(); }));
    }

    // The most match time a wait here takes before it fails: more than the round's countdown, a
    // missile's flight and the longest ability the bots may have begun (a power-up's 30 s), counted
    // in steps, so that a busy machine only makes the test slower.
    static constexpr float MATCH_WAIT = 40.0f;

    std::unique_ptr<qv::GameContextControls> m_controls;
    std::unique_ptr<qv::MousePuzzleController> m_controller;
    qv::PlayerProfile m_profile;
    testsupport::LogCapture m_log;
    std::uint32_t m_milliseconds = 0;
};

TEST_F(ClientModeSystemsTest, JoiningCreatesTheAbilityStarRainAndFoeSystemsInThatOrder)
{
    const auto& systems = mode().getGameSystems();
    ASSERT_EQ(systems.size(), 3u);
    EXPECT_EQ(systems[0], mode().getAbilitySystem());
    EXPECT_NE(std::dynamic_pointer_cast<qv::StarRainSystemClient>(systems[1]), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<qv::FoeSystemClient>(systems[2]), nullptr);
    EXPECT_EQ(mode().getDPCHud()->getGameModeType(), 0);
    // Until the round goes live the radar is not up.
    EXPECT_FALSE(radar().isVisible());

    startWithBots();
    EXPECT_TRUE(radar().isVisible());
    EXPECT_TRUE(m_log.at(tamsic::util::LogLevel::Error).empty());
}

// Where an element of a movie lands on the screen, in pixels.
platform::gui::PixelRect onScreen(const tamsic::gui::GUI& movie, const std::string& id)
{
    const platform::gui::MovieView& view = movie.getMovieView();
    platform::gui::Viewport viewport;
    view.getViewport(viewport);
    const auto& elements = view.definition().data().elements;
    const auto found = std::find_if(elements.begin(), elements.end(),
                                    [&](const platform::gui::ElementDefinition& element) { return element.id == id; });
    if (found == elements.end()) {
        ADD_FAILURE() << "no element " << id;
        return {};
    }
    platform::gui::PixelRect rect = view.layout()[static_cast<std::size_t>(found - elements.begin())];
    rect.x += static_cast<float>(viewport.left);
    rect.y += static_cast<float>(viewport.top);
    return rect;
}

bool overlap(const platform::gui::PixelRect& a, const platform::gui::PixelRect& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The match timer in the top right corner and the radar never cover each other, on the screen the
// match started with and after a change to any other aspect.
TEST_F(ClientModeSystemsTest, TheRadarAndTheMatchTimerStayApartAtEveryAspect)
{
    startWithBots();
    const auto counter = mode().getCounterMovie();
    ASSERT_TRUE(counter);
    const struct {
        std::uint32_t width;
        std::uint32_t height;
    } screens[] = {{1280, 1024}, {640, 480}, {1024, 768}, {1440, 900}, {1280, 720}, {1920, 1080}};
    for (const auto& screen : screens) {
        SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
        tamsic::graphics::RenderMode renderMode = m_systems->render->getRenderMode();
        if (renderMode.width != screen.width || renderMode.height != screen.height) {
            renderMode.width = screen.width;
            renderMode.height = screen.height;
            ASSERT_TRUE(m_systems->render->setRenderMode(renderMode));
        }
        ASSERT_TRUE(pumpUntil([] { return true; }));
        const platform::gui::PixelRect timer = onScreen(*counter, "back");
        const platform::gui::PixelRect incoming = onScreen(radar(), "radar");
        EXPECT_FALSE(overlap(timer, incoming)) << "timer at " << timer.x << "," << timer.y << " " << timer.width << "x"
                                               << timer.height << ", radar at " << incoming.x << "," << incoming.y
                                               << " " << incoming.width << "x" << incoming.height;
        EXPECT_GE(incoming.x, 0.0f);
        EXPECT_LE(incoming.x + incoming.width, static_cast<float>(screen.width));
        EXPECT_LE(timer.x + timer.width, static_cast<float>(screen.width) + 1.0f);
    }
}

TEST_F(ClientModeSystemsTest, TheAbilitySystemFollowsTheControllerThePauseAndTheCamera)
{
    startWithBots();
    // A controller handed over mid-round gets a menu of its own.
    const auto before = abilities().getMenu();
    mode().setPuzzleController(m_controller.get());
    EXPECT_NE(abilities().getMenu(), before);
    EXPECT_NE(std::dynamic_pointer_cast<qv::MouseResourceAbilityMenu>(abilities().getMenu()), nullptr);

    // A pause holds the radar's movie; the resume lets it run again.
    const auto advances = [&] { return radar().getMovieView().advances().size(); };
    mode().onPauseChanged(true);
    const std::size_t frozenAt = advances();
    m_systems->gui->update(1.0f);
    EXPECT_EQ(advances(), frozenAt);
    mode().onPauseChanged(false);
    m_systems->gui->update(1.0f);
    EXPECT_GT(advances(), frozenAt);

    // The round-over view takes the radar away; the slide back into a round brings it back.
    mode().startCameraGameRoundOverSlide();
    EXPECT_FALSE(radar().isVisible());
    ASSERT_TRUE(pumpUntil([&] { return !mode().isCameraSliding(); }));
    EXPECT_FALSE(radar().isVisible());
    mode().startCameraRoundStartSlide();
    ASSERT_TRUE(pumpUntil([&] { return !mode().isCameraSliding(); }));
    EXPECT_TRUE(radar().isVisible());
}

TEST_F(ClientModeSystemsTest, TheMouseOnABotsIslandAttacksAndTheBotsMissilesReachRadarAndCity)
{
    startWithBots(2);
    mode().setPuzzleController(m_controller.get());
    qv::GameClient& client = *m_own->client;
    const qv::Player& local = *client.getLocalPlayer();
    const qv::Player* bot = nullptr;
    for (std::size_t i = 0; i < client.getNumPlayers() && bot == nullptr; ++i)
        if (client.getPlayerAt(i) != &local)
            bot = client.getPlayerAt(i);
    ASSERT_NE(bot, nullptr);
    const auto menu = std::dynamic_pointer_cast<qv::MouseResourceAbilityMenu>(abilities().getMenu());
    ASSERT_TRUE(menu);
    const std::int32_t island = m_systems->gameView->getGlobe()->getIslandIndex(bot->getGlobeSlot());
    std::optional<tamsic::util::Vector2> point;
    for (float y = 0.0f; y <= 1.0f && !point; y += 0.01f)
        for (float x = 0.0f; x <= 1.0f && !point; x += 0.01f)
            if (menu->islandAt(x, y) == island)
                point = tamsic::util::Vector2{x, y};
    ASSERT_TRUE(point);

    // The mouse on the bot's island opens its menu and holds the board; the movie sends "Attack".
    const tamsic::graphics::RenderMode& screen = m_systems->render->getRenderMode();
    m_systems->render->getWindowHandle()->injectMouseMove(static_cast<std::int32_t>(point->x * static_cast<float>(screen.width)),
        static_cast<std::int32_t>(point->y * static_cast<float>(screen.height)));
    ASSERT_TRUE(stepUntil(MATCH_WAIT, [&] { return menu->getSelectedIsland() == island && menu->isOpen(); }));
    EXPECT_FALSE(mode().isPuzzleInputEnabled());
    menu->getMovie(island)->getMovieView().sendCommand("Attack", "");

    // The host launches; the missile flies from the local city to the bot's and hits.
    const auto& missiles = abilities().getMissileVisualizerManager()->getVisuals();
    const auto launchedBy = [&](std::uint8_t id) {
        const auto found = std::find_if(missiles.begin(), missiles.end(),
            [id](const auto& missile) { return missile->getSenderId() == id; });
        return found == missiles.end() ? nullptr : *found;
    };
    ASSERT_TRUE(stepUntil(MATCH_WAIT, [&] { return launchedBy(local.getId()) != nullptr; }));
    const auto missile = launchedBy(local.getId());
    EXPECT_EQ(missile->getTargetId(), bot->getId());
    const tamsic::util::Vector3 launched = missile->getWorldPosition();
    ASSERT_TRUE(stepUntil(MATCH_WAIT, [&] { return missile->isImpacted(); }));
    EXPECT_GT((missile->getWorldPosition() - launched).length(), 1.0f);
    EXPECT_GE(m_systems->starts("global/sfx/rsa/MissileImpact"), 1);

    // The bots spend on the local player: their missiles come up on the radar and hit his city. Then
    // they spend no more, so that what they used comes to its end.
    for (std::size_t i = 0; i < client.getNumPlayers(); ++i)
        if (client.getPlayerAt(i) != &local)
            m_mode->getAbilitySystem()->requestAbility(
                client.getPlayerAt(i)->getId(), local.getId(), qv::ResourceKind::Attack);
    for (qv::ServerPlayer* const player : m_server->getPlayers())
        if (player->isBot())
            player->setStateFlags(player->getStateFlags() & ~qv::PLAYER_STATE_MAY_USE_ABILITIES);
    const auto onRadar = [&] {
        const auto calls = callsOf(radar());
        return std::any_of(calls.begin(), calls.end(), [](const std::string& call) { return call.rfind("AddMissile", 0) == 0; });
    };
    bool hitLocal = false;
    ASSERT_TRUE(stepUntil(MATCH_WAIT, [&] {
        for (const auto& flying : missiles)
            hitLocal = hitLocal || (flying->getTargetId() == local.getId() && flying->isImpacted());
        return hitLocal && onRadar();
    }));

    // Every missile done and back, and whatever else the bots used meanwhile (a radar jam on the local
    // player lasts its own time) over: every pool is full again, and nothing went wrong on the way.
    ASSERT_TRUE(stepUntil(MATCH_WAIT, [&] { return missiles.empty(); }));
    const auto everyPoolFull = [&] {
        const std::vector<SharedPool> pools = sharedPools(*m_systems->pools);
        return std::all_of(pools.begin(), pools.end(), [](const SharedPool& pool) { return pool.available == pool.full; });
    };
    stepUntil(MATCH_WAIT, everyPoolFull); // a pool that stays short is named below
    for (const SharedPool& pool : sharedPools(*m_systems->pools))
        EXPECT_EQ(pool.available, pool.full) << pool.name;
    for (const auto& line : m_log.at(tamsic::util::LogLevel::Error))
        ADD_FAILURE() << tamsic::util::toNarrow(line);
}

TEST_F(ClientModeSystemsTest, TheModeGoesBeforeTheEngineAndLeavesEveryPoolFull)
{
    startWithBots();
    m_own->mode.reset();
    for (const SharedPool& pool : sharedPools(*m_systems->pools))
        EXPECT_EQ(pool.available, pool.full) << pool.name;
}

} // namespace
} // namespace clientmodetest
