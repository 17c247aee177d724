/*
 * Plays a small match over the local network and checks that what happens to players on the host
 * shows in the cities on one client's globe. A change is made on a server player, travels to the
 * client's copy of that player and from there to the city, its dome and its panel. None of this
 * happens at once, so the tests pump host, clients and globe in turn until the expected state is
 * reached. Signals from the own client add and remove the cities, and the panels' recorded calls
 * and the sounds started are the visible results.
 */
#include "CityTestSupport.h"

#include "engine/session/Session.h"
#include "game/client/core/GameClient.h"
#include "game/host/match/BotServerPlayer.h"
#include "game/host/match/MatchTestSupport.h"
#include "game/client/world/City.h"
#include "game/client/world/CityShield.h"
#include "game/client/world/Globe.h"
#include "support/Pump.h"
#include "support/GameGoodbyes.h"

namespace worldtest {
namespace {

using matchtest::Host;
using matchtest::STEP;
using qv::GameClient;
using qv::ServerPlayer;

// A host on 127.0.0.1 with three bots (cities 9, 10 and 11 in slots 1 to 3) and two human players,
// the host's own (city 0, slot 0) and a guest (city 1, slot 4). The own client's players drive its
// globe as the client game mode wires them: each player added joins the globe, each removed leaves.
class WorldLoopbackTest : public WorldTest {
protected:
    // The globe is precached before anyone joins, because a player's city is built when the player
    // arrives. The signals are connected before the two human players are added to the server, so
    // that the globe hears of each player the client learns about.
    void SetUp() override
    {
        WorldTest::SetUp();
        writeGlobeData();
        m_globe = std::make_unique<qv::Globe>(*m_context);
        m_globe->precacheCities();
        m_host = std::make_unique<Host>();
        for (int slot = 1; slot <= 3; ++slot) {
            auto bot = std::make_shared<qv::BotServerPlayer>(m_host->server, m_host->config, m_aiSettings,
                                                             L"Bot" + std::to_wstring(slot), slot, slot - 1,
                                                             qv::BotServerPlayer::Role::Ordinary);
            bot->setCity(8 + slot);
            ASSERT_TRUE(m_host->server.addPlayer(bot));
            m_bots.push_back(bot);
        }
        m_own = connect(L"Own", true, 0, 0, m_ownPlayer);
        m_context->m_gameClient = m_own;
        m_connections.push_back(m_own->playerAdded.connect([this](qv::Player& player) {
            // Every player comes through the same signal; comparing addresses with the client's
            // local player tells which one the globe has to be turned to.
            m_globe->onPlayerJoined(player, &player == m_own->getLocalPlayer() ? qv::PlayerSide::Local
                                                                               : qv::PlayerSide::Other);
            // A later change of city goes through addCity() again, which replaces the city in the
            // player's slot.
            m_connections.push_back(player.cityChanged.connect([this](qv::Player& p) { m_globe->addCity(p); }));
        }));
        m_connections.push_back(m_own->playerRemoved.connect(
            [this](qv::Player& player, qv::PlayerDeparture) { m_globe->removeCity(player); }));
        m_guest = connect(L"Guest", false, 4, 1, m_guestPlayer);
        m_host->server.sendJoinAccepted(*m_ownPlayer);
        ASSERT_TRUE(m_host->server.addPlayer(m_ownPlayer));
        m_host->server.sendJoinAccepted(*m_guestPlayer);
        ASSERT_TRUE(m_host->server.addPlayer(m_guestPlayer));
        // Five are three bots and two humans. Waiting for both clients means that each test starts
        // with everyone known everywhere.
        ASSERT_TRUE(pumpUntil([&] { return m_own->getNumPlayers() == 5 && m_guest->getNumPlayers() == 5; }));
    }

    // Takes things down in order of use: the globe, whose cities point at the client's players,
    // then the signals, then the clients, and the host last.
    void releaseWorld() override
    {
        // The host closes and every goodbye is done before the clients and the host go.
        if (m_host) {
            // The guest pointer is null here after the test in which the guest leaves.
            EXPECT_TRUE(testsupport::closeAndFinishGoodbyes(m_host->server, {m_own.get(), m_guest.get()}, STEP));
        }
        m_globe.reset();
        // Cleared while the clients still exist, so that their teardown cannot call a handler that
        // would use the globe just released.
        m_connections.clear();
        // The context shares ownership of the own client, so it has to let go as well before the
        // client can be destroyed.
        m_context->m_gameClient.reset();
        m_guest.reset();
        m_own.reset();
        m_host.reset();
    }

