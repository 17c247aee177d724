/*
 * Drives the multiplayer menu the way its movies do, by sending named commands with text
 * arguments, and checks what comes out: signals, popups, log lines and the calls made on the
 * movies. The fixture records joins and hosted games and creates the client that a join waits on,
 * so a test can play the server's answer by emitting that client's signals. Search results come
 * either from signals emitted on the session finder or from real sockets on loopback. The socket
 * tests have to step both ends until a condition holds, because nothing arrives unless each side
 * is updated.
 */
#include "game/frontend/MultiplayerView.h"

#include "MenuViewFixture.h"
#include "engine/network/NetworkPeer.h"
#include "engine/session/PongData.h"
#include "engine/session/Session.h"
#include "engine/session/SessionFinder.h"
#include "game/client/core/GameClient.h"
#include "game/frontend/Version.h"
#include "game/host/match/GameServer.h"
#include "game/shared/GamePorts.h"
#include "platform/gfx/Window.h"
#include "platform/gui/MovieView.h"
#include "support/LoopbackMasterServer.h"
#include "support/Pump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using menutest::MenuFixture;
using menutest::STEP;
using qv::MultiplayerView;
using tamsic::network::NetworkAddress;
using tamsic::network::UNASSIGNED_NETWORK_ADDRESS;
using tamsic::session::SessionInfo;
using AutoMatchState = qv::MultiplayerView::AutoMatchState;

// Every session made here has the same host and port, so a test that needs two different games
// must change one of them, as the row test does with port 29993.
SessionInfo session(const std::wstring& name, bool isPublic, std::int32_t players, std::int32_t maximum,
                    std::int32_t ping)
{
    SessionInfo info;
    info.host = "10.0.0.1";
    info.port = 29992;
    info.name = name;
    info.isPublic = isPublic;
    info.numPlayers = players;
    info.maxNumPlayers = maximum;
    info.ping = ping;
    // Without this property a game gets no row in the server list; tests erase it or set it to "0"
    // to make a game unlisted.
    info.properties["acceptingJoinRequests"] = "1";
    return info;
}

// Records what the view asks for instead of starting a game. Each record grows until a test clears
// it, so loops over cases clear it before they send the next command.
class MultiplayerViewTest : public MenuFixture {
protected:
    MultiplayerView& makeView()
    {
        MultiplayerView& view = makeMenu().getMultiplayerView();
        // The client has to exist by the time this handler returns: the view follows the client's
        // joinFailed and joinAccepted signals, and tests emit those on the object created here.
        // Its settings point at a closed port instead of the address asked for, so the outcome of
        // a join is the one the test emits.
        m_connections.push_back(view.m_joinGame.connect([this](const NetworkAddress& host, const NetworkAddress& via) {
            m_joins.emplace_back(host, via);
            // The play state makes the client the join runs through.
            qv::GameClient::Settings settings;
            settings.host = "127.0.0.1";
            settings.port = m_closedPort;
            settings.playerName = L"Tester";
            m_context->m_gameClient = std::make_shared<qv::GameClient>(settings);
        }));
        m_connections.push_back(view.m_startMultiplayerGame.connect(
            [this](const qv::MultiplayerGameSetup& s) {
                // Flattened so that one comparison covers the whole setup. {0, 0, 4, 0, 0, 5, 1}
                // reads as type 0, modifiers 0, 4 players, no filling with bots, bot kind 0, 5
                // minutes a round, public.
                m_hosted.push_back({qv::toWire(s.type), s.modifiers, s.maxPlayers, s.fillWithBots ? 1 : 0, s.botKind,
                                    s.roundMinutes, s.isPublic ? 1 : 0});
            }));
        m_connections.push_back(m_menu->m_quitRequested.connect([this](qv::QuitTiming) { ++m_quits; }));
        m_connections.push_back(m_menu->m_menuRequested.connect([this] { ++m_menuRequests; }));
        return view;
    }

    // Links from the recorders to the current view and menu. A test that builds several menus
    // clears them before it drops the old menu.
    tamsic::util::ConnectionList m_connections;
    // First the host to join, then the facilitator to go through, which is
    // UNASSIGNED_NETWORK_ADDRESS for a direct join.
    std::vector<std::pair<NetworkAddress, NetworkAddress>> m_joins;
    std::vector<std::vector<std::int32_t>> m_hosted;
    std::int32_t m_closedPort = 9; // nothing on loopback answers the discard port in a test
    int m_quits = 0;
    int m_menuRequests = 0;
};

