#include "ChallengePlanner.h"
#include "ClientModeFixture.h"

#include "platform/gui/InputEvent.h"

#include "game/host/ai/AIBotControllerFactory.h"
#include "game/client/modes/DeathmatchGameModeClient.h"
#include "game/client/modes/HealthCues.h"
#include "game/client/modes/ResultsScreen.h"
#include "game/client/systems/DPCHud.h"
#include "game/shared/DPChallengeStartedPayload.h"
#include "game/shared/GameMessages.h"
#include "game/shared/Player.h"
#include "game/host/modes/DeathmatchGameModeServer.h"
#include "game/shared/DeathmatchGameModeStats.h"
#include "game/host/match/BotServerPlayer.h"
#include "game/host/match/ServerPlayer.h"
#include "platform/gfx/Keys.h"
#include "platform/gfx/Window.h"
#include "platform/gui/MovieView.h"
#include "support/StandingButtons.h"

#include <limits>

#include "engine/core/Random.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

namespace clientmodetest {
namespace {

using qv::DeathmatchGameModeClient;
using tamsic::network::NetworkMessage;

bool contains(const std::vector<std::string>& calls, const std::string& call)
{
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// The shipped deathmatch on 127.0.0.1 with a short match and a bot of the AI's factory, and the host's
// own client with its deathmatch mode as the play state makes it.
class DeathmatchGameModeClientTest : public HostedMatchTest<qv::DeathmatchGameModeServer, DeathmatchGameModeClient> {
protected:
    DeathmatchGameModeClientTest() = default;
    explicit DeathmatchGameModeClientTest(float matchTime) : m_matchTime(matchTime) {}
    DeathmatchGameModeClientTest(float matchTime, float autoRespawnTime)
        : m_matchTime(matchTime), m_autoRespawnTime(autoRespawnTime)
    {
    }

    void SetUp() override
    {
        m_systems = std::make_unique<ClientSystems>();
        EXPECT_TRUE(m_rules.load("data/gameRules.cfg"));
        if (m_autoRespawnTime)
            m_rules.setValue("DeathmatchAutoRespawnTime", *m_autoRespawnTime);
        m_mode = std::make_shared<qv::DeathmatchGameModeServer>(m_rules,
            qv::DeathmatchGameModeServer::MatchSetup{.matchTime = m_matchTime, .singlePlayerGame = m_singlePlayer});
        qv::GameServer::Settings settings;
        settings.gameName = L"Deathmatch";
        settings.hostName = L"Own";
        settings.maxPlayers = m_maxPlayers;
        m_server = std::make_unique<qv::GameServer>(m_rules, settings, m_mode);
        qv::BaseGameModeServer::Timing timing;
        timing.postGame = 1.0f;
        m_mode->setTiming(timing);
        qv::installBotControllers(*m_server);
        if (!m_ownIsHostPlayer) {
            ASSERT_NE(joinOther(L"Host", true), nullptr);
        }
        m_own = std::make_unique<JoinedClient<DeathmatchGameModeClient>>(*m_systems, *m_server, L"Own", m_ownIsHostPlayer,
            [this](const qv::GameSettingsRecord& record) {
                return std::make_unique<DeathmatchGameModeClient>(*m_systems->context, *m_systems->pools,
                    *m_systems->gameView, *m_systems->puzzleModel, nullptr, *m_systems->puzzleView,
                    record, &m_profile);
            });
        ASSERT_NO_FATAL_FAILURE(waitForTheJoin());
    }
    void hostSends(std::uint32_t id, const std::function<void(NetworkMessage&)>& write)
    {
        NetworkMessage message(id);
        write(message);
        m_server->send(message, qv::GameServer::SEND_MODE);
    }
    DeathmatchGameModeClient& mode() const { return *m_own->mode; }
    std::size_t modeErrors() const { return m_log.count(tamsic::util::LogLevel::Error, L"GameModeClient"); }

    // The host's step, then the play state's frame as a player plays: the window's input, then the client.
    bool playUntil(const std::function<bool()>& done)
    {
        return testsupport::pumpUntil({[this] { m_server->update(STEP); }, [this] { stepOthers(); },
                                          [this] {
                                              m_systems->input->update(STEP);
                                              m_own->step();
                                          }},
            done);
    }
    void playSteps(int steps)
    {
        int left = steps;
        ASSERT_TRUE(playUntil([&] { return --left <= 0; }));
    }
    // That many seconds of play, a second at a time: each wait stays short on a crowded machine.
    void playFor(float seconds)
    {
        for (int left = static_cast<int>(seconds / STEP); left > 0; left -= 60)
            playSteps(std::min(left, 60));
    }
    // Where the movie's element stands on the screen.
    static platform::gui::PixelRect onScreen(const tamsic::gui::GUI& movie, std::size_t element)
    {
        const platform::gui::MovieView& view = movie.getMovieView();
        platform::gui::Viewport viewport;
        view.getViewport(viewport);
        platform::gui::PixelRect rect = view.layout()[element];
        rect.x += static_cast<float>(viewport.left);
        rect.y += static_cast<float>(viewport.top);
        return rect;
    }
    static std::size_t elementOf(const tamsic::gui::GUI& movie, const std::string& id)
    {
        const auto& elements = movie.getMovieView().definition().data().elements;
        const auto found = std::find_if(elements.begin(), elements.end(),
                                        [&](const platform::gui::ElementDefinition& element) { return element.id == id; });
        EXPECT_NE(found, elements.end()) << id;
        return static_cast<std::size_t>(found - elements.begin());
    }
    static bool shows(const tamsic::gui::GUI& movie, const std::string& id)
    {
        const std::size_t element = elementOf(movie, id);
        return movie.isVisible() && element < movie.getMovieView().definition().data().elements.size()
            && movie.getMovieView().isShown(element);
    }
    // The player's left click at the middle of the area, on the movie he has looked at a moment (the
    // steps here play no movie on).
    void clickAt(const tamsic::gui::GUI& movie, const platform::gui::PixelRect& area)
    {
        platform::gfx::Window& window = *m_systems->render->getWindowHandle();
        const auto x = static_cast<std::int32_t>(area.centreX());
        const auto y = static_cast<std::int32_t>(area.centreY());
        window.injectMouseMove(x, y);
        playSteps(2);
        testsupport::letButtonsStand(movie.getMovieView());
        window.injectMouseButton(0, platform::gfx::Window::Press::Down, x, y);
        window.injectMouseButton(0, platform::gfx::Window::Press::Up, x, y);
        playSteps(2);
    }
    void pressKey(std::uint32_t key)
    {
        platform::gfx::Window& window = *m_systems->render->getWindowHandle();
        window.injectKeyDown(key);
        window.injectKeyUp(key);
        playSteps(2);
    }
    qv::ServerPlayer& hostPlayer() const { return *m_server->getHostPlayer(); }
    // The local player on the host.
    qv::ServerPlayer& ownPlayer() const { return *m_server->getPlayer(m_own->client->getLocalPlayer()->getId()); }
    // The bot's missile destroys the local player's city.
    void fall()
    {
        const qv::ServerPlayer* bot = nullptr;
        for (std::size_t i = 0; i < m_server->getNumPlayers() && bot == nullptr; ++i)
            if (m_server->getPlayerAt(i)->isBot())
                bot = m_server->getPlayerAt(i);
        ASSERT_NE(bot, nullptr);
        ownPlayer().applyDamage(bot->getId(), 1000);
        ASSERT_TRUE(ownPlayer().isDead());
    }
    // He falls, and his invitation to the challenge shows.
    void fallAndAwaitTheInvitation()
    {
        ASSERT_NO_FATAL_FAILURE(fall());
        ASSERT_TRUE(playUntil([&] { return mode().getHowToMovie()->isVisible(); }));
    }

    void startWithABot()
    {
        m_mode->addBots(1, 0);
        ASSERT_TRUE(pumpUntil([&] { return m_own->client->getNumPlayers() == 2 + m_others.size(); }));
        ASSERT_NO_FATAL_FAILURE(askForTheRound());
    }

    float m_matchTime = 6.0f;
    // Own plays from the host's own client, or joins another's game over the LAN.
    bool m_ownIsHostPlayer = true;
    bool m_singlePlayer = false;
    std::optional<float> m_autoRespawnTime;
    std::int32_t m_maxPlayers = qv::GameServer::MAX_PLAYERS;
    qv::PlayerProfile m_profile;
    testsupport::LogCapture m_log;
};

TEST_F(DeathmatchGameModeClientTest, AShortMatchAgainstABotRunsFromTheLobbyToTheTimeUp)
{
    const auto countdown = mode().getCountdownMovie();
    const auto counter = mode().getCounterMovie();
    const auto timeUp = mode().getTimeUpMovie();
    ASSERT_TRUE(countdown && counter && timeUp);
    EXPECT_TRUE(mode().getLobbyMovie()->isVisible());
    clearCalls(*countdown);
    startWithABot();
    ASSERT_TRUE(pumpUntil([&] { return mode().isRoundLive(); }));
    EXPECT_EQ(callsOf(*countdown), (std::vector<std::string>{"SetGameMode 0, 0", "SetCountDownTime 4", "SetCountDownTime 4",
                                                            "SetCountDownTime 3", "SetCountDownTime 2",
                                                            "SetCountDownTime 1", "SetCountDownTime 0"}));
    EXPECT_FALSE(mode().getLobbyMovie()->isVisible());
    ASSERT_TRUE(pumpUntil([&] { return counter->isVisible(); }));
    EXPECT_EQ(callsOf(*counter).back().rfind("UpdateDeathmatchTimer ", 0), 0u);
    // Nobody scores in six seconds: time is up with a tie, and sudden death follows.
    ASSERT_TRUE(pumpUntil([&] { return mode().isTimeUp(); }));
    EXPECT_EQ(m_systems->starts("global/sfx/gui/TimeUp"), 1);
    EXPECT_TRUE(contains(callsOf(*timeUp), "SetDeathmatchTimeUp"));
    EXPECT_FALSE(counter->isVisible());
    EXPECT_EQ(modeErrors(), 0u);
}

TEST_F(DeathmatchGameModeClientTest, TimerAutorespawnAndScoreBoardTables)
{
    const auto counter = mode().getCounterMovie();
    const auto respawn = mode().getDPCHud()->getRespawnTimer();
    ASSERT_TRUE(counter && respawn);
    qv::Player& local = *m_own->client->getLocalPlayer();
    // The local player dead in the challenge (not in the round): time 0 hides the counter, no jingle.
    local.setStateFlags(qv::PLAYER_STATE_IN_DPC);
    NetworkMessage running(qv::msg::Game_DeathmatchTimerStarted);
    running.writeBool(true);
    running.writeFloat(42.0f);
    mode().onDeathmatchTimerStarted(running);
    EXPECT_TRUE(counter->isVisible());
    NetworkMessage over(qv::msg::Game_DeathmatchTimerStarted);
    over.writeBool(false);
    over.writeFloat(0.0f);
    mode().onDeathmatchTimerStarted(over);
    EXPECT_FALSE(counter->isVisible());
    EXPECT_FALSE(mode().isTimeUp());
    EXPECT_EQ(m_systems->starts("global/sfx/gui/TimeUp"), 0);

    // "Back in" shows from ten seconds down, and above ten while no mission countdown tells the time.
    const struct {
        std::int32_t seconds;
        std::int32_t missionCountdown;
        bool shown;
    } autorespawn[] = {{11, -1, true}, {11, 8, false}, {10, 8, true}, {0, -1, true}, {-1, -1, false}};
    for (const auto& c : autorespawn) {
        SCOPED_TRACE(c.seconds);
        mode().getDPCHud()->hideRespawnTimer();
        mode().getDPCHud()->updateMissionTimer(c.missionCountdown);
        NetworkMessage update(qv::msg::Game_DeathmatchAutorespawnTimerUpdate);
        update.writeInt32(c.seconds);
        mode().onAutorespawnTimerUpdate(update);
        EXPECT_EQ(respawn->isVisible(), c.shown);
    }
    // The countdown stays with the camera's slides.
    mode().getDPCHud()->hideRespawnTimer();
    mode().startCameraGameRoundOverSlide();
    NetworkMessage sliding(qv::msg::Game_DeathmatchAutorespawnTimerUpdate);
    sliding.writeInt32(10);
    mode().onAutorespawnTimerUpdate(sliding);
    EXPECT_TRUE(respawn->isVisible());

    const struct {
        float value;
        std::int32_t shown;
    } rounding[] = {{0.0f, 0}, {2.49f, 2}, {2.5f, 3}, {7.9f, 8}, {3.0e9f, std::numeric_limits<std::int32_t>::max()}};
    for (const auto& c : rounding)
        EXPECT_EQ(DeathmatchGameModeClient::roundForBoard(c.value), c.shown) << c.value;

    // Cut or broken messages: one line each, nothing moves.
    const auto before = callsOf(*counter).size();
    mode().onDeathmatchTimerStarted(NetworkMessage(qv::msg::Game_DeathmatchTimerStarted));
    NetworkMessage notFinite(qv::msg::Game_DeathmatchTimerStarted);
    notFinite.writeBool(true);
    notFinite.writeFloat(std::numeric_limits<float>::quiet_NaN());
    mode().onDeathmatchTimerStarted(notFinite);
    mode().onDeathmatchPlayerKill(NetworkMessage(qv::msg::Game_DeathmatchPlayerKill));
    EXPECT_EQ(callsOf(*counter).size(), before);
    EXPECT_EQ(modeErrors(), 3u);
}

// The round's results give way to the score board as the post game starts, where the player's click
// meant for the results' Continue may land. The board's buttons stand clear of that place and say what
// they do: Continue closes the board and keeps the player in the game, Quit game leaves it; a
// single-player game, with nothing to wait for, offers only Quit game, which Enter presses.
TEST_F(DeathmatchGameModeClientTest, TheScoreBoardLeavesTheGameOnlyByItsQuitGame)
{
    const auto board = mode().getScoreBoard();
    const auto results = mode().getResultsMovie();
    ASSERT_TRUE(board && results);
    platform::gui::MovieView& view = board->getMovieView();
    const auto indexOf = [](const platform::gui::MovieView& movie, const std::string& id) {
        const auto& elements = movie.definition().data().elements;
        const auto found = std::find_if(elements.begin(), elements.end(), [&](const auto& e) { return e.id == id; });
        EXPECT_NE(found, elements.end()) << id;
        return static_cast<std::size_t>(found - elements.begin());
    };
    // The board drawn as it is now and looked at a moment, then clicked.
    const auto click = [this, &view](float x, float y) {
        m_own->step();
        testsupport::letButtonsStand(view);
        platform::gui::InputEvent event;
        event.x = static_cast<std::int32_t>(x);
        event.y = static_cast<std::int32_t>(y);
        for (const auto type : {platform::gui::EventType::MouseDown, platform::gui::EventType::MouseUp}) {
            event.type = type;
            view.handleEvent(event);
        }
    };
    // What a shown button reads, or nothing while it is hidden.
    const auto shownText = [&](const std::string& id) {
        const std::size_t index = indexOf(view, id);
        return view.isShown(index) ? std::string(tamsic::util::toNarrow(tamsic::util::fromUtf16(view.elementText(index))))
                                   : std::string();
    };
    const auto showBoard = [&](std::int32_t singlePlayer) {
        board->show();
        board->invokeMethod("ShowScoreBoard", "%d, %d, %d", 0, 0, singlePlayer);
    };
    const auto clickOn = [&](const std::string& id) {
        const platform::gui::PixelRect rect = view.layout()[indexOf(view, id)];
        click(rect.centreX(), rect.centreY());
        m_own->step();
    };

    showBoard(0);
    EXPECT_TRUE(mode().isMenuVisible());
    EXPECT_EQ(shownText("continue"), "$Gui_Continue");
    EXPECT_EQ(shownText("leave"), "$Pause_Quit");
    EXPECT_EQ(shownText("leaveAlone"), "");
    // Clicks where the results had their Continue: its corners and its middle.
    const platform::gui::PixelRect spot = results->getMovieView().layout()[indexOf(results->getMovieView(), "continue")];
    const float right = spot.x + spot.width - 1.0f;
    const float bottom = spot.y + spot.height - 1.0f;
    for (const auto& [x, y] : std::vector<std::pair<float, float>>{
             {spot.x, spot.y}, {right, spot.y}, {spot.x, bottom}, {right, bottom}, {spot.centreX(), spot.centreY()}}) {
        click(x, y);
        m_own->step();
        EXPECT_TRUE(board->isVisible()) << x << ", " << y;
        EXPECT_FALSE(m_own->leaving) << x << ", " << y;
    }
    clickOn("continue");
    EXPECT_FALSE(board->isVisible());
    EXPECT_FALSE(m_own->leaving);

    showBoard(1);
    EXPECT_EQ(shownText("continue"), "");
    EXPECT_EQ(shownText("leave"), "");
    EXPECT_EQ(shownText("leaveAlone"), "$Pause_Quit");
    view.clearRecords();
    platform::gui::InputEvent enter;
    enter.type = platform::gui::EventType::KeyDown;
    enter.keyCode = platform::gui::MovieView::KEY_ENTER;
    view.handleEvent(enter);
    m_own->step();
    EXPECT_TRUE(m_own->leaving);
    EXPECT_EQ(view.sentCommands().back(), (std::pair<std::string, std::string>{"LeaveGame", ""}));

    showBoard(0);
    view.clearRecords();
    clickOn("leave");
    EXPECT_EQ(view.sentCommands().back(), (std::pair<std::string, std::string>{"LeaveGame", ""}));
}

// A LAN game for four players.
class DeathmatchLobbyOfFourTest : public DeathmatchGameModeClientTest {
protected:
    DeathmatchLobbyOfFourTest() { m_maxPlayers = 4; }

    // What the lobby's rows read from the top down, as they stand on the screen: a name, "open" or
    // "closed".
    std::vector<std::string> rows() const
    {
        const tamsic::gui::GUI& lobby = *mode().getLobbyMovie();
        const std::vector<platform::gui::PixelRect> rects = lobby.getMovieView().layout();
        std::vector<std::pair<float, std::string>> shown;
        for (int island = 0; island < qv::GameServer::MAX_PLAYERS; ++island)
            for (const char* what : {"name", "open", "closed"})
                if (const std::string id = what + std::to_string(island); shows(lobby, id))
                    shown.emplace_back(rects[elementOf(lobby, id)].y, what);
        std::stable_sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::string> read;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            EXPECT_TRUE(i == 0 || shown[i].first > shown[i - 1].first) << "two rows stand on one line";
            read.push_back(shown[i].second);
        }
        return read;
    }
};

// The lobby's rows read "open" only where a player can still come: the places the next players get,
// in the host's order of the globe's slots for four players (0, 3, 4, 1). The rest, and every empty
// place once the game is full, read "closed" and stand last, below the rows a player fills; those
// keep the islands' order round the globe from the local player's own.
TEST_F(DeathmatchLobbyOfFourTest, TheLobbyListsThePlacesNobodyCanTakeLast)
{
    ASSERT_TRUE(pumpUntil([&] { return !rows().empty() && rows()[0] == "name"; }));
    EXPECT_EQ(rows(), (std::vector<std::string>{"name", "open", "open", "open", "closed", "closed"}));
    m_mode->addBots(1, 0);
    ASSERT_TRUE(pumpUntil([&] { return m_own->client->getNumPlayers() == 2 && rows()[2] == "name"; }));
    EXPECT_EQ(rows(), (std::vector<std::string>{"name", "open", "name", "open", "closed", "closed"}));
    m_mode->addBots(2, 0);
    ASSERT_TRUE(pumpUntil([&] { return m_own->client->getNumPlayers() == 4 && rows()[1] == "name"; }));
    EXPECT_EQ(rows(), (std::vector<std::string>{"name", "name", "name", "name", "closed", "closed"}));
}

// A match long enough for a player to fall, sit out his countdown and fall again, with a countdown
// that leaves time to look at the invitation.
class DeathmatchChallengeClientTest : public DeathmatchGameModeClientTest {
protected:
    DeathmatchChallengeClientTest() : DeathmatchGameModeClientTest(120.0f, 12.0f) {}
};

// The shipped rules with a match long enough for two falls, and a mission any one combo completes.
class DeathmatchShippedChallengeTest : public DeathmatchGameModeClientTest {
protected:
    DeathmatchShippedChallengeTest() : DeathmatchGameModeClientTest(120.0f) {}
    void SetUp() override
    {
        DeathmatchGameModeClientTest::SetUp();
        m_mode->setMissionGroup({oneComboMission()});
    }
};

// The invitation to the challenge offers Start only while the challenge can still be played before the
// respawn: from "Back in 2" on, the entry Start sends would reach the host too late, so the invitation
// says it is too late in Start's place, the countdown stays on the screen
// beside it, and neither a click where Start stood nor Enter takes him anywhere. He comes back when
// his countdown ends, with no resources, as a fallen player does who plays no mission.
TEST_F(DeathmatchShippedChallengeTest, TooLateForTheChallengeTheInvitationSaysSoAndTakesNoStart)
{
    startWithABot();
    ASSERT_TRUE(playUntil([&] { return mode().isRoundLive() && m_mode->isRoundRunning(); }));
    fallAndAwaitTheInvitation();
    const tamsic::gui::GUI& howTo = *mode().getHowToMovie();
    const tamsic::gui::GUI& countdown = *mode().getDPCHud()->getRespawnTimer();
    EXPECT_TRUE(shows(howTo, "start"));
    EXPECT_FALSE(shows(howTo, "late"));
    const platform::gui::PixelRect start = onScreen(howTo, elementOf(howTo, "start"));
    const auto lastCount = [&] { return callsOf(countdown).back(); };

    ASSERT_TRUE(playUntil([&] {
        return lastCount() == "UpdateRespawnTimer " + std::to_string(DeathmatchGameModeClient::DPC_START_CLOSES_AT);
    }));
    EXPECT_TRUE(howTo.isVisible());
    EXPECT_FALSE(shows(howTo, "start"));
    EXPECT_TRUE(shows(howTo, "late"));
    EXPECT_TRUE(countdown.isVisible());

    clickAt(howTo, start);
    pressKey(platform::gfx::key::ENTER);
    EXPECT_FALSE(mode().isCameraSliding());
    EXPECT_TRUE(mode().isAtRoundOverView());
    EXPECT_TRUE(howTo.isVisible());
    EXPECT_FALSE(hostPlayer().isInDPC());

    // Down to the respawn the countdown stays with the invitation.
    bool countdownLost = false;
    ASSERT_TRUE(playUntil([&] {
        countdownLost = countdownLost || (howTo.isVisible() && !countdown.isVisible());
        return !hostPlayer().isDead();
    }));
    EXPECT_FALSE(countdownLost);
    EXPECT_FALSE(hostPlayer().isInDPC());
    for (const qv::ResourceKind kind : qv::RESOURCE_KINDS)
        EXPECT_EQ(hostPlayer().getResource(kind), 0);
    ASSERT_TRUE(playUntil([&] { return !mode().isDesaturationActive() && !howTo.isVisible(); }));
    EXPECT_EQ(modeErrors(), 0u);
}

// With the shipped rules a fallen player has time for the challenge. A Start three seconds after its
// invitation shows takes him onto the challenge's board with a whole mission's countdown and a second
// still to wait, "Back in" showing it there; he plays the mission's combo near the end of that wait
// and is back at once with its award. Fallen again, he leaves the invitation be and is back when the
// shipped wait is over.
TEST_F(DeathmatchShippedChallengeTest, AStartWithinThreeSecondsOfTheInvitationLeavesAWholeMissionOnTheBoard)
{
    const float wait = m_rules.getValue("DeathmatchAutoRespawnTime", 0.0f);
    const float countdown = m_rules.getValue("DPCMissionCountdownTime", 0.0f);
    startWithABot();
    ASSERT_TRUE(playUntil([&] { return mode().isRoundLive() && m_mode->isRoundRunning(); }));
    qv::ServerPlayer& own = hostPlayer();
    const tamsic::gui::GUI& howTo = *mode().getHowToMovie();
    const tamsic::gui::GUI& respawn = *mode().getDPCHud()->getRespawnTimer();
    // The seconds "Back in" was last told to show.
    const auto shownCount = [&] {
        const std::string prefix = "UpdateRespawnTimer ";
        const auto calls = callsOf(respawn);
        const auto last = std::find_if(calls.rbegin(), calls.rend(), [&](const std::string& call) { return call.starts_with(prefix); });
        return last == calls.rend() ? -1 : std::stoi(last->substr(prefix.size()));
    };

    fallAndAwaitTheInvitation();
    // The click's own steps (the pointer's move, then the press) make the rest of the three seconds.
    playFor(3.0f - 4.0f * STEP);
    ASSERT_TRUE(shows(howTo, "start"));
    clickAt(howTo, onScreen(howTo, elementOf(howTo, "start")));
    ASSERT_TRUE(playUntil([&] { return own.isInDPC(); }));
    ASSERT_TRUE(playUntil([&] { return !mode().isCameraSliding() && boardPlayable(*m_systems->puzzleModel); }));
    EXPECT_TRUE(mode().getDPCHud()->getChallenges()->isVisible());
    const tamsic::util::Timer& timer = *m_mode->getAutoRespawnTimer(own.getId());
    EXPECT_GE(timer.getRemaining(), countdown);
    // "Back in" shows on the board what is left: a whole mission's countdown and more.
    EXPECT_TRUE(respawn.isVisible());
    EXPECT_GE(shownCount(), static_cast<int>(countdown));
    EXPECT_LE(shownCount(), static_cast<int>(std::ceil(timer.getRemaining())) + 1);

    // He plays the mission as his wait nears its end.
    playFor(timer.getRemaining() - 1.5f);
    ASSERT_TRUE(own.isDead() && own.isInDPC());
    ASSERT_TRUE(playCombo(*m_systems->puzzleModel, [this](const std::function<bool()>& done) { return playUntil(done); }));
    ASSERT_TRUE(playUntil([&] { return !own.isDead(); }));
    const std::int32_t least = m_rules.getValue("DeathmatchDPCMinResources", 0);
    for (const qv::ResourceKind kind : qv::RESOURCE_KINDS)
        EXPECT_GE(own.getResource(kind), least) << qv::toWire(kind);
    const qv::Player& local = *m_own->client->getLocalPlayer();
    EXPECT_TRUE(playUntil([&] { return local.getResource(qv::ResourceKind::Attack) >= least; }));

    // Past his respawn's countdown he falls again and leaves the invitation be.
    ASSERT_TRUE(playUntil([&] { return !m_mode->hasRespawnCountdown(own.getId()); }));
    ASSERT_NO_FATAL_FAILURE(fall());
    int steps = 0;
    bool invited = false;
    // A second at a time, as playFor plays.
    while (own.isDead() && static_cast<float>(steps) * STEP < wait + 1.0f) {
        ASSERT_TRUE(playUntil([&] {
            ++steps;
            invited = invited || howTo.isVisible();
            return !own.isDead() || steps % 60 == 0;
        }));
    }
    EXPECT_TRUE(invited);
    EXPECT_FALSE(own.isDead());
    EXPECT_FALSE(own.isInDPC());
    EXPECT_NEAR(static_cast<float>(steps) * STEP, wait, 2.0f * STEP);
    EXPECT_EQ(modeErrors(), 0u);
}

// The shipped rules and missions with a match long enough for a fall at each second the invitation's
// Start is offered, played from the host's own client of a single-player game or as a LAN joiner.
class DeathmatchChallengeStartTest : public DeathmatchGameModeClientTest {
protected:
    // Start pressed at a second "Back in" shows, or (0) on the last frame that offers it, the one
    // before "Back in 2" comes; the player's link holds his packets that long after the press.
    struct StartPress {
        std::int32_t backIn = 0;
        float heldLink = 0.0f;
        bool enters = true;
    };