    // Returns the client and hands the matching server player back through the last parameter.
    // That player is not yet in the match: the caller still has to accept and add it.
    std::shared_ptr<GameClient> connect(const std::wstring& name, bool isHostPlayer, int slot, int city,
                                        std::shared_ptr<ServerPlayer>& player)
    {
        GameClient::Settings settings;
        settings.host = "127.0.0.1";
        settings.port = m_host->port();
        settings.playerName = name;
        settings.isHostPlayer = isHostPlayer;
        auto client = std::make_shared<GameClient>(settings);
        // Done before the first update, so the host already knows this address when the client's
        // request arrives.
        if (isHostPlayer)
            m_host->server.getSession()->setOwnClientAddress(client->getSession()->getLocalAddress());
        GameClient& joining = *client;
        // Pumps just the host and the joining client. The member pumpUntil() would not reach this
        // client, which is stored in m_own or m_guest only after the return.
        EXPECT_TRUE(testsupport::pumpUntil({[this] { m_host->server.update(STEP); }, [&joining] { joining.update(STEP); }},
                                           [&] { return m_host->server.getSession()->findPlayerByName(name) != nullptr; }));
        const qv::Player::Seat seat = isHostPlayer ? qv::Player::Seat::Host : qv::Player::Seat::Guest;
        // The session entry is found by name, so the two humans need different names.
        player = std::make_shared<ServerPlayer>(m_host->server, m_host->config,
                                                m_host->server.getSession()->findPlayerByName(name), name, seat,
                                                slot, qv::BoardSettings{});
        player->setCity(city);
        return client;
    }

    // One round updates the host first, then the clients, then the globe. The null checks let a
    // test drop the guest and go on pumping.
    bool pumpUntil(const std::function<bool()>& done)
    {
        return testsupport::pumpUntil({[this] { m_host->server.update(STEP); },
                                       [this] {
                                           if (m_own)
                                               m_own->update(STEP);
                                       },
                                       [this] {
                                           if (m_guest)
                                               m_guest->update(STEP);
                                       },
                                       [this] { m_globe->update(STEP); }},
                                      done);
    }

