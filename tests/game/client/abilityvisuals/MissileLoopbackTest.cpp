/*
 * Plays a round on loopback and checks that an attack picked with the mouse goes from the menu to
 * the host and back as a flying missile, and that the bots' missiles reach the radar and the local
 * city. The fixture is itself the ability context: menu, radar and missile manager get players
 * from it, and it answers from the joined client. A frame first feeds the host's new ability
 * messages to missiles and radar, then updates input, menu and visuals. Host and frames advance
 * together inside pumpUntil, so whatever needs an answer from the host has to be waited for there.
 */
#include "engine/gui/GUI.h"
#include "game/client/abilityvisuals/MissileVisualizer.h"
#include "game/client/abilityvisuals/MissileVisualizerManager.h"
#include "game/client/abilityvisuals/MouseResourceAbilityMenu.h"
#include "game/client/abilityvisuals/TargetingSystem.h"
#include "game/shared/GameMessages.h"
#include "game/client/puzzleview/MousePuzzleController.h"
#include "game/client/puzzleview/PuzzleControlContext.h"
#include "platform/gfx/Window.h"
#include "tests/game/client/abilityvisuals/MissileFixture.h"
#include "support/LogCapture.h"
#include "support/LoopbackAbilityMode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace qv {
namespace {

using Match = testsupport::LoopbackMatch<testsupport::LoopbackAbilityMode>;
using testsupport::MATCH_STEP;

// The puzzle controls' view of the same client, for the mouse controller the ability menu asks
// whether a row is being dragged.
class LoopbackControlContext : public PuzzleControlContext {
public:
    explicit LoopbackControlContext(AbilityClientContext& context) : m_context(context) {}
    const tamsic::util::ConfigFile& getRules() const override { return m_context.getRules(); }
    tamsic::media::InputSystem& getInputSystem() const override { return *m_context.getInputSystem(); }
    bool isGameInputEnabled() const override { return true; }
    tamsic::util::Matrix4 getViewMatrix() const override { return m_context.getViewMatrix(); }
    tamsic::util::Matrix4 getProjectionMatrix() const override { return m_context.getProjectionMatrix(); }

private:
    // A reference to the fixture, which answers the rules, input and matrix queries, so this
    // object must not be used after the fixture is gone.
    AbilityClientContext& m_context;
};

// A human host player and two bots on loopback, the human's client showing the ability menu under
// the mouse, the radar and the missiles, all fed with the host's ability messages as they arrive.
class MissileLoopbackTest : public abilitytest::MissileFixture {
protected:
    // The order matters: the client joins before the bots are added and the round starts, and the
    // city nodes are made from the finished player list. The controller takes the controls and the
    // menu takes the controller, so they are built in that order.
    void SetUp() override
    {
        MissileFixture::SetUp();
        ASSERT_TRUE(testsupport::copyGameDataFile("data/gui/ResourceAbilityMenuPC.gfx"));
        ASSERT_TRUE(testsupport::copyGameDataFile("data/gui/TargetingSystem.gfx"));
        m_match = std::make_unique<Match>([](tamsic::util::ConfigFile& rules) {
            rules.setValue("StartResourcesAttack", 2000);
            rules.setValue("MissileTravelTime", 3.0f);
        });
        // The match keeps the client; m_client only points to it and is valid as long as m_match
        // lives.
        m_client = m_match->join(L"Ann", true);
        ASSERT_TRUE(m_client);
        m_match->mode->addBots(2, 0);
        ASSERT_TRUE(m_match->startRound(*m_client));
        // One node for each player, bots included, keyed by player id. A player added after this
        // loop would have no entry.
        for (std::size_t i = 0; i < m_match->server.getNumPlayers(); ++i)
            m_cityNodes[m_match->server.getPlayerAt(i)->getId()] = std::make_shared<tamsic::scene::Entity>();
        m_controls = std::make_unique<LoopbackControlContext>(*this);
        m_controller = std::make_unique<MousePuzzleController>(*m_controls, m_client->model, qv::BoardPlacement{});
        m_menu = std::make_unique<MouseResourceAbilityMenu>(*this, m_controller.get());
        m_menu->activate();
        m_radar = std::make_unique<TargetingSystem>(*this);
        m_radar->show();
        m_missiles = std::make_unique<MissileVisualizerManager>(*this, *m_missilePools);
    }