TEST(MultiplayerViewRules, SignalBarsByPing)
{
    // The cases stand on both sides of each limit, and a limit belongs to the better step: 50
    // still gives 5 bars, 51 gives 4. An unknown ping of -1 counts as a good one here, unlike in
    // the auto match order below, where it comes last.
    const std::pair<std::int32_t, std::int32_t> cases[] = {{-1, 5}, {0, 5}, {50, 5}, {51, 4}, {100, 4}, {101, 3},
        {150, 3}, {151, 2}, {400, 2}, {401, 1}, {10000, 1}, {10001, 0}};
    for (const auto& [ping, bars] : cases)
        EXPECT_EQ(MultiplayerView::pingToSignalBars(ping), bars) << ping;
}

TEST(MultiplayerViewRules, AutoMatchTriesLanThenFullerThenBiggerThenNearer)
{
    // Players are ranked by count, not by share: "net big" with 2 of 6 goes before "net near" with
    // 2 of 4, since the counts tie and the larger maximum wins. Ping decides last, so "lan three"
    // at 300 beats "lan one" at 5, and "net fuller" at 999 beats the other Internet games.
    std::vector<SessionInfo> candidates = {session(L"net far", true, 2, 4, 400), session(L"net unknown", true, 2, 4, -1),
        session(L"lan one", false, 1, 4, 5), session(L"net near", true, 2, 4, 40), session(L"net big", true, 2, 6, 900),
        session(L"lan three", false, 3, 4, 300), session(L"net fuller", true, 3, 4, 999)};
    // No two candidates are equal in every key, so the expected order does not depend on the order
    // of the list above.
    std::stable_sort(candidates.begin(), candidates.end(), MultiplayerView::isBetterCandidate);
    std::vector<std::wstring> order;
    for (const SessionInfo& candidate : candidates)
        order.push_back(candidate.name);
    EXPECT_EQ(order, (std::vector<std::wstring>{L"lan three", L"lan one", L"net fuller", L"net big", L"net near",
                         L"net far", L"net unknown"}));
}

TEST(MultiplayerViewRules, JoinFailureReasonsToPopups)
{
    // Reasons 2, 3, 4 and 6 show the popup of the same number and 7 shows popup 1. A reason
    // without a popup of its own, such as 42, falls back to popup 5, the one a malformed address
    // also gets.
    const std::pair<std::int32_t, int> cases[] = {{1, 5}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 1}, {42, 5}};
    for (const auto& [reason, popup] : cases)
        EXPECT_EQ(MultiplayerView::popupOfJoinFailure(reason), popup) << reason;
}