    tamsic::util::ConfigFile m_aiSettings;
    std::unique_ptr<qv::Globe> m_globe;
    std::unique_ptr<Host> m_host;
    std::vector<std::shared_ptr<qv::BotServerPlayer>> m_bots;
    std::shared_ptr<GameClient> m_own;
    std::shared_ptr<GameClient> m_guest;
    std::shared_ptr<ServerPlayer> m_ownPlayer;
    std::shared_ptr<ServerPlayer> m_guestPlayer;
    tamsic::util::ConnectionList m_connections;
};

TEST_F(WorldLoopbackTest, ThePlayersOfTheClientStandOnTheirIslands)
{
    EXPECT_TRUE(m_globe->isLocalPlayerPlaced());
    EXPECT_EQ(m_globe->getLocalGlobeSlot(), 0);
    const std::wstring names[] = {L"Own", L"Bot1", L"Bot2", L"Bot3", L"Guest"};
    for (unsigned slot = 0; slot < 5; ++slot) {
        SCOPED_TRACE(slot);
        qv::City* const city = m_globe->getCity(slot);
        ASSERT_NE(city, nullptr);
        EXPECT_EQ(city->getPlayer()->getName(), names[slot]);
        // The local player is in slot 0, so island and slot have the same number here.
        EXPECT_EQ(m_globe->getIslandIndex(static_cast<int>(slot)), static_cast<int>(slot));
        EXPECT_EQ(city->getPlayer()->getCity(), slot == 0 ? 0 : slot == 4 ? 1 : static_cast<int>(8 + slot));
        // The panel may have been given a name more than once; the last call is what it shows.
        const auto named = panelCalls(*city->getHud(), "SetPlayerName");
        ASSERT_FALSE(named.empty());
        EXPECT_EQ(named.back().front(), platform::gui::Value(tamsic::util::toUtf16(names[slot])));
        EXPECT_TRUE(city->getHud()->isVisible());
    }
    EXPECT_EQ(m_globe->getCity(5), nullptr);
    EXPECT_EQ(m_globe->getCityOfPlayer(m_own->getLocalPlayer()->getId()), m_globe->getCity(0));
    EXPECT_FALSE(panelCalls(*m_globe->getCity(4)->getHud(), "FlipLOI").empty()) << "island 4 is on the far side";
    EXPECT_TRUE(panelCalls(*m_globe->getCity(2)->getHud(), "FlipLOI").empty());
    EXPECT_TRUE(m_log.at(tamsic::util::LogLevel::Error).empty()) << errors();
}

TEST_F(WorldLoopbackTest, ABotsHitReachesThePanelAndTheDome)
{
    qv::City& own = *m_globe->getCity(0);
    // Set on the server's player, so the dome can appear only after the value has crossed to the
    // client.
    m_ownPlayer->setShield(40);
    ASSERT_TRUE(pumpUntil([&] { return own.getShield()->isActive(); }));
    EXPECT_EQ(soundStarts(SHIELD_UP), 1);

    // The shield takes the first hit whole, and the dome dies away with it.
    own.getHud()->getMovieView().clearRecords();
    // 50 against a shield of 40: the remaining 10 are lost and not taken from health. The second
    // hit of 20 then leaves 100 - 20 = 80; had the 10 carried over, health would be 70 and the
    // wait below would fail.
    m_ownPlayer->applyDamage(m_bots.front()->getId(), 50);
    ASSERT_TRUE(pumpUntil([&] { return m_own->getLocalPlayer()->getShield() == 0; }));
    EXPECT_EQ(own.getShield()->getState(), qv::CityShield::STATE_DIE);
    m_ownPlayer->applyDamage(m_bots.front()->getId(), 20);
    ASSERT_TRUE(pumpUntil([&] { return m_own->getLocalPlayer()->getHealth() == 80; }));
    const auto health = panelCalls(*own.getHud(), "UpdateHealth");
    ASSERT_FALSE(health.empty());
    // The panel gets a share and not points: 80 of 100 is 0.8. std::get throws if the value was
    // not sent as a double.
    EXPECT_NEAR(std::get<double>(health.back().front()), 0.8, 1e-6);
    const auto shield = panelCalls(*own.getHud(), "UpdateShield");
    ASSERT_FALSE(shield.empty());
    EXPECT_NEAR(std::get<double>(shield.back().front()), 0.0, 1e-6);
}

TEST_F(WorldLoopbackTest, ALeaversSlotEmpties)
{
    ASSERT_NE(m_globe->getCity(4), nullptr);
    // Destroys the guest's client without telling the globe; the host has to notice and pass the
    // departure on to the own client.
    m_guest.reset();
    ASSERT_TRUE(pumpUntil([&] { return m_globe->getCity(4) == nullptr; }));
    EXPECT_NE(m_globe->getCity(0), nullptr);
}

TEST_F(WorldLoopbackTest, OnlyTheLocalCityHearsItsPanel)
{
    qv::City& own = *m_globe->getCity(0);
    qv::City& guest = *m_globe->getCity(4);
    platform::gui::MovieView& ownPanel = own.getHud()->getMovieView();

    // The shipped panel asks for the fill sound when its score counts up.
    guest.increaseDPCScore(5);
    EXPECT_EQ(soundStarts(FILL_RESOURCES), 0) << "others' cities ignore their panels";
    own.increaseDPCScore(5);
    EXPECT_EQ(soundStarts(FILL_RESOURCES), 1);

    struct Case {
        const char* argument;
        float intensity;
    };
    // Intensity is 1 minus the argument, held between 0 and 1: 0.25 gives 0.75, 3 gives 0 and -2
    // gives 1. After the two texts that are no usable number it reads 0, as it did after 3.
    for (const Case& c : {Case{"0.25", 0.75f}, Case{"3", 0.0f}, Case{"nan", 0.0f}, Case{"0.5x", 0.0f}, Case{"-2", 1.0f}}) {
        SCOPED_TRACE(c.argument);
        ownPanel.sendCommand("UpdateDPCResourceSound", c.argument);
        EXPECT_FLOAT_EQ(soundParameter(FILL_RESOURCES, "Intensity"), c.intensity);
    }
    // The last case left the intensity at 1, so a guest panel that was heard would show up as 0.5.
    guest.getHud()->getMovieView().sendCommand("UpdateDPCResourceSound", "0.5");
    EXPECT_FLOAT_EQ(soundParameter(FILL_RESOURCES, "Intensity"), 1.0f);

    own.decreaseDPCScore(3.0f);
    own.update(0.25f);
    EXPECT_FALSE(panelCalls(*own.getHud(), "UpdateDPCTime").empty());
    ownPanel.sendCommand("StopDPCResourceSound", "");
    // Clears the time calls recorded so far, so that any found after the next update would be new.
    ownPanel.clearRecords();
    own.update(0.25f);
    EXPECT_TRUE(panelCalls(*own.getHud(), "UpdateDPCTime").empty()) << "the time display stops with the sound";
}

} // namespace
} // namespace worldtest
