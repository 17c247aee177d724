/*
 * Runs a client game mode against a host in the same process and checks what reaches its movies,
 * log, camera and profile, and what reaches the host. The fixture sets up the systems and the
 * host. join() then adds this process's client and its mode, and has to come before mode(),
 * pumpUntil(), pumpFor() and startGame(), which all go through m_own. Messages sent by either side
 * take effect only after pumping, so tests wait for a condition, or pump a fixed number of rounds
 * to show that nothing happened. Movies are judged by their recorded calls, which tests clear
 * before the step that interests them.
 */
#include "ClientModeFixture.h"

#include "engine/core/LogLimiter.h"
#include "engine/core/MathUtil.h"
#include "engine/core/TextConversion.h"
#include "game/client/modes/InGameMenu.h"
#include "game/shared/ChatLine.h"
#include "game/shared/DefaultGameModeStats.h"
#include "game/shared/GameMessages.h"
#include "game/shared/Player.h"
#include "game/profile/PlayerProfileFiles.h"
#include "game/board/Board.h"
#include "game/client/world/Globe.h"
#include "platform/gui/MovieDef.h"
#include "platform/gui/MovieLayout.h"
#include "platform/gui/MovieParser.h"
#include "platform/gui/MovieView.h"
#include "platform/gui/Utf.h"
#include "support/GameDataFiles.h"
#include "support/LoopbackMatch.h"
#include "support/MovieFiles.h"
#include "support/StandingButtons.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <set>

namespace clientmodetest {
namespace {

using qv::BaseGameModeClient;
using qv::RoundCamera;
using tamsic::network::NetworkMessage;

// The base layer alone, with the statistics the loopback host writes.
class PlainClientMode : public BaseGameModeClient {
public:
    using BaseGameModeClient::BaseGameModeClient;
    using BaseGameModeClient::getGlobe;
    using BaseGameModeClient::onLobbyState;
    // Asks only for a local player, so the number of opponents does not enter into it and a host
    // alone in the lobby passes.
    bool canStart() override { return getLocalPlayer() != nullptr; }
    qv::GameModeType getGameModeType() const override { return qv::GameModeType::Deathmatch; }
    void createStats() override { setStats(std::make_shared<qv::DefaultGameModeStats>()); }
};

class BaseGameModeClientTest : public ::testing::Test {
protected:
    // Stops short of joining, so that a test can first rewrite or remove a movie file and choose
    // the kind of game.
    void SetUp() override
    {
        m_systems = std::make_unique<ClientSystems>();
        m_match = std::make_unique<testsupport::LoopbackMatch<>>([](tamsic::util::ConfigFile&) {});
        m_profile.setName(L"Own");
    }
    void TearDown() override
    {
        // The own client goes first: its mode was built on references into m_systems and holds the
        // address of m_profile.
        m_own.reset();
        // Needs the host, the other clients and the context's game client all still alive, so it
        // stands before their resets.
        EXPECT_TRUE(testsupport::closeAndFinishGoodbyes(
            m_match->server, gameClients(m_systems->context->m_gameClient.get(), m_match->clients), STEP));
        // Dropped by hand while the host still exists; leaving it to m_systems would let it
        // outlive the host.
        m_systems->context->m_gameClient.reset();
        m_match.reset();
        m_systems.reset();
    }

    // The host's own player joins from this process's game client, with its mode.
    void join(bool singlePlayer = false, bool countdownMovie = true)
    {
        // Has to happen before the mode is built below, as the mode then comes up with no
        // countdown movie.
        if (!countdownMovie)
            std::filesystem::remove("data/gui/SetCountDownTime.gfx");
        m_own = std::make_unique<JoinedClient<PlainClientMode>>(*m_systems, m_match->server, L"Own", true,
            [this, singlePlayer](const qv::GameSettingsRecord& record) {
                // Only the client's copy of the record is changed. The mode believes it is in a
                // single-player game while the host's own settings stay as they were.
                qv::GameSettingsRecord settings = record;
                settings.singlePlayerGame = singlePlayer;
                auto mode = std::make_unique<PlainClientMode>(*m_systems->context, *m_systems->gameView,
                    *m_systems->puzzleModel, nullptr, *m_systems->puzzleView, settings, &m_profile);
                // Reads m_clockMs afresh at each call, so this clock stands still until a test
                // adds to it, however many steps are pumped.
                mode->setClock([this] { return m_clockMs; });
                // Keeps the menu the mode is given, so a test can open it directly, and the game
                // it was asked for, so a test can check it.
                mode->setMenuFactory([this](qv::GameContext&, qv::InGameMenu::Game game, qv::GameModeType) {
                    m_menuGame = game;
                    m_menu = std::make_shared<ScriptedMenu>();
                    return m_menu;
                });
                return mode;
            });
        // Three things become true at different moments: the mode exists, the host knows the
        // player, and the client has its local player. Tests use all three straight after join().
        ASSERT_TRUE(pumpUntil([&] { return m_own->mode && m_match->player(L"Own") && m_own->client->getLocalPlayer(); }));
    }