    void TearDown() override
    {
        // The visuals and menus go first, while the match and the engine systems they draw on
        // still exist. The menu goes before the controller it was given, and the base fixture is
        // torn down last.
        m_missiles.reset();
        m_radar.reset();
        m_menu.reset();
        m_controller.reset();
        m_match.reset();
        MissileFixture::TearDown();
    }

    // The client's frame: the host's new ability messages to the missiles and the radar, then input,
    // menu, missiles and radar.
    void frame()
    {
        // m_fed is a cursor into a list that is read but not emptied here, so each message is
        // handled once. With five messages and m_fed at 3, this frame handles indices 3 and 4 and
        // leaves m_fed at 5. Other message ids are stepped over and still count as fed.
        auto& messages = m_client->abilityMessages;
        for (; m_fed < messages.size(); ++m_fed) {
            const tamsic::network::NetworkMessage& message = messages[m_fed].message;
            AbilityMessageReader reader(message);
            switch (message.getId()) {
            case msg::Game_PlayerResourceAbilityStarted:
                m_missiles->onAbilityStarted(reader);
                m_radar->onAbilityStarted(reader);
                break;
            case msg::Game_PlayerResourceAbilityUpdate:
                m_missiles->onAbilityUpdate(reader);
                m_radar->onAbilityUpdate(reader);
                break;
            case msg::Game_PlayerResourceAbilityEnded:
                m_missiles->onAbilityEnded(reader);
                m_radar->onAbilityEnded(reader);
                break;
            default:
                break;
            }
        }
        // Input goes before the menu, so the menu sees this frame's mouse position. Every part
        // gets the same fixed step, which keeps the run independent of real time.
        m_input->update(MATCH_STEP);
        m_menu->update(MATCH_STEP);
        m_missiles->preUpdate();
        m_missiles->update(MATCH_STEP);
        m_radar->update(MATCH_STEP, 0.0f);
        m_missiles->render(MATCH_STEP, 1.0f);
    }

    // Hands frame() to the match's own pump as the client's share of the work. Without it the
    // messages would pile up unread and the visuals would stand still.
    bool pumpUntil(const std::function<bool()>& done)
    {
        return m_match->pumpUntil(done, {[this] { frame(); }});
    }

    // A point of the screen, in fractions, that the menu takes for the island.
    std::optional<tamsic::util::Vector2> pointOn(std::int32_t island) const
    {
        // Tries the screen row by row in steps of a hundredth, about 101 by 101 points, and takes
        // the first that the menu assigns to the island. An island that no grid point meets gives
        // nullopt, which the caller has to check.
        for (float y = 0.0f; y <= 1.0f; y += 0.01f)
            for (float x = 0.0f; x <= 1.0f; x += 0.01f)
                if (m_menu->islandAt(x, y) == island)
                    return tamsic::util::Vector2{x, y};
        return std::nullopt;
    }

    bool hitOn(std::uint8_t id) const
    {
        // Each recorded hit is a pair of city owner's id and damage; only the id counts here.
        return std::any_of(m_cityHits.begin(), m_cityHits.end(), [id](const auto& hit) { return hit.first == id; });
    }

    bool radarShowed() const
    {
        // Judged by the calls recorded on the radar's movie, so it shows that the radar announced
        // a missile to the movie and says nothing about where it was drawn.
        const auto names = calls(*m_radar->getMovie());
        return std::find(names.begin(), names.end(), "AddMissile") != names.end();
    }

    // The client's side of the match.
    Player* getLocalPlayer() const override { return m_client ? m_client->localPlayer() : nullptr; }
    Player* getPlayerById(std::uint8_t id) const override
    {
        return m_client && m_client->client() ? m_client->client()->getPlayerById(id) : nullptr;
    }
    Player* getPlayerByGlobeSlot(std::int32_t slot) const override
    {
        return m_client && m_client->client() ? m_client->client()->getPlayerByGlobeSlot(slot) : nullptr;
    }
    // Goes out through the real client connection, so the menu's request reaches the host as a
    // message. Needs a joined client, unlike the lookups above, which answer null without one.
    void sendToHost(const tamsic::network::NetworkMessage& message) override
    {
        m_client->client()->send(message, GameClient::SEND_MODE);
    }

