/*
 * Checks that GameAbilityClientContext answers from the running game: players from the game
 * client, islands and cities from the globe, systems and settings from the game context. The
 * fixture joins the host's own client with a deathmatch mode, then a second player, and builds the
 * context last, over both. Results are mostly compared by address, so an equal copy would not
 * pass. Whatever crosses the network is awaited by stepping host and clients together in
 * pumpUntil. The last test does without the fixture and builds the context with no match behind
 * it.
 */
#include "ClientModeFixture.h"

#include "game/client/modes/DeathmatchGameModeClient.h"
#include "game/client/modes/GameAbilityClientContext.h"
#include "game/context/CursorType.h"
#include "game/shared/GameMessages.h"
#include "game/shared/Player.h"
#include "game/ui/Cursor.h"
#include "game/client/world/City.h"
#include "game/client/world/CityModelAnimationController.h"
#include "game/client/world/Globe.h"
#include "support/LoopbackAbilityMode.h"

namespace clientmodetest {
namespace {

using qv::GameAbilityClientContext;
using tamsic::network::NetworkMessage;

// The host's own client with its mode on 127.0.0.1 beside a second player, and the ability
// presentation's view of that game.
class GameAbilityClientContextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_systems = std::make_unique<ClientSystems>();
        // The cursor test reads the type back through the game context, so a cursor has to be set
        // there.
        m_systems->context->m_cursor =
            std::make_shared<qv::Cursor>(*m_systems->render, *m_systems->resources, *m_systems->input);
        m_match = std::make_unique<testsupport::LoopbackMatch<>>();
        m_own = std::make_unique<JoinedClient<qv::DeathmatchGameModeClient>>(*m_systems, m_match->server, L"Own", true,
            [this](const qv::GameSettingsRecord& record) {
                return std::make_unique<qv::DeathmatchGameModeClient>(*m_systems->context, *m_systems->pools,
                    *m_systems->gameView, *m_systems->puzzleModel, nullptr, *m_systems->puzzleView,
                    record, nullptr);
            });
        // A fatal failure here ends SetUp before the code below uses the local player.
        ASSERT_TRUE(pumpUntil([&] { return m_own->mode && m_own->client->getLocalPlayer(); }));
        m_match->clients.push_back(std::make_unique<testsupport::LoopbackClient>(m_match->port(), L"Ann", false));
        // The player count is tested first because ann() dereferences her player: asked before she
        // has joined, it would record a failure and then use a null pointer.
        ASSERT_TRUE(pumpUntil([&] { return m_own->client->getNumPlayers() == 2 && globe().getCityOfPlayer(ann().getId()); }));
        m_context = std::make_unique<GameAbilityClientContext>(*m_systems->context, m_systems->gameView.get());
    }
    void TearDown() override
    {
        // Taken down from the user to the used: the context and the mode go while the client,
        // globe and systems they were built on still exist. The goodbyes then need both the server
        // and the game client alive, so these are released only afterwards, and m_systems last.
        m_context.reset();
        m_own.reset();
        EXPECT_TRUE(testsupport::closeAndFinishGoodbyes(
            m_match->server, gameClients(m_systems->context->m_gameClient.get(), m_match->clients), STEP));
        m_systems->context->m_gameClient.reset();
        m_match.reset();
        m_systems.reset();
    }

    bool pumpUntil(const std::function<bool()>& done)
    {
        // The match is given the own client's step as an extra one, so that its mode moves on with
        // the host while waiting.
        return m_match->pumpUntil(done, {[this] { m_own->step(); }});
    }
    qv::Globe& globe() const { return *m_systems->gameView->getGlobe(); }
    qv::Player& own() const { return *m_own->client->getLocalPlayer(); }
    qv::Player& ann() const
    {
        qv::Player* const player = m_own->client->getPlayerByName(L"Ann");
        // EXPECT does not stop the test, so this may be called only once Ann is known to the own
        // client.
        EXPECT_NE(player, nullptr);
        return *player;
    }