    // The host, the other players' clients, then this process's client.
    bool pumpUntil(const std::function<bool()>& done)
    {
        return m_match->pumpUntil(done, {[this] { m_own->step(); }});
    }
    // For showing that something does not happen, where there is no condition to wait for.
    void pumpFor(int rounds) { testsupport::pumpFor(m_match->steps({[this] { m_own->step(); }}), rounds); }
    // Lines of the client modes at Error level.
    std::size_t modeErrors() const { return m_log.count(tamsic::util::LogLevel::Error, L"GameModeClient"); }

    // A message from the host to every client.
    void hostSends(std::uint32_t id, const std::function<void(NetworkMessage&)>& write)
    {
        // The body is exactly what the callback writes, so a test can leave fields out or send
        // values the host would not produce.
        NetworkMessage message(id);
        write(message);
        m_match->server.send(message, qv::GameServer::SEND_MODE);
    }

    // Readies the host player and starts the game: the round starts on the client.
    void startGame()
    {
        // The start is requested only once the host shows the player as ready. The last wait runs
        // through the whole countdown, so on return the round is live.
        NetworkMessage ready(qv::msg::Game_PlayerChangeReadyRequest);
        ready.writeBool(true);
        m_own->client->send(ready, qv::GameClient::SEND_MODE);
        ASSERT_TRUE(pumpUntil([&] { return m_match->player(L"Own")->isReady(); }));
        m_own->client->requestGameStart();
        ASSERT_TRUE(pumpUntil([&] { return mode().isRoundLive(); }));
    }

    PlainClientMode& mode() const { return *m_own->mode; }
    tamsic::gui::GUI& movie(const std::shared_ptr<tamsic::gui::GUI>& m) const { return *m; }