    std::unique_ptr<Match> m_match;
    testsupport::LoopbackClient* m_client = nullptr;
    std::unique_ptr<LoopbackControlContext> m_controls;
    std::unique_ptr<MousePuzzleController> m_controller;
    std::unique_ptr<MouseResourceAbilityMenu> m_menu;
    std::unique_ptr<TargetingSystem> m_radar;
    std::unique_ptr<MissileVisualizerManager> m_missiles;
    // How many of the client's ability messages frame() has handled; equal to the list's size when
    // nothing is waiting.
    std::size_t m_fed = 0;
};

TEST_F(MissileLoopbackTest, AMissileChosenWithTheMouseFliesAndHitsAndTheBotsMissilesReachRadarAndCity)
{
    // Opened before anything happens, so that the loop at the end sees the error lines of the
    // whole test.
    testsupport::LogCapture log;
    const Player& local = *getLocalPlayer();
    const Player* bot = nullptr;
    // The server's list supplies the ids, but the player itself is looked up through the client,
    // because the menu and the missiles work with the client's copy. The first id that isn't the
    // local one will do.
    for (std::size_t i = 0; i < m_match->server.getNumPlayers() && bot == nullptr; ++i)
        if (m_match->server.getPlayerAt(i)->getId() != local.getId())
            bot = getPlayerById(m_match->server.getPlayerAt(i)->getId());
    ASSERT_NE(bot, nullptr);
    const std::int32_t island = getIslandIndex(bot->getGlobeSlot());
    const std::optional<tamsic::util::Vector2> point = pointOn(island);
    ASSERT_TRUE(point);

    // The mouse on the bot's island opens its menu; the movie sends "Attack".
    const tamsic::graphics::RenderMode& mode = m_render->getRenderMode();
    // The point is in fractions of the screen and the window wants pixels: 0.5 across a width of
    // 1280 becomes 640.
    m_render->getWindowHandle()->injectMouseMove(static_cast<std::int32_t>(point->x * static_cast<float>(mode.width)),
                                                 static_cast<std::int32_t>(point->y * static_cast<float>(mode.height)));
    // Selection and opening take frames to follow the mouse, and the command must go to a menu
    // that is open on this very island.
    ASSERT_TRUE(pumpUntil([&] { return m_menu->getSelectedIsland() == island && m_menu->isOpen(); }));
    m_menu->getMovie(island)->getMovieView().sendCommand("Attack", "");

    // The host launches; the missile flies from the local city to the bot's, hits, and is gone.
    ASSERT_TRUE(pumpUntil([&] { return !m_missiles->getVisuals().empty(); }));
    const auto missile = m_missiles->getVisuals().front();
    EXPECT_EQ(missile->getSenderId(), local.getId());
    EXPECT_EQ(missile->getTargetId(), bot->getId());
    // Kept as the starting point; the distance check after the impact shows that the missile
    // really flew and did not explode where it was launched.
    const tamsic::util::Vector3 launched = missile->getWorldPosition();
    ASSERT_TRUE(pumpUntil([&] { return missile->isImpacted(); }));
    EXPECT_GT((missile->getWorldPosition() - launched).length(), 1.0f);
    EXPECT_TRUE(hitOn(bot->getId()));
    // Exactly one impact so far: the bots have not been told to attack yet, so this sound belongs
    // to the local player's missile.
    EXPECT_EQ(starts("global/sfx/rsa/MissileImpact"), 1);

    // The bots spend on the local player: their missiles come up on the radar and hit his city.
    for (std::size_t i = 0; i < m_match->server.getNumPlayers(); ++i) {
        const std::uint8_t id = m_match->server.getPlayerAt(i)->getId();
        // These requests go straight to the host's abilities, without a client or a menu, and both
        // bots aim at the local player.
        if (id != local.getId())
            m_match->mode->abilities->requestAbility(id, local.getId(), qv::ResourceKind::Attack);
    }
    ASSERT_TRUE(pumpUntil([&] { return radarShowed(); }));
    ASSERT_TRUE(pumpUntil([&] { return hitOn(local.getId()); }));

    // Every visual is done and back: every pool is full again.
    ASSERT_TRUE(pumpUntil([&] { return m_missiles->getVisuals().empty() && m_client->abilityMessages.size() == m_fed; }));
    EXPECT_TRUE(poolsFull(m_setsPerPool));
    for (const auto& line : log.at(tamsic::util::LogLevel::Error))
        ADD_FAILURE() << tamsic::util::toNarrow(line);
}

} // namespace
} // namespace qv