    explicit DeathmatchChallengeStartTest(bool ownIsHostPlayer) : DeathmatchGameModeClientTest(600.0f)
    {
        m_ownIsHostPlayer = ownIsHostPlayer;
        m_singlePlayer = ownIsHostPlayer;
    }

    // The seconds "Back in" was last told to show; -1 before any.
    std::int32_t shownBackIn() const
    {
        const std::string prefix = "UpdateRespawnTimer ";
        const auto calls = callsOf(*mode().getDPCHud()->getRespawnTimer());
        const auto last = std::find_if(calls.rbegin(), calls.rend(), [&](const std::string& call) { return call.starts_with(prefix); });
        return last == calls.rend() ? -1 : std::stoi(last->substr(prefix.size()));
    }

    // He falls, rests the pointer on the invitation's Start and presses it when the case says; then
    // either he is on the challenge's board with the host's mission, or the invitation says in
    // Start's place that it is too late and he comes back when his wait is over. The invitation never
    // closes on nothing. Taken onto the board, he completes the mission and is back.
    void pressStart(const StartPress& press)
    {
        SCOPED_TRACE("Back in " + std::to_string(press.backIn) + ", link held " + std::to_string(press.heldLink) + " s");
        qv::ServerPlayer& own = ownPlayer();
        ASSERT_TRUE(playUntil([&] {
            return !own.isDead() && !m_mode->hasRespawnCountdown(own.getId()) && !mode().isRespawning()
                && !mode().isRespawnPauseRunning() && !mode().isCameraSliding();
        }));
        ASSERT_NO_FATAL_FAILURE(fallAndAwaitTheInvitation());
        const tamsic::gui::GUI& howTo = *mode().getHowToMovie();
        const tamsic::gui::GUI& challenges = *mode().getDPCHud()->getChallenges();
        const platform::gui::PixelRect start = onScreen(howTo, elementOf(howTo, "start"));
        const auto x = static_cast<std::int32_t>(start.centreX());
        const auto y = static_cast<std::int32_t>(start.centreY());
        platform::gfx::Window& window = *m_systems->render->getWindowHandle();
        window.injectMouseMove(x, y);
        playSteps(2);
        testsupport::letButtonsStand(howTo.getMovieView());
        const tamsic::util::Timer& wait = *m_mode->getAutoRespawnTimer(own.getId());
        if (press.backIn > 0)
            ASSERT_TRUE(playUntil([&] { return shownBackIn() == press.backIn; }));
        else
            ASSERT_TRUE(playUntil([&] {
                return wait.getRemaining() <= static_cast<float>(DeathmatchGameModeClient::DPC_START_CLOSES_AT) + STEP;
            }));
        ASSERT_TRUE(shows(howTo, "start"));
        const float left = wait.getRemaining();

        window.injectMouseButton(0, platform::gfx::Window::Press::Down, x, y);
        window.injectMouseButton(0, platform::gfx::Window::Press::Up, x, y);
        m_systems->input->update(STEP);
        // The host plays on while the link holds what his client sends and is sent.
        int steps = 0;
        for (; static_cast<float>(steps) * STEP < press.heldLink; ++steps) {
            m_server->update(STEP);
            stepOthers();
        }
        bool closedOnNothing = false;
        ASSERT_TRUE(playUntil([&] {
            ++steps;
            closedOnNothing = closedOnNothing || (!howTo.isVisible() && own.isDead() && !own.isInDPC());
            const bool onBoard = own.isInDPC() && !mode().isCameraSliding() && challenges.isVisible();
            return onBoard || shows(howTo, "late") || !own.isDead();
        }));
        EXPECT_FALSE(closedOnNothing);
        if (!press.enters) {
            EXPECT_TRUE(shows(howTo, "late"));
            EXPECT_FALSE(own.isInDPC());
            ASSERT_TRUE(playUntil([&] {
                ++steps;
                EXPECT_TRUE(howTo.isVisible() || !own.isDead());
                return !own.isDead();
            }));
            EXPECT_NEAR(static_cast<float>(steps) * STEP, left, 3.0f * STEP);
            return;
        }
        ASSERT_TRUE(own.isInDPC());
        // On the board "Back in" tells him he has a whole mission's countdown.
        EXPECT_TRUE(mode().getDPCHud()->getRespawnTimer()->isVisible());
        EXPECT_GE(shownBackIn(), static_cast<std::int32_t>(m_rules.getValue("DPCMissionCountdownTime", 0.0f)));
        const qv::DPCMission* const mission = m_mode->getCurrentMission();
        ASSERT_NE(mission, nullptr);
        const auto calls = callsOf(challenges);
        const auto shown = std::find_if(calls.rbegin(), calls.rend(), [](const std::string& call) { return call.starts_with("SetDPCMission "); });
        ASSERT_NE(shown, calls.rend());
        EXPECT_TRUE(shown->starts_with("SetDPCMission " + std::to_string(mission->getMissionType()) + ", ")) << *shown;
        m_mode->getCurrentMission()->onMissionComplete(own.getId());
        ASSERT_TRUE(playUntil([&] { return !own.isDead(); }));
    }
};

class DeathmatchChallengeStartOnTheHostTest : public DeathmatchChallengeStartTest {
protected:
    DeathmatchChallengeStartOnTheHostTest() : DeathmatchChallengeStartTest(true) {}
};

class DeathmatchChallengeStartOverTheLanTest : public DeathmatchChallengeStartTest {
protected:
    DeathmatchChallengeStartOverTheLanTest() : DeathmatchChallengeStartTest(false) {}
};

// In a solo brawl the invitation's Start, pressed at any second it is offered down to its last frame,
// takes the player onto the challenge's board with its mission.
TEST_F(DeathmatchChallengeStartOnTheHostTest, EachOfferedStartEntersTheChallenge)
{
    startWithABot();
    ASSERT_TRUE(playUntil([&] { return mode().isRoundLive() && m_mode->isRoundRunning(); }));
    for (const std::int32_t backIn : {6, 5, 4, 3, 0})
        ASSERT_NO_FATAL_FAILURE(pressStart({.backIn = backIn}));
    EXPECT_EQ(modeErrors(), 0u);
}

// A player who joined another's game over the LAN: each offered Start enters as on the host. When his
// link holds his packets a while, a Start that reaches the host with a second of his wait left still
// enters, and one that reaches it later is refused by the host and says so in the invitation.
TEST_F(DeathmatchChallengeStartOverTheLanTest, EachOfferedStartEntersOrIsRefusedWithItsLine)
{
    startWithABot();
    ASSERT_TRUE(playUntil([&] { return mode().isRoundLive() && m_mode->isRoundRunning(); }));
    const StartPress presses[] = {{.backIn = 6}, {.backIn = 5}, {.backIn = 4}, {.backIn = 3}, {.backIn = 0},
        {.backIn = 6, .heldLink = 2.5f}, {.backIn = 3, .heldLink = 2.5f, .enters = false},
        {.backIn = 0, .heldLink = 1.5f, .enters = false}};
    for (const StartPress& press : presses)
        ASSERT_NO_FATAL_FAILURE(pressStart(press));
    EXPECT_EQ(modeErrors(), 0u);
}

// From his fall to his respawn a player always sees how long he has, and only counts the host gave:
// "Back in" on the camera's flight out to the invitation, beside it, on the flight onto the
// challenge's board and on the board with the lengthened wait above ten seconds; once another's
// completion holds his wait, the mission's countdown, which shows nothing before its first count; the
// held "Back in" again between that mission and the next, and down to his respawn.
TEST_F(DeathmatchShippedChallengeTest, FromHisFallToHisRespawnAPlayerSeesHowLongHeHas)
{
    startWithABot();
    ASSERT_TRUE(playUntil([&] { return mode().isRoundLive() && m_mode->isRoundRunning(); }));
    qv::ServerPlayer& own = hostPlayer();
    const qv::DPCHud& hud = *mode().getDPCHud();
    const tamsic::gui::GUI& respawn = *hud.getRespawnTimer();
    const tamsic::gui::GUI& missionTimer = *hud.getMissionTimer();
    const auto lastCall = [](const tamsic::gui::GUI& movie, const std::string& method) {
        const auto calls = callsOf(movie);
        const auto last = std::find_if(calls.rbegin(), calls.rend(), [&](const std::string& call) { return call.starts_with(method + " "); });
        return last == calls.rend() ? std::string() : *last;
    };
    // What the screen tells him of his time this frame, checked against the host, whose news takes a
    // step or two to arrive.
    std::string fault;
    std::set<std::string> seen;
    int sinceHostCountdown = 100;
    const auto look = [&] {
        const qv::DPCMission* const running = m_mode->getCurrentMission();
        sinceHostCountdown = running != nullptr && running->getRemaining() >= 0.0f ? 0 : sinceHostCountdown + 1;
        if (!fault.empty() || !own.isDead())
            return;
        const tamsic::util::Timer* const wait = m_mode->getAutoRespawnTimer(own.getId());
        const std::string backIn = lastCall(respawn, "UpdateRespawnTimer");
        const std::string mission = lastCall(missionTimer, "UpdateDPCTimer");
        if (respawn.isVisible()) {
            const auto told = static_cast<float>(std::stoi(backIn.substr(backIn.find(' ') + 1)));
            if (std::abs(told - std::ceil(wait->getRemaining())) > 1.0f)
                fault = backIn + " with " + std::to_string(wait->getRemaining()) + " s left";
            seen.insert(mode().isCameraSliding() ? "Back in, sliding" : told > 10.0f ? "Back in above ten" : "Back in");
        } else if (shows(missionTimer, "seconds")) {
            if (mission.empty() || sinceHostCountdown > 3)
                fault = "a mission countdown " + mission + " without one on the host";
            seen.insert("mission countdown");
        } else {
            fault = "no countdown";
        }
    };
    const auto watch = [&](const std::function<bool()>& done) {
        return playUntil([&] {
            look();
            return done();
        });
    };

    ASSERT_NO_FATAL_FAILURE(fall());
    ASSERT_TRUE(playUntil([&] { return !lastCall(respawn, "UpdateRespawnTimer").empty() && respawn.isVisible(); }));
    const tamsic::gui::GUI& howTo = *mode().getHowToMovie();
    ASSERT_TRUE(watch([&] { return howTo.isVisible(); }));
    clickAt(howTo, onScreen(howTo, elementOf(howTo, "start")));
    ASSERT_TRUE(watch([&] { return own.isInDPC() && !mode().isCameraSliding() && hud.getChallenges()->isVisible(); }));

    // The bot falls and completes the mission: his wait is held for the next one.
    qv::ServerPlayer* bot = nullptr;
    for (std::size_t i = 0; i < m_server->getNumPlayers(); ++i)
        if (m_server->getPlayerAt(i)->isBot())
            bot = m_server->getPlayerAt(i);
    ASSERT_NE(bot, nullptr);
    bot->applyDamage(own.getId(), 1000);
    m_mode->enterDPC(*bot);
    ASSERT_TRUE(bot->isInDPC());
    m_mode->getCurrentMission()->onMissionComplete(bot->getId());
    const tamsic::util::Timer& wait = *m_mode->getAutoRespawnTimer(own.getId());
    ASSERT_TRUE(watch([&] { return wait.isPaused(); }));
    ASSERT_TRUE(watch([&] { return !wait.isPaused(); }));
    ASSERT_TRUE(watch([&] { return !own.isDead(); }));
    EXPECT_EQ(fault, "");
    EXPECT_EQ(seen, (std::set<std::string>{"Back in, sliding", "Back in above ten", "Back in", "mission countdown"}));
    EXPECT_EQ(modeErrors(), 0u);
}

// A solo brawl with the shipped rules and missions, long enough for many falls; the bot holds its fire,
// so the player falls only when the test makes him.
class DeathmatchChallengeCompletionTest : public DeathmatchGameModeClientTest,
                                          public ::testing::WithParamInterface<std::uint32_t> {
protected:
    DeathmatchChallengeCompletionTest() : DeathmatchGameModeClientTest(300.0f) { m_singlePlayer = true; }

    // One fall: the mission he got and whether he completed it before his respawn.
    struct Fall {
        std::int32_t type = 0;
        std::int32_t value = 0;
        bool completed = false;
        float seconds = 0.0f;
    };

    // He falls, presses Start as soon as it can be taken, and on the challenge's board plays the
    // mission as the quick player does: each slide takes him the hand's time, and he blows up what
    // the slides brought together, until he is back.
    Fall playOneFall()
    {
        constexpr float HAND_SECONDS = 0.3f;
        qv::ServerPlayer& own = ownPlayer();
        Fall fall;
        EXPECT_TRUE(playUntil([&] {
            return !own.isDead() && !m_mode->hasRespawnCountdown(own.getId()) && !mode().isRespawning()
                && !mode().isRespawnPauseRunning() && !mode().isCameraSliding();
        }));
        this->fall();
        const tamsic::gui::GUI& howTo = *mode().getHowToMovie();
        EXPECT_TRUE(playUntil([&] { return howTo.isVisible(); }));
        clickAt(howTo, onScreen(howTo, elementOf(howTo, "start")));
        qv::PuzzleModel& model = *m_systems->puzzleModel;
        EXPECT_TRUE(playUntil([&] { return !own.isDead() || (own.isInDPC() && !mode().isCameraSliding() && boardPlayable(model)); }));
        const qv::DPCMission* const mission = m_mode->getCurrentMission();
        if (!own.isDead() || mission == nullptr)
            return fall;
        MissionView view{.type = mission->getMissionType(), .value = mission->getValue(), .kind = mission->getResourceType()};
        fall.type = view.type;
        fall.value = view.value;
        tamsic::util::Connection explosions = own.combosExploded.connect(
            [&view](qv::ServerPlayer&, const qv::DPCMission::ComboList& combos, std::int32_t chainStep) {
                if (chainStep != 0)
                    return;
                for (const qv::BoardCombo& combo : combos)
                    (combo.lines.empty() ? view.plainComboSeen : view.lineComboSeen) = true;
                view.inARow = static_cast<std::int32_t>(combos.size()) >= view.value ? view.inARow + 1 : 0;
            });
        int steps = 0;
        const auto play = [&](const std::function<bool()>& done) {
            return playUntil([&] {
                ++steps;
                return done() || !own.isDead();
            });
        };
        const auto wait = [&](float seconds) {
            int left = static_cast<int>(seconds / STEP);
            play([&] { return --left <= 0; });
        };
        while (own.isDead()) {
            const auto board = model.getBoard();
            const auto plan = board ? planMove(*board, view) : std::nullopt;
            for (const testsupport::LineSlide& slide : plan.value_or(std::vector<testsupport::LineSlide>{{true, 0, 1}})) {
                wait(HAND_SECONDS);
                if (!own.isDead() || !playSlide(model, slide, play))
                    break;
            }
            if (!own.isDead())
                break;
            if (board && board->hasCombo()) {
                model.explode();
                play([&] { return boardPlayable(model); });
            }
        }
        explosions.release();
        fall.seconds = static_cast<float>(steps) * STEP;
        fall.completed = own.getResource(qv::ResourceKind::Attack) >= m_rules.getValue("DeathmatchDPCMinResources", 0);
        return fall;
    }
};

// A quick player earns the challenge's award with the shipped rules and missions: falling in a round
// seeded by the case (its board and its missions), pressing Start as soon as it can be taken and playing
// each mission on the challenge's board with one or two slides a move, he completes one of them before
// his respawn. He does so at about seven falls in ten; the seed does not fix every step of a loopback
// match, so he is given up to eight falls, which a player that quick all but never needs.
TEST_P(DeathmatchChallengeCompletionTest, AQuickPlayerCompletesAShippedMissionBeforeHisRespawn)
{
    constexpr int MOST_FALLS = 8;
    m_mode->setSeedClock([] { return GetParam(); });
    tamsic::util::seedCRandom(GetParam());
    startWithABot();
    ASSERT_TRUE(playUntil([&] { return mode().isRoundLive() && m_mode->isRoundRunning(); }));
    for (std::size_t i = 0; i < m_server->getNumPlayers(); ++i)
        if (auto* const bot = dynamic_cast<qv::BotServerPlayer*>(m_server->getPlayerAt(i)))
            bot->setFiringEnabled(false);
    int completed = 0;
    int falls = 0;
    for (; falls < MOST_FALLS && completed == 0; ++falls) {
        const Fall fall = playOneFall();
        ASSERT_FALSE(HasFatalFailure());
        completed += fall.completed ? 1 : 0;
        std::printf("fall %d: %s %d %s after %.1f s on the board\n", falls + 1, qv::dpcMissionTypeName(fall.type), fall.value,
            fall.completed ? "completed" : "not completed", static_cast<double>(fall.seconds));
    }
    std::printf("completed after %d falls\n", falls);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(modeErrors(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Rounds, DeathmatchChallengeCompletionTest, ::testing::Values(20261218u, 86u, 87u, 4000000u, 1234u));

// A respawn that comes while the camera slides onto the challenge's board leaves the player at the
// overview over his own board, done with the respawn: no slide is left to make and none is waited
// for, so his next invitation stays up at the round-over view until he starts the challenge, and its
// Start takes him onto the challenge's board.
TEST_F(DeathmatchChallengeClientTest, ARespawnDuringTheSlideIntoTheChallengeLeavesThePlayerOnHisBoard)
{
    startWithABot();
    ASSERT_TRUE(playUntil([&] { return mode().isRoundLive() && m_mode->isRoundRunning(); }));
    fallAndAwaitTheInvitation();
    const tamsic::gui::GUI& howTo = *mode().getHowToMovie();
    clickAt(howTo, onScreen(howTo, elementOf(howTo, "start")));
    ASSERT_TRUE(mode().isCameraSliding());
    m_mode->respawnPlayer(hostPlayer().getId());
    ASSERT_TRUE(playUntil([&] { return !mode().isCameraSliding() && !mode().isRespawnPauseRunning(); }));
    EXPECT_FALSE(mode().isRespawning());
    EXPECT_FALSE(mode().isAtRoundOverView());
    EXPECT_FALSE(hostPlayer().isInDPC());

    // Past his protection, he falls again.
    ASSERT_TRUE(playUntil([&] { return !m_mode->hasRespawnCountdown(hostPlayer().getId()); }));
    fallAndAwaitTheInvitation();
    playSteps(static_cast<int>(qv::DeathmatchGameModeClient::RESPAWN_PAUSE_TIME / STEP) + 10);
    EXPECT_TRUE(howTo.isVisible());
    EXPECT_FALSE(mode().isCameraSliding());
    EXPECT_TRUE(mode().isAtRoundOverView());
    clickAt(howTo, onScreen(howTo, elementOf(howTo, "start")));
    ASSERT_TRUE(playUntil([&] { return hostPlayer().isInDPC() && !mode().isCameraSliding(); }));
    EXPECT_TRUE(mode().getDPCHud()->getChallenges()->isVisible());
    EXPECT_EQ(modeErrors(), 0u);
}

TEST_F(DeathmatchGameModeClientTest, ARespawnBeforeTheChallengeBoardComesBackWithoutASlide)
{
    startWithABot();
    ASSERT_TRUE(pumpUntil([&] { return mode().isRoundLive() && m_mode->isRoundRunning(); }));
    const std::uint8_t ownId = m_own->client->getLocalPlayer()->getId();
    // Dead, told of the challenge, not yet on its board: the respawn puts him straight back.
    qv::DeathmatchGameModeStats stats;
    stats.addPlayer(*m_own->client->getLocalPlayer());
    m_server->send(stats.challengeStartedMessage(ownId, {{.id = ownId, .score = 40}}), qv::GameServer::SEND_MODE);
    ASSERT_TRUE(pumpUntil([&] { return mode().isDesaturationActive() || modeErrors() > 0; }));
    hostSends(qv::msg::Game_DeathmatchPlayerRespawned, [&](NetworkMessage& m) { m.writeInt8(ownId); });
    ASSERT_TRUE(pumpUntil([&] { return !mode().isDesaturationActive(); }));
    EXPECT_TRUE(mode().isRespawnPauseRunning());
    EXPECT_FALSE(mode().isRespawning());
}

} // namespace
} // namespace clientmodetest

namespace clientmodetest {
namespace {

TEST_F(DeathmatchGameModeClientTest, LowHealthAndShieldCuesFollowTheLocalPlayersChanges)
{
    qv::Player& local = *m_own->client->getLocalPlayer();
    local.setStateFlags(qv::PLAYER_STATE_IN_ROUND);
    local.setHealth(40);
    const struct {
        std::int32_t health;
        bool active;
    } steps[] = {{32, true}, {20, true}, {35, false}, {40, false}, {0, false}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.health);
        local.setHealth(step.health);
        EXPECT_EQ(mode().isLowHealthCueActive(), step.active);
    }
    const auto shieldCues = [&] {
        const auto cues = m_systems->playedCues();
        return std::count(cues.begin(), cues.end(), qv::HealthCues::SHIELD_LOST_CUE);
    };
    local.setShield(50);
    local.setShield(20);
    EXPECT_EQ(shieldCues(), 0);
    local.setShield(0);
    EXPECT_EQ(shieldCues(), 1);
    local.setShield(10);
    EXPECT_EQ(shieldCues(), 1);
}

TEST_F(DeathmatchGameModeClientTest, AChallengeStartWithMoreEntriesThanPlayersOrPayloadIsDropped)
{
    const std::uint8_t ownId = m_own->client->getLocalPlayer()->getId();
    qv::PlayerStatsUpdateRecord<qv::RoundStatsForm::Deathmatch> stats;
    stats.player.id = ownId;
    for (const std::int32_t count : {1000, 7, 2, -1}) {
        NetworkMessage started(qv::msg::Game_DPChallengeStarted);
        qv::RecordWriter update(started);
        static_cast<void>(stats.serialize(update));
        started.writeInt32(count);
        started.writeInt8(ownId);
        started.writeInt32(40);
        mode().onDPChallengeStarted(started);
    }
    EXPECT_FALSE(mode().isDesaturationActive());
    EXPECT_EQ(modeErrors(), 4u);
}

TEST(DefaultGameModeClientRecords, TheResultsShowTheBrokenRecordsShuffledAndFilledToThree)
{
    qv::PlayerRecords before;
    qv::PlayerRecords after;
    auto pairs = qv::ResultsScreen::brokenRecords(before, after);
    EXPECT_EQ(pairs, (std::vector<std::pair<std::int32_t, float>>{{-1, 0.0f}, {-1, 0.0f}, {-1, 0.0f}}));
    before.setRecord(3, 5.0f);
    after.setRecord(3, 5.0f);
    after.setRecord(7, 9.0f);
    pairs = qv::ResultsScreen::brokenRecords(before, after);
    EXPECT_EQ(pairs, (std::vector<std::pair<std::int32_t, float>>{{7, 9.0f}, {-1, 0.0f}, {-1, 0.0f}}));
    for (std::int32_t i = 0; i < 5; ++i)
        after.setRecord(i + 10, static_cast<float>(i + 1));
    tamsic::util::seedCRandom(1);
    pairs = qv::ResultsScreen::brokenRecords(before, after);
    ASSERT_EQ(pairs.size(), 6u);
    std::vector<std::int32_t> indices;
    for (const auto& pair : pairs)
        indices.push_back(pair.first);
    std::sort(indices.begin(), indices.end());
    EXPECT_EQ(indices, (std::vector<std::int32_t>{7, 10, 11, 12, 13, 14}));
    tamsic::util::seedCRandom(1);
    EXPECT_EQ(qv::ResultsScreen::brokenRecords(before, after), pairs);
}

} // namespace
} // namespace clientmodetest