    // Declared in the order of building; members are destroyed in reverse, which is the order
    // TearDown follows too.
    std::unique_ptr<ClientSystems> m_systems;
    std::unique_ptr<testsupport::LoopbackMatch<>> m_match;
    std::unique_ptr<JoinedClient<qv::DeathmatchGameModeClient>> m_own;
    std::unique_ptr<GameAbilityClientContext> m_context;
};

TEST_F(GameAbilityClientContextTest, PlayersIslandsAndCitiesAreTheGameClientsAndTheGlobes)
{
    EXPECT_EQ(m_context->getLocalPlayer(), &own());
    for (qv::Player* player : {&own(), &ann()}) {
        EXPECT_EQ(m_context->getPlayerById(player->getId()), player);
        EXPECT_EQ(m_context->getPlayerByGlobeSlot(player->getGlobeSlot()), player);
        // Slot to island is compared with the globe's own answer, and the island must then lead
        // back to the same slot.
        const std::int32_t island = m_context->getIslandIndex(player->getGlobeSlot());
        EXPECT_EQ(island, globe().getIslandIndex(player->getGlobeSlot()));
        EXPECT_EQ(m_context->getGlobeSlot(island), player->getGlobeSlot());
        ASSERT_NE(globe().getCityOfPlayer(player->getId()), nullptr);
        EXPECT_EQ(m_context->getCityNode(player->getId()), globe().getCityOfPlayer(player->getId())->getNode());
    }
    EXPECT_EQ(m_context->getIslandIndex(own().getGlobeSlot()), 0);
    // Neither player has the id 200, so it stands for an unknown player here and below.
    EXPECT_EQ(m_context->getPlayerById(200), nullptr);
    EXPECT_EQ(m_context->getCityNode(200), nullptr);
    EXPECT_EQ(m_context->getGlobePosition(), globe().getPosition());

    // A hit on a city without a shield plays its hit; unknown players are passed over.
    std::vector<std::pair<int, int>> states;
    qv::City& city = *globe().getCityOfPlayer(ann().getId());
    ASSERT_NE(city.getAnimationController(), nullptr);
    // Only Ann's city is listened to. For id 200 the test therefore shows that the calls return
    // and leave her city's state alone.
    tamsic::util::Connection watch(city.getAnimationController()->m_stateChanged.connect(
        [&](int slot, int state) { states.emplace_back(slot, state); }));
    m_context->onCityMissileHit(ann().getId(), 10);
    m_context->onCityMissileHit(200, 10);
    m_context->playCityKillEffect(200);
    // Three calls leave exactly one entry: Ann's globe slot with the first hit state.
    EXPECT_EQ(states, (std::vector<std::pair<int, int>>{
                          {ann().getGlobeSlot(), qv::CityModelAnimationController::STATE_HIT0}}));

    // Once the client is gone nobody is known any more.
    m_systems->context->m_gameClient.reset();
    // The context was made while the client existed, so a null here shows that it looks the client
    // up at each call instead of keeping a pointer.
    EXPECT_EQ(m_context->getLocalPlayer(), nullptr);
    EXPECT_EQ(m_context->getPlayerById(1), nullptr);
}

TEST_F(GameAbilityClientContextTest, MessagesGoToTheHostAndComeBackThroughTheGameClient)
{
    int chats = 0;
    m_context->addMessageHandler(qv::msg::Game_ChatMessage, [&](const NetworkMessage&) { ++chats; });
    NetworkMessage ready(qv::msg::Game_PlayerChangeReadyRequest);
    ready.writeBool(true);
    m_context->sendToHost(ready);
    // Read from the host's own player, so the request must have crossed the connection and been
    // handled there.
    ASSERT_TRUE(pumpUntil([&] { return m_match->player(L"Own")->isReady(); }));
    NetworkMessage chat(qv::msg::Game_ChatMessage);
    // The sender's id goes before the text.
    chat.writeInt8(own().getId());
    chat.writeWString(L"hi");
    m_match->server.send(chat, qv::GameServer::SEND_MODE);
    EXPECT_TRUE(pumpUntil([&] { return chats == 1; }));
}