    // The first three are pointers so that TearDown can end them in its own order rather than in
    // reverse order of declaration.
    std::unique_ptr<ClientSystems> m_systems;
    std::unique_ptr<testsupport::LoopbackMatch<>> m_match;
    // Null until join() has run.
    std::unique_ptr<JoinedClient<PlainClientMode>> m_own;
    std::shared_ptr<ScriptedMenu> m_menu;
    // The game the mode said its menu serves.
    std::optional<qv::InGameMenu::Game> m_menuGame;
    // The mode works on this object itself, so tests read its changes here, and it has to outlive
    // m_own.
    qv::PlayerProfile m_profile;
    // Milliseconds, moved only by tests.
    std::uint32_t m_clockMs = 1000;
    // Collects over the whole test, so error counts add up from join() onwards unless a test
    // clears it.
    testsupport::LogCapture m_log;
};

TEST(BaseGameModeClientMath, TheSlideEasesAndTheLookAtRotationLooksAtTheTarget)
{
    EXPECT_FLOAT_EQ(RoundCamera::slideCurve(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(RoundCamera::slideCurve(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(RoundCamera::slideCurve(1.0f), 1.0f);
    // The input is clamped at 1. Without that the curve would fall again past its end: at 1.5 it
    // gives 3 * 2.25 - 2 * 3.375 = 0, which would put the camera back at its start.
    EXPECT_FLOAT_EQ(RoundCamera::slideCurve(1.5f), 1.0f);
    // The curve is 3t² - 2t³: at 0.25 that is 0.1875 - 0.03125 = 0.15625, a slow start compared
    // with a straight line.
    EXPECT_NEAR(RoundCamera::slideCurve(0.25f), 0.15625f, 1e-6f);

    // The first view looks straight back, half a turn from +z, and the third straight up. An axis
    // found by a cross product vanishes there, with +z in the first and with +y in the third, so
    // these are the cases a change is likeliest to break.
    const struct {
        tamsic::util::Vector3 eye;
        tamsic::util::Vector3 target;
    } views[] = {{{0, 0, 1}, {0, 0, -400}}, {{0, 20, -120}, {0, 70, -200}}, {{0, 0, 0}, {0, 10, 0}}, {{3, 1, 2}, {-5, 4, 9}}};
    for (const auto& view : views) {
        const tamsic::util::Quaternion q = RoundCamera::lookAtRotation(view.eye, view.target);
        tamsic::util::Vector3 expected = view.target - view.eye;
        tamsic::util::normalizeVec3(expected);
        // Forward is +z in the camera's own axes. Only the direction is compared, so the roll
        // around it is left open.
        const tamsic::util::Vector3 forward = tamsic::util::rotateVector(q, {0, 0, 1});
        EXPECT_NEAR(forward.x, expected.x, 1e-4f);
        EXPECT_NEAR(forward.y, expected.y, 1e-4f);
        EXPECT_NEAR(forward.z, expected.z, 1e-4f);
    }
    // Just the characters <, > and $ are taken out; letters and the slash of a tag stay, which is
    // why a tag leaves its name behind.
    EXPECT_EQ(BaseGameModeClient::stripMarkup(L"<b>a$b</b> c"), L"bab/b c");
}

TEST_F(BaseGameModeClientTest, JoiningFillsTheLobbyAndReportsTheClientFullyConnected)
{
    join();
    EXPECT_EQ(m_menuGame, qv::InGameMenu::Game::Multiplayer);
    const auto lobby = mode().getLobbyMovie();
    ASSERT_TRUE(lobby);
    EXPECT_TRUE(lobby->isVisible());
    // The calls recorded since the lobby was loaded: a run of AddLocation first, then the state of
    // the lobby.
    std::vector<std::string> calls = callsOf(*lobby);
    const auto firstOther = std::find_if(calls.begin(), calls.end(), [](const std::string& call) {
        return call.rfind("AddLocation ", 0) != 0;
    });
    EXPECT_NE(firstOther, calls.begin());
    // base() of a reverse iterator points one past the element found, so one is taken off to start
    // the comparison at "IsHost 1" itself.
    const auto lastFill = std::find(calls.rbegin(), calls.rend(), "IsHost 1").base() - 1;
    // Then every place open: the game takes six.
    EXPECT_EQ(std::vector<std::string>(lastFill, calls.end()),
              (std::vector<std::string>{"IsHost 1", "SetActiveLocation 0", "SetPlayerReady 0, 0", "SetGameMode 0, 0",
                                        "ActivateStartButton 1", "ActivateStartButton 1", "SetPlaceClosed 0, 0",
                                        "SetPlaceClosed 1, 0", "SetPlaceClosed 2, 0", "SetPlaceClosed 3, 0",
                                        "SetPlaceClosed 4, 0", "SetPlaceClosed 5, 0"}));
    // One "IsHost 1" means the lobby was filled once while joining, not again for each message
    // that arrived.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "IsHost 1"), 1);
    EXPECT_GT(m_systems->starts("global/music/LobbyMusic"), 0);
    EXPECT_TRUE(pumpUntil([&] { return m_match->server.getHostPlayer() != nullptr; }));
    EXPECT_EQ(modeErrors(), 0u);
}

// A single-player game takes nobody else: whatever its player limit, the lobby reads every place its
// players do not hold as closed, and none as open.
TEST_F(BaseGameModeClientTest, ASinglePlayerLobbyClosesEveryPlaceItsPlayersDoNotHold)
{
    join(true);
    const auto lobby = mode().getLobbyMovie();
    ASSERT_TRUE(lobby);
    // Place 5 is the last one set when the lobby is filled, so once it reads closed the others can
    // be read without more waiting.
    ASSERT_TRUE(pumpUntil([&] { return lobby->getMovieView().getVariable("closed.5") == u"1"; }));
    for (const char* island : {"1", "2", "3", "4", "5"})
        EXPECT_EQ(lobby->getMovieView().getVariable(std::string("closed.") + island), u"1") << island;
    // Place 0 is the player's own, so it is held and not closed.
    EXPECT_EQ(lobby->getMovieView().getVariable("closed.0"), u"0");
}

// Every player's name stands on his island's row of the lobby, his own first, bots among them; a
// player who leaves frees his row; names are shown without the movies' markup.
TEST_F(BaseGameModeClientTest, TheLobbyNamesEveryPlayerOnHisIslandsRow)
{
    join();
    const auto lobby = mode().getLobbyMovie();
    ASSERT_TRUE(lobby);
    m_match->mode->addBots(2, 0);
    m_match->join(L"<b>Other</b>");
    // Four players: the host's own, two bots and the guest.
    ASSERT_TRUE(pumpUntil([&] { return m_own->client->getNumPlayers() == 4; }));
    const platform::gui::MovieView& view = lobby->getMovieView();
    // The row follows from the player's slot on the globe, not from his position in the player
    // list, so it also serves for a player object taken from the host.
    const auto rowOf = [&](const qv::Player& player) {
        return "name." + std::to_string(mode().getGlobe()->getIslandIndex(player.getGlobeSlot()));
    };
    // Gathers the rows in use. Four different ones at the end prove that no two players share a
    // row.
    std::set<std::string> rows;
    for (std::size_t i = 0; i < m_own->client->getNumPlayers(); ++i) {
        const qv::Player& player = *m_own->client->getPlayerAt(i);
        SCOPED_TRACE(tamsic::util::toNarrow(player.getName()));
        const std::wstring shown = BaseGameModeClient::stripMarkup(player.getName());
        // Names are wide strings and movie variables are UTF-16, hence the way through UTF-8.
        EXPECT_EQ(view.getVariable(rowOf(player)), platform::gui::utf8ToUtf16(tamsic::util::wideToUtf8(shown)));
        rows.insert(rowOf(player));
    }
    EXPECT_EQ(rows.size(), 4u);
    EXPECT_EQ(view.getVariable("name.0"), u"Own");
    EXPECT_EQ(view.getVariable(rowOf(*m_match->player(L"<b>Other</b>"))), u"bOther/b");

    // Worked out while the guest is still on the host, since his player object is needed for it.
    const std::string otherRow = rowOf(*m_match->player(L"<b>Other</b>"));
    // The guest joined last, so he is at the back; destroying his client is how he leaves.
    m_match->clients.pop_back();
    ASSERT_TRUE(pumpUntil([&] { return m_own->client->getNumPlayers() == 3; }));
    EXPECT_EQ(view.getVariable(otherRow), u"");
    // Shown again, the lobby is filled afresh with those who stayed.
    mode().onLobbyState();
    EXPECT_EQ(view.getVariable("name.0"), u"Own");
    EXPECT_EQ(view.getVariable(otherRow), u"");
    EXPECT_EQ(modeErrors(), 0u);
}

TEST_F(BaseGameModeClientTest, TheCountdownShowsFourTwiceFillsTheBoardAndGoesLiveInTheStepOfItsZero)
{
    join();
    const auto countdown = mode().getCountdownMovie();
    ASSERT_TRUE(countdown);
    clearCalls(*countdown);
    startGame();
    // The list ends with 0 because pumping stopped as soon as the round was live: had it gone live
    // a step before the zero, that call would be missing. The second argument of SetGameMode is 0
    // here and 1 in a single-player game.
    EXPECT_EQ(callsOf(*countdown), (std::vector<std::string>{"SetGameMode 0, 0", "SetCountDownTime 4", "SetCountDownTime 4",
                                                            "SetCountDownTime 3", "SetCountDownTime 2",
                                                            "SetCountDownTime 1", "SetCountDownTime 0"}));
    // Pumping stopped on the round going live and not on the state of the board, so either a full
    // or an already active board is accepted.
    EXPECT_TRUE(m_systems->puzzleModel->getBoard()->isFull() || m_systems->puzzleModel->getBoard()->isActive());
    EXPECT_EQ(m_systems->starts("global/sfx/puzzle/BlockSpawnInit"), 1);
    EXPECT_EQ(m_systems->playedCues(), std::vector<std::int32_t>{1});
    // Before the first round the camera stays where it was put.
    EXPECT_FALSE(mode().isCameraSliding());
}

// A single-player game's countdown names the match as the single-player screen and its lobby did.
TEST_F(BaseGameModeClientTest, ASinglePlayerGamesCountdownIsToldItIsOne)
{
    join(true);
    const auto countdown = mode().getCountdownMovie();
    ASSERT_TRUE(countdown);
    clearCalls(*countdown);
    // Called directly, so the countdown begins without a ready request or a start on the host.
    mode().onRoundCountdownStarted();
    // Guards the front() below, which has no meaning on an empty list.
    ASSERT_FALSE(callsOf(*countdown).empty());
    EXPECT_EQ(callsOf(*countdown).front(), "SetGameMode 0, 1");
}

TEST_F(BaseGameModeClientTest, WithoutTheCountdownMovieTheBoardIsStillFilledAndTheRoundGoesLive)
{
    join(false, false);
    EXPECT_FALSE(mode().getCountdownMovie());
    startGame();
    EXPECT_EQ(m_systems->starts("global/sfx/puzzle/BlockSpawnInit"), 1);
    // Pumps on, because the board may become full only some steps after the round has gone live.
    EXPECT_TRUE(pumpUntil([&] { return m_systems->puzzleModel->getBoard()->isFull(); }));
}

TEST_F(BaseGameModeClientTest, ChatGoesToTheHostAndBackWithMarkupAndLineBreakingCharactersStrippedFromWhatTheHostSends)
{
    // The line the player typed: the chat movie blocks the markup characters of its own input.
    testsupport::writeMovie("data/gui/Chat.gfx",
        {1024, 160, 30.0f, 1, true,
         "method AddChatMessage nothing\nmethod AddStatusMessage nothing\nmethod GetLatestMessage value hello all\n"});
    // Joins only after the file is written, so the chat movie loaded is the one whose
    // GetLatestMessage returns "hello all".
    join();
    const auto chat = mode().getChatMovie();
    ASSERT_TRUE(chat);
    // The command carries no text. The mode asks the movie for the typed line, sends it to the
    // host and shows it when it comes back under the sender's name.
    chat->getMovieView().sendCommand("Send", "");
    ASSERT_TRUE(pumpUntil([&] {
        const auto calls = callsOf(*chat);
        return std::find(calls.begin(), calls.end(), "AddChatMessage Own, hello all") != calls.end();
    }));
    clearCalls(*chat);
    const std::uint8_t ownId = m_own->client->getLocalPlayer()->getId();
    hostSends(qv::msg::Game_ChatMessage, [&](NetworkMessage& m) {
        m.writeInt8(ownId);
        m.writeWString(L"<font size='99'>$hi</font>");
    });
    hostSends(qv::msg::Game_ChatMessage, [&](NetworkMessage& m) {
        m.writeInt8(77); // nobody
        m.writeWString(L"ghost");
    });
    // A sender but no text: the message ends before its second field.
    hostSends(qv::msg::Game_ChatMessage, [&](NetworkMessage& m) { m.writeInt8(ownId); });
    // A host that relays a line as it came: shown as the host should have relayed it.
    hostSends(qv::msg::Game_ChatMessage, [&](NetworkMessage& m) {
        m.writeInt8(ownId);
        m.writeWString(L"a\r\nOwn: b\u202E\x1B" + std::wstring(200, L'c'));
    });
    // The two bad messages should leave no chat line, so there is nothing to wait for and a fixed
    // number of rounds is pumped.
    pumpFor(30);
    // The carriage return, line feed, direction override U+202E and escape character are dropped,
    // which leaves the 7 characters "aOwn: b". The run of c then fills the line up to the limit,
    // so the cut is counted after the stripping.
    const std::string cut = "aOwn: b" + std::string(qv::MAX_CHAT_LINE_LENGTH - 7, 'c');
    EXPECT_EQ(callsOf(*chat),
        (std::vector<std::string>{"AddChatMessage Own, font size='99'hi/font", "AddChatMessage Own, " + cut}));
    // The unknown sender and the missing text together leave one error line.
    EXPECT_EQ(modeErrors(), 1u);
}

// The host cuts a chat line to the length the chat's own field takes.
TEST(ChatLineTest, TheLongestLineIsWhatTheChatsFieldTakes)
{
    // Read from the source tree, since the copy in the working directory is one that tests
    // overwrite.
    const std::string text = testsupport::readDataFile((std::filesystem::path(QV_SOURCE_DIR) / "data/gui/Chat.gfx").string());
    platform::gui::MovieData data;
    std::string error;
    ASSERT_TRUE(platform::gui::MovieParser::parse(std::vector<std::uint8_t>(text.begin(), text.end()), data, error)) << error;
    const auto entry = std::find_if(data.elements.begin(), data.elements.end(),
        [](const platform::gui::ElementDefinition& element) { return element.id == "entry"; });
    ASSERT_NE(entry, data.elements.end());
    // The two limits have to be changed together, or the host would cut lines the field lets a
    // player type.
    EXPECT_EQ(entry->maxLength, qv::MAX_CHAT_LINE_LENGTH);
}

TEST_F(BaseGameModeClientTest, SpectateCodesShowTheirMovies)
{
    join();
    const auto text = mode().getSpectateMovie();
    const auto quick = mode().getSpectateQuickmenu();
    ASSERT_TRUE(text && quick);
    const float inf = std::numeric_limits<float>::infinity();
    // What the host sends and what should then be seen. The time 7.9 reaches the quick menu as 7,
    // cut and not rounded. The codes shown all differ from one case to the next, and the wait
    // below relies on that: with a repeated code it would end before the new message had arrived.
    const struct {
        std::int32_t code;
        float time;
        bool textShown;
        bool quickShown;
        std::int32_t shownCode;
    } cases[] = {
        {0, 7.9f, true, true, 1}, // the host sees 1
        {2, 7.9f, true, false, 2},
        {9, 7.9f, true, false, 9},
        {10, 7.9f, true, false, 10},
        {11, 7.9f, true, false, 11},
        {12, 7.9f, true, false, 12},
        {3, 7.9f, true, true, 3},
        {-1, 7.9f, false, false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Hidden first, so that a movie left open by the previous case cannot pass for one shown
        // by this code, and cleared after that, so that only calls caused by the message count.
        text->hide(tamsic::gui::HiddenMovie::Stops);
        quick->hide(tamsic::gui::HiddenMovie::Stops);
        clearCalls(*text);
        clearCalls(*quick);
        hostSends(qv::msg::Game_SpectateStateUpdate, [&](NetworkMessage& m) {
            m.writeInt8(0);
            m.writeInt32(5);
            m.writeFloat(c.time);
            m.writeInt8(6);
            m.writeInt8(c.code);
        });
        ASSERT_TRUE(pumpUntil([&] { return mode().getSpectateCode() == c.shownCode; }));
        EXPECT_EQ(text->isVisible(), c.textShown);
        EXPECT_EQ(quick->isVisible(), c.quickShown);
        if (c.textShown) {
            EXPECT_EQ(callsOf(*text), std::vector<std::string>{"SetSpectateText " + std::to_string(c.shownCode)});
        }
        if (c.quickShown) {
            // The arguments come from the message in another order: the time as 7, then the 6
            // written after it, then the 5 written before it. The last one is 0 here and 1 in a
            // single-player game.
            EXPECT_EQ(callsOf(*quick), std::vector<std::string>{"SetSpectateGuiState 0, 7, 6, 5, 0"});
        }
    }
    // Out of range or not finite: dropped with one line each, no movie moved.
    clearCalls(*text);
    // The codes -1 and 12 were accepted above, so -2 and 13 lie just outside on either side. The
    // third has a good code and fails by its time alone.
    for (const auto& [code, time] : std::vector<std::pair<std::int32_t, float>>{{13, 1.0f}, {-2, 1.0f}, {4, inf}})
        // Copied into the lambda by name: clang before 16 cannot capture a structured binding.
        hostSends(qv::msg::Game_SpectateStateUpdate, [code = code, time = time](NetworkMessage& m) {
            m.writeInt8(0);
            m.writeInt32(0);
            m.writeFloat(time);
            m.writeInt8(6);
            m.writeInt8(code);
        });
    // Ends after its first field and adds the fourth error line to the three from the loop.
    hostSends(qv::msg::Game_SpectateStateUpdate, [&](NetworkMessage& m) { m.writeInt8(0); });
    pumpFor(30);
    EXPECT_TRUE(callsOf(*text).empty());
    // Still the code of the last good case, so no refused message was stored in part.
    EXPECT_EQ(mode().getSpectateCode(), -1);
    EXPECT_EQ(modeErrors(), 4u);
}

// The host reports a single-player lobby as full, and such a game's rounds leave nobody watching: no
// spectate line shows, whatever the code, and the quick menu, which takes the round's length for the
// pause menu, shows only with it.
TEST_F(BaseGameModeClientTest, ASinglePlayerGameShowsNoSpectateMovie)
{
    join(true);
    const auto text = mode().getSpectateMovie();
    const auto quick = mode().getSpectateQuickmenu();
    ASSERT_TRUE(text && quick);
    clearCalls(*text);
    clearCalls(*quick);
    for (const std::int32_t code : {2, 0, 5, 11, 12, -1}) {
        SCOPED_TRACE(code);
        hostSends(qv::msg::Game_SpectateStateUpdate, [&](NetworkMessage& m) {
            m.writeInt8(0);
            m.writeInt32(0);
            m.writeFloat(3.0f);
            m.writeInt8(6);
            m.writeInt8(code);
        });
        // Code 0 stays 0 here, whereas in the multiplayer lobby the host's player gets 1 for it.
        ASSERT_TRUE(pumpUntil([&] { return mode().getSpectateCode() == code; }));
        // A few more steps, in case a movie would be shown by an update rather than by the message
        // itself.
        for (int i = 0; i < 3; ++i)
            mode().updateClient(STEP);
        EXPECT_FALSE(text->isVisible());
        EXPECT_FALSE(quick->isVisible());
    }
    EXPECT_TRUE(callsOf(*text).empty());
    // Six updates leave five calls. They are all alike because the messages differ only in the
    // code: 3.0 as 3, then the 6, then the 0, and 1 for a single-player game.
    EXPECT_EQ(callsOf(*quick), std::vector<std::string>(5, "SetSpectateGuiState 0, 3, 6, 0, 1"));
}

TEST_F(BaseGameModeClientTest, LobbyCommandsReachTheHostOnlyWhileTheLobbyIsShown)
{
    join();
    const auto lobby = mode().getLobbyMovie();
    ASSERT_TRUE(lobby && lobby->isVisible());
    // The movie counts cities from 1 and the player's city counts from 0, so "3" becomes city 2.
    lobby->getMovieView().sendCommand("ChangeLocation", "3");
    ASSERT_TRUE(pumpUntil([&] { return m_match->player(L"Own")->getCity() == 2; }));
    // None of these is a whole number. "4x" must not be read as 4, which would move the player to
    // city 3.
    for (const char* argument : {"x", "4x", ""})
        lobby->getMovieView().sendCommand("ChangeLocation", argument);
    // Sent after the bad arguments, it also serves as a marker: once the host shows the player as
    // ready, his city is checked to be still 2.
    lobby->getMovieView().sendCommand("Ready", "");
    ASSERT_TRUE(pumpUntil([&] { return m_match->player(L"Own")->isReady(); }));
    EXPECT_EQ(m_match->player(L"Own")->getCity(), 2);
    lobby->hide(tamsic::gui::HiddenMovie::Stops);
    // The movie can still send commands while hidden, so it is the mode that has to ignore them.
    lobby->getMovieView().sendCommand("UnReady", "");
    lobby->getMovieView().sendCommand("Disconnect", "");
    pumpFor(30);
    EXPECT_TRUE(m_match->player(L"Own")->isReady());
    EXPECT_FALSE(m_own->leaving);
    lobby->show();
    lobby->getMovieView().sendCommand("Disconnect", "");
    // One step of the own client is enough, as leaving is noted on this side without an answer
    // from the host.
    m_own->step();
    EXPECT_TRUE(m_own->leaving);
}

// A mouse click on a city's row of the lobby's list, as the player makes it: the host moves him there
// and the lobby names the city he now has.
class LobbyCityClickTest : public BaseGameModeClientTest {
protected:
    // Finds the list's second row on screen from the movie's own definition and clicks it, so the
    // test holds if the layout moves. Needs a list of exactly two rows and a player who starts in
    // city 0.
    void clickMansionAndSeeItPicked(bool singlePlayer)
    {
        join(singlePlayer);
        platform::gui::MovieView& view = mode().getLobbyMovie()->getMovieView();
        const platform::gui::MovieData& data = view.definition().data();
        // Gives the number of elements when the id is not found, which the assertion on the list
        // checks before the index is used.
        const auto indexOf = [&](const std::string& id) {
            const auto found = std::find_if(data.elements.begin(), data.elements.end(), [&](const auto& e) { return e.id == id; });
            return static_cast<std::size_t>(found - data.elements.begin());
        };
        const std::size_t list = indexOf("cityList");
        ASSERT_LT(list, data.elements.size());
        ASSERT_EQ(view.rows("cityList").size(), 2u);
        ASSERT_EQ(m_match->player(L"Own")->getCity(), 0);
        platform::gui::Viewport viewport;
        view.getViewport(viewport);
        // The definition gives the height in the movie's own units; the scale for the current
        // viewport turns it into pixels, as the layout's rectangles are.
        const float rowHeight = static_cast<float>(data.elements[list].rowHeight) *
                                platform::gui::MovieLayout::scale(data, static_cast<float>(viewport.width),
                                                                  static_cast<float>(viewport.height));
        const platform::gui::PixelRect rect = view.layout()[list];
        testsupport::letButtonsStand(view);
        platform::gui::InputEvent click;
        // The middle of the list across, and one and a half rows down for the middle of the second
        // row: with rows of 40 pixels that is 60, between 40 and 80.
        click.x = static_cast<std::int32_t>(rect.x + rect.width / 2.0f);
        click.y = static_cast<std::int32_t>(rect.y + rowHeight * 1.5f); // the second row: Mansion
        // A click takes both a press and a release at the same spot.
        for (const auto type : {platform::gui::EventType::MouseDown, platform::gui::EventType::MouseUp}) {
            click.type = type;
            view.handleEvent(click);
        }
        ASSERT_TRUE(pumpUntil([&] { return m_match->player(L"Own")->getCity() == 1; }));
        EXPECT_EQ(m_own->client->getLocalPlayer()->getCity(), 1);
        EXPECT_EQ(view.getVariable("activeLocation"), u"1");
        EXPECT_EQ(view.elementText(indexOf("activeName")), u"$Gui_CityName1"); // no translator here: the text's name
    }
};

TEST_F(LobbyCityClickTest, InAGameAlone) { clickMansionAndSeeItPicked(true); }

TEST_F(LobbyCityClickTest, InAHostedGame) { clickMansionAndSeeItPicked(false); }

TEST_F(BaseGameModeClientTest, RoundProfileRecordsMergeAsMaximaAndBrokenOnesAreDropped)
{
    join();
    m_profile.getRecords().setRecord(0, 10.0f);
    m_profile.getRecords().setRecord(1, 50.0f);
    // Writes a full set of twenty records: the two given, then each later one with its own index
    // as value, so record 19 is 19.
    const auto sendRecords = [&](float first, float second) {
        hostSends(qv::msg::Game_RoundProfileStats, [&](NetworkMessage& m) {
            m.writeFloat(first);
            m.writeFloat(second);
            for (int i = 2; i < 20; ++i)
                m.writeFloat(static_cast<float>(i));
        });
    };
    // Merged one by one: 30 beats the 10 held, while 20 loses to the 50 held.
    sendRecords(30.0f, 20.0f);
    ASSERT_TRUE(pumpUntil([&] { return m_profile.getRecords().getRecord(0) == 30.0f; }));
    EXPECT_EQ(m_profile.getRecords().getRecord(1), 50.0f);
    EXPECT_EQ(m_profile.getRecords().getRecord(19), 19.0f);
    // Still 10, so the records from before the round are a copy taken before the merge.
    EXPECT_EQ(mode().getRecordsBeforeRound().getRecord(0), 10.0f);
    // A second apart, so that each line is the first of its reason in its second.
    const auto refusedWithALine = [&](const std::function<void()>& send) {
        *m_own->logTime += tamsic::util::LogLimiter::INTERVAL_MILLISECONDS;
        // Compared with the count before sending, so exactly one new line is asked for each time.
        const std::size_t before = modeErrors();
        send();
        return pumpUntil([&] { return modeErrors() == before + 1; });
    };
    // The second value, 99, is good and would beat 50. It must not be merged either, so a message
    // is checked as a whole before any record changes.
    for (const float broken : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -1.0f})
        EXPECT_TRUE(refusedWithALine([&] { sendRecords(broken, 99.0f); })) << broken;
    // The one value present would beat 30, but the message ends there and so changes nothing.
    EXPECT_TRUE(refusedWithALine(
        [&] { hostSends(qv::msg::Game_RoundProfileStats, [&](NetworkMessage& m) { m.writeFloat(1000.0f); }); }));
    pumpFor(40);
    EXPECT_EQ(m_profile.getRecords().getRecord(0), 30.0f);
    EXPECT_EQ(m_profile.getRecords().getRecord(1), 50.0f);
    EXPECT_EQ(modeErrors(), 4u);
}

// A round end that does not read is dropped with one line naming the handler and why: the round goes
// on and the statistics stay as they were.
TEST_F(BaseGameModeClientTest, ARoundEndThatDoesNotReadIsDroppedWithOneLine)
{
    join();
    startGame();
    const std::int32_t roundCount = mode().getStats()->getRoundCount();
    // A count of 7 is refused by itself, before any player is read. A count of 2 passes, and the
    // reading then fails at the first player's name, since the body holds a single byte after the
    // count.
    const struct {
        std::int32_t count;
        const wchar_t* line;
    } cases[] = {
        {7, L"BaseGameModeClient::onRoundEnded() - players: a count of 7 is more than the record takes, message dropped"},
        {2, L"BaseGameModeClient::onRoundEnded() - cut short at name, message dropped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        m_log.clear();
        hostSends(qv::msg::Game_GameRoundEnded, [&](NetworkMessage& m) {
            // One more than the present count, so a message applied in part would show in the
            // statistics checked below.
            m.writeInt32(roundCount + 1);
            m.writeInt32(9);
            m.writeInt32(c.count);
            m.writeInt8(1);
        });
        ASSERT_TRUE(pumpUntil([&] { return !m_log.at(tamsic::util::LogLevel::Error).empty(); }));
        // The wait ends at the first error; these rounds give a second line the chance to appear.
        pumpFor(10);
        EXPECT_EQ(m_log.at(tamsic::util::LogLevel::Error), std::vector<std::wstring>{c.line});
        EXPECT_TRUE(mode().isRoundLive());
        EXPECT_EQ(mode().getStats()->getRoundCount(), roundCount);
    }
}

TEST_F(BaseGameModeClientTest, ARoundPlayedCountsTimeRoundsAndCityInTheProfile)
{
    join();
    testsupport::LoopbackClient* const guest = m_match->join(L"Guest");
    ASSERT_NE(guest, nullptr);
    guest->send(qv::msg::Game_PlayerChangeReadyRequest, [](NetworkMessage& m) { m.writeBool(true); });
    startGame();
    // The clock has stood still until now, so this is the whole time played: 12500 milliseconds
    // count as 12 full seconds.
    m_clockMs += 12500;
    // The last but one player leaves: the round is over.
    guest->leave();
    ASSERT_TRUE(pumpUntil([&] { return mode().isRoundEndingOrEnded(); }));
    EXPECT_EQ(m_profile.getPlayTime(), 12);
    EXPECT_EQ(m_profile.getRoundsPlayed(), 1);
    EXPECT_EQ(m_profile.getCityPlayCount(m_own->client->getLocalPlayer()->getCity()), 1);
}

TEST_F(BaseGameModeClientTest, ASinglePlayerPauseStopsEverythingAndAMultiplayerMenuDoesNot)
{
    join(true);
    ASSERT_TRUE(m_menu);
    EXPECT_EQ(m_menuGame, qv::InGameMenu::Game::SinglePlayer);
    m_own->client->send(NetworkMessage(qv::msg::Game_PlayerChangeReadyRequest), qv::GameClient::SEND_MODE);
    m_menu->show();
    EXPECT_TRUE(mode().isPauseMenuOpen());
    // The countdown is begun with the menu already open, and its first calls are cleared below, so
    // whatever is recorded later would come from the paused steps.
    mode().onRoundCountdownStarted();
    const auto countdown = mode().getCountdownMovie();
    clearCalls(*countdown);
    for (int i = 0; i < 400; ++i)
        EXPECT_FALSE(mode().updateClient(STEP));
    EXPECT_TRUE(callsOf(*countdown).empty());
    EXPECT_FALSE(mode().isRoundLive());
    mode().togglePauseMenu();
    EXPECT_FALSE(mode().isPauseMenuOpen());
    // The same number of steps as above now brings the round live, which shows that it was the
    // pause and not too short a wait that held it back.
    for (int i = 0; i < 400 && !mode().isRoundLive(); ++i)
        mode().updateClient(STEP);
    EXPECT_TRUE(mode().isRoundLive());
}

TEST_F(BaseGameModeClientTest, TheCameraSlidesOutAtTheRoundEndAndBackOnRestartThenShowsTheLobby)
{
    join();
    // The view before any slide. Ahead of the first round a start slide must leave it exactly as
    // it is.
    const tamsic::util::Matrix4 before = m_systems->context->m_viewMatrix;
    mode().startCameraRoundStartSlide();
    mode().updateClient(STEP);
    EXPECT_FALSE(mode().isCameraSliding());
    EXPECT_EQ(m_systems->context->m_viewMatrix, before);

    mode().startCameraGameRoundOverSlide();
    // True from the moment the slide begins, not only when the camera has arrived.
    EXPECT_TRUE(mode().isAtRoundOverView());
    // About half of the slide. The eye rises from y 0 to y 20 and the curve gives 0.5 at its
    // middle, so y should be near 10.
    for (int i = 0; i < 62; ++i)
        mode().updateClient(STEP);
    EXPECT_TRUE(mode().isCameraSliding());
    const tamsic::util::Vector3 middle = mode().getCameraEye();
    EXPECT_NEAR(middle.y, 10.0f, 0.5f);
    for (int i = 0; i < 80; ++i)
        mode().updateClient(STEP);
    EXPECT_FALSE(mode().isCameraSliding());
    // Compared exactly: the slide has to end on its target itself and not on a value close to it.
    EXPECT_EQ(mode().getCameraEye(), (tamsic::util::Vector3{0.0f, 20.0f, -120.0f}));
    EXPECT_NE(m_systems->context->m_viewMatrix, before);

    // Hidden so that finding it visible at the end proves the restart showed it again.
    mode().getLobbyMovie()->hide(tamsic::gui::HiddenMovie::Stops);
    mode().onGameRestarted();
    EXPECT_TRUE(mode().isCameraSliding());
    for (int i = 0; i < 130; ++i)
        mode().updateClient(STEP);
    EXPECT_FALSE(mode().isCameraSliding());
    EXPECT_EQ(mode().getCameraEye(), (tamsic::util::Vector3{0.0f, 0.0f, 1.0f}));
    EXPECT_TRUE(mode().getLobbyMovie()->isVisible());
}

TEST_F(BaseGameModeClientTest, TheLocalPlayerKickedMidRoundLeavesAModeThatStillSteps)
{
    join();
    startGame();
    // Taken now, because the local player is gone once the kick has arrived.
    const std::uint8_t ownId = m_own->client->getLocalPlayer()->getId();
    hostSends(qv::msg::Game_PlayerKicked, [&](NetworkMessage& m) { m.writeInt8(ownId); });
    ASSERT_TRUE(pumpUntil([&] { return m_own->client->getLocalPlayer() == nullptr; }));
    // Steps a live round with no local player, which anything reached from updateClient() has to
    // allow for.
    for (int i = 0; i < 200; ++i)
        mode().updateClient(STEP);
    // Both are called directly and must also cope with a null local player.
    mode().onRoundEnded();
    mode().onGameRestarted();
    EXPECT_FALSE(mode().isLeaving());
}

} // namespace
} // namespace clientmodetest