TEST_F(MultiplayerViewTest, JoinGameAddressesFromEitherList)
{
    MultiplayerView& view = makeView();
    send(view.getMenuMovie(), "JoinGame");
    ASSERT_TRUE(view.getServerListMovie().isVisible());
    // No master server answered: an Internet game is joined without a facilitator.
    ASSERT_EQ(view.getSessionFinder().getFacilitatorAddress(), UNASSIGNED_NETWORK_ADDRESS);
    // The list a join is sent from must not change how the address is parsed, so each case also
    // names the list that is to be on screen.
    struct Case {
        const char* argument;
        bool internet;
        bool joins;
    };
    // The argument is "host,port" with a port from 1 to 65535. Both parts must be there and the
    // port must be a number to its last character: "4k" is refused, not read as 4.
    const Case cases[] = {
        {"127.0.0.1,4000", false, true},
        {"127.0.0.1,4000", true, true},
        {"192.168.1.20,65535", false, true},
        {"127.0.0.1", false, false},
        {",4000", false, false},
        {"127.0.0.1,0", false, false},
        {"127.0.0.1,-5", false, false},
        {"127.0.0.1,65536", false, false},
        {"127.0.0.1,4k", false, false},
        {"255.255.255.255,65536", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        // The command flips between the two lists, so it is sent only when the other list is
        // showing.
        if (view.isShowingInternetGames() != c.internet)
            send(view.getServerListMovie(), "ToggleOnlineOffline");
        m_joins.clear();
        send(view.getServerListMovie(), "JoinGame", c.argument);
        if (!c.joins) {
            EXPECT_TRUE(m_joins.empty());
            // A refused address emits no join at all and the player gets popup 5.
            EXPECT_EQ(currentPopup(), 5);
        } else {
            ASSERT_EQ(m_joins.size(), 1u);
            const std::string text(c.argument);
            EXPECT_EQ(m_joins[0].first, NetworkAddress(text.substr(0, text.find(',')), std::stoi(text.substr(text.find(',') + 1))));
            // Holds for the Internet case too, since a facilitator is known only after a master
            // server has answered.
            EXPECT_EQ(m_joins[0].second, UNASSIGNED_NETWORK_ADDRESS);
            EXPECT_EQ(currentPopup(), 18);
        }
        // A popup left open would be what currentPopup reports for the next case.
        closeAllPopups();
    }
}

TEST_F(MultiplayerViewTest, AFailedJoinTakesOnlyItsOwnPopupAwayAndTellsWhy)
{
    MultiplayerView& view = makeView();
    send(view.getMenuMovie(), "JoinGame");
    // Another popup is on screen when the join starts: the joining popup waits behind it.
    m_context->m_popupSystem->show(17, {});
    ASSERT_EQ(currentPopup(), 17);
    // Queues popup 18 behind 17. The failure below must take 18 out of the queue, not whatever is
    // on top.
    send(view.getServerListMovie(), "JoinGame", "127.0.0.1,4000");
    ASSERT_EQ(m_joins.size(), 1u);
    // Reason 2 maps to popup 2, which joins the queue behind 17.
    m_context->m_gameClient->joinFailed.emit(2);
    EXPECT_EQ(currentPopup(), 17);
    // answerPopup gives the popup on screen after the answer: closing 17 uncovers 2, and closing 2
    // leaves none, so 18 is really gone.
    EXPECT_EQ(answerPopup("Ok"), 2);
    EXPECT_EQ(answerPopup("Ok"), 0);
    EXPECT_TRUE(m_log.contains(tamsic::util::LogLevel::Warning, L"MultiplayerView::onJoinFailed: 2"));

    // Accepted: the joining popup goes, nothing else shows; cancelling one asks for the menu.
    send(view.getServerListMovie(), "JoinGame", "127.0.0.1,4000");
    ASSERT_EQ(currentPopup(), 18);
    m_context->m_gameClient->joinAccepted.emit(qv::GameSettingsRecord{});
    EXPECT_EQ(currentPopup(), 0);
    send(view.getServerListMovie(), "JoinGame", "127.0.0.1,4000");
    ASSERT_EQ(currentPopup(), 18);
    // Cancel on the joining popup opens no other popup; it asks for the menu once, while the
    // accepted and the failed join before it asked for none.
    EXPECT_EQ(answerPopup("Cancel"), 0);
    EXPECT_EQ(m_menuRequests, 1);
}

TEST_F(MultiplayerViewTest, HostGameWithABadArgumentStaysOnTheHostScreen)
{
    MultiplayerView& view = makeView();
    send(view.getMenuMovie(), "CreateGame");
    ASSERT_TRUE(view.getHostGameMovie().isVisible());
    EXPECT_EQ(m_menu->getCurrentScreen(), qv::MenuView::Screen::MultiplayerHost);
    struct Case {
        const char* argument;
        std::int32_t isPublic; // -1: refused
        const wchar_t* error;  // the refusal's line
    };
    // The first field is read as a bool with the opposite sense of isPublic: "1" and "true" host a
    // LAN game, "0" a public one. A lone "0" records the same type, player and round values as
    // "1,0,4,1", so the fields after the first may be left out, but an empty first field is
    // refused.
    const Case cases[] = {
        {"", -1, L"MenuView::onHostMPMenuCommand() - Unable to host game, invalid parameters: not a bool: \"\""},
        {"maybe,0,4", -1, L"MenuView::onHostMPMenuCommand() - Unable to host game, invalid parameters: not a bool: \"maybe\""},
        {"1,0,4,1", 0, nullptr},
        {"0", 1, nullptr},
        {"true", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        m_hosted.clear();
        m_log.clear();
        send(view.getHostGameMovie(), "HostGame", c.argument);
        EXPECT_EQ(m_quits, 0);
        if (c.isPublic < 0) {
            EXPECT_TRUE(m_hosted.empty());
            // The whole list of errors is compared, so a refusal must log exactly one line, with
            // the offending text in quotes.
            EXPECT_EQ(m_log.at(tamsic::util::LogLevel::Error), std::vector<std::wstring>{c.error});
            // The player keeps the screen and can try again, and nothing was hosted.
            EXPECT_TRUE(view.getHostGameMovie().isVisible());
        } else {
            EXPECT_EQ(m_hosted, (std::vector<std::vector<std::int32_t>>{{0, 0, 4, 0, 0, 5, c.isPublic}}));
        }
    }
}

// Enter on the host screen, as the player types the game's name and presses it, hosts the game the
// screen's first button hosts: a LAN game. A game is made public on the Internet only by its own button.
TEST_F(MultiplayerViewTest, EnterOnTheHostScreenHostsALanGame)
{
    MultiplayerView& view = makeView();
    send(view.getMenuMovie(), "CreateGame");
    ASSERT_TRUE(view.getHostGameMovie().isVisible());
    platform::gfx::Window& window = *m_render->getWindowHandle();
    // The key goes in at the window and takes effect in the input update below, so the whole path
    // from keyboard to movie is covered. Press and release both come before that single update.
    window.injectKeyDown(platform::gui::MovieView::KEY_ENTER);
    window.injectKeyUp(platform::gui::MovieView::KEY_ENTER);
    m_input->update(menutest::STEP);
    // The last value is isPublic: 0 means the LAN game.
    EXPECT_EQ(m_hosted, (std::vector<std::vector<std::int32_t>>{{0, 0, 4, 0, 0, 5, 0}}));
}

TEST_F(MultiplayerViewTest, RowsListOnlyJoinableGamesOfTheShownKindWithCleanedValues)
{
    MultiplayerView& view = makeView();
    send(view.getMenuMovie(), "JoinGame");
    tamsic::session::SessionFinder& finder = view.getSessionFinder();
    // Each text in this session needs cleaning or parsing. In the expected row the name loses its
    // <, > and $, game mode "x" becomes 0, modifiers stay 3, a ping of 120 gives 3 bars, the
    // current value "nan" becomes 0 and the maximum 2.5 is kept.
    SessionInfo hostile = session(L"<b>Bob$'s", true, 2, 4, 120);
    hostile.properties["gameMode"] = "x";
    hostile.properties["modifiers"] = "3";
    hostile.properties["currentGameModeValue"] = "nan";
    hostile.properties["maxGameModeValue"] = "2.5";
    // The next three are left out of the Internet list for one reason each: not accepting joins,
    // being a single-player game, and being a LAN game.
    SessionInfo closed = session(L"closed", true, 1, 4, 10);
    closed.properties.erase("acceptingJoinRequests");
    SessionInfo single = session(L"single", true, 1, 4, 10);
    single.properties["isSinglePlayerGame"] = "1";
    SessionInfo lan = session(L"lan", false, 1, 4, 10);
    for (const SessionInfo* info : {&hostile, &closed, &single, &lan})
        finder.sessionFound.emit(*info);
    EXPECT_EQ(calls(view.getServerListMovie(), "AddGame"),
              (std::vector<std::string>{"10.0.0.1,29992,bBob's,0,2,4,3,3,0,2.5"}));

    // The LAN list shows the LAN game; a game that went silent is greyed out with bars 6.
    send(view.getServerListMovie(), "ToggleOnlineOffline");
    // Switching lists adds no row by itself, so the LAN game has to be reported again to get one.
    finder.sessionFound.emit(lan);
    finder.sessionLost.emit(lan);
    // An Internet game lost while the LAN list is showing must leave that list alone, which is why
    // just one UpdateGame is expected.
    finder.sessionLost.emit(hostile);
    EXPECT_EQ(calls(view.getServerListMovie(), "AddGame").back(), "10.0.0.1,29992,lan,0,1,4,0,5,0,0");
    // The eighth field holds the bars: 5 for a ping of 10, then 6 once the game is lost. The other
    // fields keep their values.
    EXPECT_EQ(calls(view.getServerListMovie(), "UpdateGame"), (std::vector<std::string>{"10.0.0.1,29992,lan,0,1,4,0,6,0,0"}));
}

// A LAN game first heard of before it takes players, or while the Internet list was shown, gets its
// row with the first update that lists it; later updates change that row, and a lost game that never
// had a row gets none.
TEST_F(MultiplayerViewTest, AGameGetsItsRowWhenItFirstMayBeListed)
{
    MultiplayerView& view = makeView();
    send(view.getMenuMovie(), "JoinGame");
    tamsic::session::SessionFinder& finder = view.getSessionFinder();
    SessionInfo early = session(L"early", false, 1, 4, 10);
    // Reported while the Internet list is up, so it gets no row, nor does it get one from the
    // switch to the LAN list that follows.
    finder.sessionFound.emit(early);
    send(view.getServerListMovie(), "ToggleOnlineOffline");
    // "0" hides a game just as a missing property does, so this update still adds no row.
    early.properties["acceptingJoinRequests"] = "0";
    finder.sessionUpdated.emit(early);
    SessionInfo other = session(L"other", false, 1, 4, 10);
    // Another port makes this a different game from "early". It is lost before it was ever listed,
    // so there is no row to grey out.
    other.port = 29993;
    finder.sessionLost.emit(other);
    EXPECT_TRUE(calls(view.getServerListMovie(), "AddGame").empty());
    EXPECT_TRUE(calls(view.getServerListMovie(), "UpdateGame").empty());

    early.properties["acceptingJoinRequests"] = "1";
    // The first update that finds the game joinable adds the row; the second, identical one goes
    // to UpdateGame instead. Adding twice would show the game on two lines.
    finder.sessionUpdated.emit(early);
    finder.sessionUpdated.emit(early);
    finder.sessionFound.emit(other);
    EXPECT_EQ(calls(view.getServerListMovie(), "AddGame"),
              (std::vector<std::string>{"10.0.0.1,29992,early,0,1,4,0,5,0,0", "10.0.0.1,29993,other,0,1,4,0,5,0,0"}));
    EXPECT_EQ(calls(view.getServerListMovie(), "UpdateGame"),
              (std::vector<std::string>{"10.0.0.1,29992,early,0,1,4,0,5,0,0"}));
}

TEST_F(MultiplayerViewTest, AutoMatchWithNothingToFindEndsAfterThePingWait)
{
    MultiplayerView& view = makeView();
    using AfterGame = MultiplayerView::AfterGame;
    std::vector<AfterGame> returns;
    // Connected before the first command, so the list holds each value emitted during the whole
    // run, in order.
    m_connections.push_back(view.m_returnToMenu.connect([&returns](AfterGame value) { returns.push_back(value); }));
    send(m_menu->getMainMenuMovie(), "Multiplayer");
    send(view.getMenuMovie(), "AutoMatch");
    EXPECT_EQ(m_menu->getCurrentScreen(), qv::MenuView::Screen::MultiplayerMenu);
    EXPECT_TRUE(view.getAutoMatchMovie().isVisible());
    // The menu stays on screen beneath the search movie, so its input is turned off for the time
    // of the search and must be back on at the end.
    EXPECT_FALSE(view.getMenuMovie().isInputEnabled());
    int steps = 0;
    // The step limit ends the loop if the search hangs; the time check below then fails instead of
    // the test running forever.
    while (view.getAutoMatchState() != AutoMatchState::Idle && steps < 600) {
        m_menu->update(STEP);
        ++steps;
    }
    // Two steps of slack, because the wait can end only on a whole update and the states around it
    // take updates of their own.
    EXPECT_NEAR(static_cast<float>(steps) * STEP, MultiplayerView::AUTO_MATCH_PING_WAIT, 2 * STEP);
    EXPECT_EQ(calls(view.getAutoMatchMovie(), "SetAutoMatchStatus"), (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(returns, (std::vector{AfterGame::KeepMenuHidden, AfterGame::ShowMenu}));
    EXPECT_FALSE(view.getAutoMatchMovie().isVisible());
    EXPECT_TRUE(view.getMenuMovie().isInputEnabled());
    EXPECT_EQ(currentPopup(), 11);
    EXPECT_TRUE(m_joins.empty());
}

// Rules without the two ports: the host, the LAN search and the join read the same default each, so a
// game hosted that way is found and reached by players whose rules lack them too.
TEST_F(MultiplayerViewTest, HostSearchAndJoinAgreeOnThePortsTheRulesLack)
{
    testsupport::LoopbackMasterServer master;
    ASSERT_TRUE(master.started);
    tamsic::util::ConfigFile noPorts;
    // Checks the premise: a port present here would hide a disagreement between the defaults.
    ASSERT_FALSE(noPorts.hasValue(qv::LAN_SERVER_PORT_KEY));
    noPorts.setValue("MasterServerAddress0", std::string("127.0.0.1"));
    noPorts.setValue("MasterServerPort0", static_cast<std::int32_t>(master.address().port));
    // A second context over the fixture's systems, with other rules. It refers to noPorts, which
    // is declared before the context and the view and so outlives both.
    qv::GameContext::Systems systems;
    systems.renderSystem = m_render;
    systems.inputSystem = m_input;
    systems.soundSystem = m_sound;
    systems.guiSystem = m_gui;
    systems.gameRules = &noPorts;
    systems.userSettingsFile = &m_userSettingsFile;
    systems.userSettings = &m_userSettings;
    qv::GameContext context(systems);
    context.m_popupSystem = m_context->m_popupSystem;
    MultiplayerView view(context, makeMenu());
    EXPECT_EQ(view.getSessionFinder().getLanPort(), qv::DEFAULT_LAN_SERVER_PORT);

    std::vector<NetworkAddress> facilitators;
    // Keeps just the facilitator, whose port is what this test compares.
    const tamsic::util::Connection joined = view.m_joinGame.connect(
        [&facilitators](const NetworkAddress&, const NetworkAddress& facilitator) { facilitators.push_back(facilitator); });
    send(view.getMenuMovie(), "JoinGame");
    ASSERT_TRUE(view.isShowingInternetGames());
    // Master server and view are stepped in turn, since the answer needs both. The facilitator
    // address stays unassigned until it arrives.
    ASSERT_TRUE(testsupport::pumpUntil({master.stepper(), [&view] { view.update(STEP); }}, [&view] {
        return view.getSessionFinder().getFacilitatorAddress() != UNASSIGNED_NETWORK_ADDRESS;
    }));
    send(view.getServerListMovie(), "JoinGame", "127.0.0.1,4000");
    ASSERT_EQ(facilitators.size(), 1u);
    EXPECT_EQ(facilitators[0].port, qv::DEFAULT_PUNCHTHROUGH_PORT);

    qv::GameServer::Settings settings;
    settings.gameName = L"Ports";
    settings.hostName = L"Host";
    // Built from the same rules as the search and the join, so a default that differed in just one
    // of them would show up here.
    const qv::GameServer server(noPorts, settings, nullptr);
    EXPECT_EQ(server.getSession()->getFacilitator().port, qv::DEFAULT_PUNCHTHROUGH_PORT);
}

TEST_F(MultiplayerViewTest, AutoMatchJoinsALanGameFoundByTheSearchAndGivesUpWhenItFails)
{
    // Plays a LAN host: a bare peer that answers the view's search with the pong set below. It
    // runs on wall time because the packets cross a real socket.
    tamsic::network::NetworkPeer responder{testsupport::wallTime()};
    // Port 0 lets the system choose a free port, so parallel runs do not collide. The port it got
    // is written into the rules further down.
    ASSERT_TRUE(responder.initialize(4, 0, ""));
    tamsic::session::PongData pong;
    pong.version = qv::NETWORK_VERSION;
    pong.sessionName = L"<Lan>$ game";
    pong.maxPlayers = 4;
    pong.numPlayers = 2;
    pong.properties["acceptingJoinRequests"] = "1";
    responder.setPongMessage(pong.toMessage());
    // Written before the view is made, so that its search looks for games on the port where the
    // responder listens.
    m_rules->setValue("LanServerPort", responder.getInternalAddress().port);

    MultiplayerView& view = makeView();
    send(view.getMenuMovie(), "AutoMatch");
    const auto respond = [&responder] { testsupport::stepOnWallTime(responder); };
    const auto step = [this] { m_menu->update(STEP); };
    // Both ends must be stepped: the view sends the search and the responder answers it in its own
    // update.
    ASSERT_TRUE(testsupport::pumpUntil({respond, step}, [this] { return !m_joins.empty(); }));
    EXPECT_EQ(view.getAutoMatchState(), AutoMatchState::Joining);
    ASSERT_EQ(view.getAutoMatchCandidates().size(), 1u);
    EXPECT_EQ(m_joins[0].first.port, responder.getInternalAddress().port);
    EXPECT_EQ(m_joins[0].second, UNASSIGNED_NETWORK_ADDRESS);
    // The log line shows the index in the candidate list and the cleaned name, without <, > and $.
    EXPECT_TRUE(m_log.contains(tamsic::util::LogLevel::Debug, L"MultiplayerView::update Trying to join game 0 Lan game"));

    // The only candidate fails: no popup for it, the end of the list shows popup 11.
    m_context->m_gameClient->joinFailed.emit(2);
    // The failure itself just marks the state. The next candidate is looked for in the following
    // update, which here finds the end of the list and goes idle.
    EXPECT_EQ(view.getAutoMatchState(), AutoMatchState::TryNext);
    m_menu->update(STEP);
    EXPECT_EQ(view.getAutoMatchState(), AutoMatchState::Idle);
    EXPECT_EQ(currentPopup(), 11);
    EXPECT_EQ(answerPopup("Ok"), 0);
}

// Once a master server has answered, an Internet game is joined through it at the punch-through port.
TEST_F(MultiplayerViewTest, AnInternetJoinGoesThroughTheMasterServerThatAnswered)
{
    testsupport::LoopbackMasterServer master;
    ASSERT_TRUE(master.started);
    m_rules->setValue("MasterServerAddress0", std::string("127.0.0.1"));
    m_rules->setValue("MasterServerPort0", static_cast<std::int32_t>(master.address().port));
    // A port of its own, so the check below can tell that it came from this rule and not from the
    // port on which the master server answered.
    m_rules->setValue("MasterServerNATPunchthroughPort", 4242);
    MultiplayerView& view = makeView();
    send(view.getMenuMovie(), "JoinGame");
    ASSERT_TRUE(testsupport::pumpUntil({master.stepper(), [this] { m_menu->update(STEP); }}, [&view] {
        return view.getSessionFinder().getFacilitatorAddress() != UNASSIGNED_NETWORK_ADDRESS;
    }));
    send(view.getServerListMovie(), "JoinGame", "127.0.0.1,4000");
    ASSERT_EQ(m_joins.size(), 1u);
    // The facilitator is the master server's host combined with the port of the punch-through
    // rule.
    EXPECT_EQ(m_joins[0].second, NetworkAddress("127.0.0.1", 4242));
}

TEST_F(MultiplayerViewTest, NewerVersionOfferOpensOnlyWebAddresses)
{
    tools::MasterServer::Settings settings;
    // One byte for each part, major on top: 16777216 + 65536 = 16842752. The master server reports
    // this number as the build it knows.
    settings.buildVersion = (1 << 24) | (1 << 16); // 1.1.0
    testsupport::LoopbackMasterServer master(settings);
    ASSERT_TRUE(master.started);
    m_rules->setValue("MasterServerAddress0", std::string("127.0.0.1"));
    m_rules->setValue("MasterServerPort0", static_cast<std::int32_t>(master.address().port));
    // Only the https address may reach the opener. For the others the offer still appears and Ok
    // still closes it, but nothing is opened.
    const std::pair<std::string, bool> cases[] = {
        {"", false}, {"file:///etc/passwd", false}, {"javascript:alert(1)", false}, {"https://example.org/patch", true}};
    for (const auto& [address, opens] : cases) {
        SCOPED_TRACE(address);
        m_rules->setValue("DownloadPatchAddress", address);
        MultiplayerView& view = makeView();
        std::vector<std::string> opened;
        // Catches the address in place of the system's browser and reports success.
        view.setAddressOpener([&opened](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        send(view.getMenuMovie(), "JoinGame");
        // Popup 31 is the offer. It appears once the master server's answer with the higher build
        // number has come in.
        ASSERT_TRUE(testsupport::pumpUntil({master.stepper(), [this] { m_menu->update(STEP); }},
                                           [this] { return currentPopup() == 31; }));
        EXPECT_EQ(answerPopup("Ok"), 0);
        EXPECT_EQ(opened, opens ? std::vector<std::string>{address} : std::vector<std::string>{});
        // Once per run.
        for (int i = 0; i < 10; ++i)
            m_menu->update(STEP);
        EXPECT_EQ(currentPopup(), 0);
        // The next round makes a new menu, so the links to the old one go first and the menu after
        // them. It has to go inside the loop body, as the opener refers to this round's vector.
        m_connections.clear();
        m_menu.reset();
    }
}

} // namespace