TEST_F(GameAbilityClientContextTest, SettingsCameraInputAndCursorAreTheGameContexts)
{
    qv::GameContext& game = *m_systems->context;
    EXPECT_EQ(&m_context->getRules(), &m_systems->rules);
    EXPECT_EQ(m_context->getRenderSystem(), m_systems->render.get());
    EXPECT_EQ(m_context->getParticleEngine(), m_systems->particles.get());
    EXPECT_EQ(m_context->getResourceManager(), m_systems->resources.get());
    EXPECT_EQ(m_context->getSoundSystem(), m_systems->sound.get());
    EXPECT_EQ(m_context->getMusicSystem(), m_systems->music.get());
    EXPECT_EQ(m_context->getGuiSystem(), m_systems->gui.get());
    EXPECT_EQ(m_context->getInputSystem(), m_systems->input.get());

    // Rumble gets the opposite of the other two flags, so a getter that mixed it up with either
    // would fail. The second round shows that changes are seen after the context was made.
    for (const bool value : {true, false}) {
        m_systems->userSettings.m_mouseControllerDisabled = value;
        m_systems->userSettings.m_gamePadRumbleEnabled = !value;
        m_systems->userSettings.m_flippedMouseButtons = value;
        EXPECT_EQ(m_context->isMouseControllerDisabled(), value);
        EXPECT_EQ(m_context->isGamePadRumbleEnabled(), !value);
        EXPECT_EQ(m_context->getFlippedMouseButtons(), value ? 1 : 0);
    }
    int applied = 0;
    tamsic::util::Connection watch(m_context->inputSettingsChanged().connect([&] { ++applied; }));
    game.m_inputSettingsChanged.emit();
    EXPECT_EQ(applied, 1);

    // Each push needs its pop: input counts as enabled again only after the pair is complete.
    game.pushGameInputDisabled();
    EXPECT_FALSE(m_context->isGameInputEnabled());
    game.popGameInput();
    EXPECT_TRUE(m_context->isGameInputEnabled());

    tamsic::util::Matrix4 view{};
    // One element is set so that the matrix can be told from a default one.
    view(3, 0) = 5.0f;
    m_context->setViewMatrix(view);
    EXPECT_EQ(game.m_viewMatrix, view);
    EXPECT_EQ(m_context->getViewMatrix(), view);
    EXPECT_EQ(m_context->getProjectionMatrix(), game.m_projectionMatrix);

    m_context->showAimCursor();
    EXPECT_EQ(game.m_cursor->getType(), qv::CursorType::Aim);
}

// Before any game there is only the engine: islands are the slots themselves and nobody has a city.
TEST(GameAbilityClientContextAlone, WithoutGameViewOrClientNothingOfAMatchIsKnown)
{
    ClientSystems systems;
    GameAbilityClientContext context(*systems.context);
    EXPECT_EQ(context.getLocalPlayer(), nullptr);
    EXPECT_EQ(context.getPlayerByGlobeSlot(0), nullptr);
    EXPECT_EQ(context.getIslandIndex(4), 4);
    EXPECT_EQ(context.getGlobeSlot(2), 2);
    EXPECT_EQ(context.getCityNode(1), nullptr);
    // These calls return nothing to check. They must simply come back with no client, no globe and
    // no cursor set by this test.
    context.sendToHost(NetworkMessage(qv::msg::Game_PlayerFullyConnected));
    context.addMessageHandler(qv::msg::Game_ChatMessage, [](const NetworkMessage&) {});
    context.onCityMissileHit(1, 10);
    context.playCityKillEffect(1);
    context.showAimCursor();
    EXPECT_EQ(&context.getRules(), &systems.rules);
}

} // namespace
} // namespace clientmodetest
