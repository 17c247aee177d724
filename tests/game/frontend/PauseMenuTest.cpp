/*
 * Drives the pause menu through its Flash movie against a real loopback match, then checks what
 * the movie was told, what the server did and whether game input, volumes and the server's pause
 * state come back on closing. Tests call open() to build a menu for a chosen client, show it, and
 * act through movie commands or simulated clicks. Effects inside the program can be checked at
 * once, while requests to the server need the match pumped before their result shows. The menu
 * reads its client and server from the game context, which holds them without owning them, so a
 * menu must be gone before either is swapped or destroyed.
 */
#include "MenuFixture.h"

#include "game/context/ApplySettings.h"
#include "game/frontend/OptionsView.h"
#include "game/frontend/PauseMenu.h"
#include "platform/gui/InputEvent.h"
#include "platform/gui/MovieDef.h"
#include "game/host/match/BotServerPlayer.h"
#include "support/LoopbackMatch.h"
#include "support/StandingButtons.h"

#include <filesystem>

using namespace frontendtest;
using testsupport::LoopbackClient;
using testsupport::LoopbackMatch;
using tamsic::util::LogLevel;

namespace {

const std::string PAUSE = "PauseMenu.gfx";
const std::string OPTIONS_MOVIE = "Options.gfx";

// Wraps a pointer in a shared_ptr whose deleter does nothing, because the match or the fixture
// owns the object and must outlive every copy. A null pointer is accepted and gives a shared_ptr
// that tests false, which the construction failure test relies on.
template <typename T>
std::shared_ptr<T> borrowed(T* object)
{
    return std::shared_ptr<T>(object, [](T*) {});
}

// A game client whose player list a test may crowd beyond what a host would send.
class CrowdedClient : public qv::GameClient {
public:
    using GameClient::GameClient;
    // Writes straight into the client's own list, so the server never hears of the player.
    void addListed(const std::wstring& name, std::uint8_t id)
    {
        m_players.push_back(std::make_shared<qv::Player>(
            name, id, -1, qv::Player::Seat::Guest, qv::Player::Kind::Human));
    }
};

class PauseMenuTest : public MenuTest {
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        m_match = std::make_unique<LoopbackMatch<>>();
        m_host = m_match->join(L"Host", true);
        ASSERT_NE(m_host, nullptr);
    }

    // Takes things down in order of dependence: first the menu, then the context's borrowed
    // pointers, and only then the crowded client and the match they point into.
    void TearDown() override
    {
        m_menu.reset();
        if (m_game) {
            context().m_gameClient.reset();
            context().m_gameServer.reset();
        }
        m_crowded.reset();
        m_match.reset();
        MenuTest::TearDown();
    }

    // The menu of a player of the match; the server is this program's when it hosts.
    qv::PauseMenu& open(qv::GameClient* client, bool singlePlayer, bool hosting,
        qv::GameModeType mode = qv::GameModeType::Deathmatch)
    {
        // The previous menu is destroyed while the context still holds its own client and server,
        // since a menu that is still open resumes the server when it is destroyed.
        m_menu.reset();
        context().m_gameClient = borrowed(client);
        context().m_gameServer = hosting ? borrowed(&m_match->server) : nullptr;
        m_menu = std::make_unique<qv::PauseMenu>(
            context(), singlePlayer ? qv::PauseMenu::Game::SinglePlayer : qv::PauseMenu::Game::Multiplayer, mode);
        return *m_menu;
    }

    // Snapshots the input flag of each GUI in the system's order. Two snapshots compare
    // meaningfully only if the same GUIs exist at both moments.
    std::vector<bool> inputFlags() const
    {
        std::vector<bool> flags;
        for (const tamsic::gui::GUI* gui : m_game->getGUISystem()->getGUIs())
            flags.push_back(gui->isInputEnabled());
        return flags;
    }
    // Gives the arguments of the latest recorded call as text, or "none" if the movie has had no
    // such call since its records were last cleared.
    std::string last(const std::string& method) const
    {
        const auto found = calls(PAUSE, method);
        return found.empty() ? "none" : text(found.back());
    }
    void pump() const { testsupport::pumpFor(m_match->steps(), 20); }
    // Counts on the server, not in a client's list, so a bot appears here only once the request
    // has arrived and been handled. Human players fail the cast and are skipped.
    std::size_t bots(std::int32_t difficulty) const
    {
        std::size_t count = 0;
        for (std::size_t i = 0; i < m_match->server.getNumPlayers(); ++i)
            if (const auto* bot = dynamic_cast<const qv::BotServerPlayer*>(m_match->server.getPlayerAt(i)))
                count += bot->getDifficulty() == difficulty ? 1 : 0;
        return count;
    }
    // Picks a name inside the movie, which keeps it in its kickedPlayer variable until KickPlayer
    // is sent.
    void select(const std::string& name) const
    {
        movie(PAUSE)->invokeMethod("SelectKickedPlayer", "%s", name);
    }
    std::size_t elementIndex(const std::string& id) const
    {
        const auto& elements = view(PAUSE).definition().data().elements;
        const auto found = std::find_if(elements.begin(), elements.end(), [&](const auto& e) { return e.id == id; });
        EXPECT_NE(found, elements.end()) << id;
        return static_cast<std::size_t>(found - elements.begin());
    }
    bool shown(const std::string& id) const { return view(PAUSE).isShown(elementIndex(id)); }
    // A click on the button, shown or not, where the movie lays it out.
    void press(const std::string& id) const
    {
        testsupport::letButtonsStand(view(PAUSE));
        const platform::gui::PixelRect rect = view(PAUSE).layout()[elementIndex(id)];
        platform::gui::InputEvent event;
        event.x = static_cast<std::int32_t>(rect.centreX());
        event.y = static_cast<std::int32_t>(rect.centreY());
        // Press and release land on the same point, the centre of the element, so together they
        // make one click.
        for (const auto type : {platform::gui::EventType::MouseDown, platform::gui::EventType::MouseUp}) {
            event.type = type;
            view(PAUSE).handleEvent(event);
        }
    }

    // Members are destroyed in reverse order, so the menu goes before the crowded client and the
    // match even without the explicit resets.
    std::unique_ptr<LoopbackMatch<>> m_match;
    LoopbackClient* m_host = nullptr;
    std::unique_ptr<CrowdedClient> m_crowded;
    std::unique_ptr<qv::PauseMenu> m_menu;
};

// Runs the same two openings for both kinds of game. The server pauses only in single player;
// input and volume are treated alike in both.
TEST_F(PauseMenuTest, TwoOpeningsWithTheOptionsBetweenGiveEverythingBack)
{
    for (const bool singlePlayer : {true, false}) {
        SCOPED_TRACE(singlePlayer ? "single player" : "multiplayer");
        qv::PauseMenu& menu = open(m_host->client(), singlePlayer, true);
        live().m_musicVolume = 0.75f;
        live().m_soundVolume = 0.5f;
        qv::applySoundSettings(context());
        context().pushGameInputDisabled(); // someone else holds the gate already
        // The push leaves an entry on the stack and the flag is then set back to true by hand.
        // Closing must therefore return to this depth and value; simply emptying the stack would
        // fail the checks below.
        context().m_gameInputEnabled = true;
        const std::vector<bool> flags = inputFlags();
        const std::size_t stack = context().m_gameInputEnabledStack.size();

        // The first cycle opens and closes directly and the second goes by way of the options.
        // Running both on one menu shows that the first closing left nothing behind.
        for (int cycle = 0; cycle < 2; ++cycle) {
            SCOPED_TRACE(cycle);
            EXPECT_FALSE(m_match->server.isPaused());
            menu.show();
            EXPECT_TRUE(menu.isOpen() && menu.isMenuVisible() && !menu.isOptionsVisible());
            EXPECT_EQ(m_match->server.isPaused(), singlePlayer);
            EXPECT_FALSE(context().m_gameInputEnabled);
            // While the menu is open, its movie is the only GUI that takes input.
            for (tamsic::gui::GUI* gui : m_game->getGUISystem()->getGUIs())
                EXPECT_EQ(gui->isInputEnabled(), gui == movie(PAUSE)) << gui->getName();
            finishFades();
            // An open menu lowers both channels to a quarter of their setting: 0.5 becomes 0.125
            // and 0.75 becomes 0.1875. The fades must finish first, or a level in between would be
            // read.
            EXPECT_FLOAT_EQ(audible("sfx/ingame"), 0.125f);
            EXPECT_FLOAT_EQ(audible("music"), 0.1875f);

            if (cycle == 1) {
                send(PAUSE, "OptionsMenu");
                EXPECT_TRUE(menu.isOpen() && !menu.isMenuVisible() && menu.isOptionsVisible());
                EXPECT_TRUE(movie(OPTIONS_MOVIE)->isInputEnabled());
                EXPECT_EQ(m_match->server.isPaused(), singlePlayer);
                send(OPTIONS_MOVIE, "SoundOptionsActive");
                send(OPTIONS_MOVIE, "Back");
                EXPECT_TRUE(menu.isMenuVisible() && !menu.isOptionsVisible());
                EXPECT_FALSE(movie(OPTIONS_MOVIE)->isInputEnabled());
                finishFades();
                // Coming back from the sound options must return to the lowered levels, not the
                // full ones, because the pause menu is still open.
                EXPECT_FLOAT_EQ(audible("sfx/ingame"), 0.125f);
                EXPECT_FLOAT_EQ(audible("music"), 0.1875f);
            }

            send(PAUSE, "ResumeGame");
            EXPECT_FALSE(menu.isOpen());
            EXPECT_FALSE(m_match->server.isPaused());
            EXPECT_TRUE(context().m_gameInputEnabled);
            EXPECT_EQ(context().m_gameInputEnabledStack.size(), stack);
            EXPECT_EQ(inputFlags(), flags);
            finishFades();
            EXPECT_FLOAT_EQ(audible("sfx/ingame"), 0.5f);
            EXPECT_FLOAT_EQ(audible("music"), 0.75f);
        }
        // A closed menu closes nothing more.
        menu.hide();
        EXPECT_EQ(context().m_gameInputEnabledStack.size(), stack);
        // Removes the entry pushed at the start of this round, so the next round starts from the
        // same depth.
        context().popGameInput();
    }
}

TEST_F(PauseMenuTest, TheHostSeesItsOpponentsAndEveryoneItsRank)
{
    ASSERT_NE(m_match->join(L"Bea"), nullptr);
    LoopbackClient* const cid = m_match->join(L"Cid");
    ASSERT_NE(cid, nullptr);

    qv::PauseMenu& menu = open(m_host->client(), false, true);
    menu.show();
    // The arguments are the opponent count, five name slots with unused ones blank, and a closing
    // 5 that stays the same however many opponents there are. The host itself is not listed.
    EXPECT_EQ(last("NumberOfOpponents"), "2, Bea, Cid, , , , 5");
    EXPECT_EQ(last("SetAddAIEnabled"), "0");
    EXPECT_EQ(last("PlayerRank"), "0");

    // A player joining while open is shown at the next update, without a restart of the movie.
    select("Cid");
    // Clearing the records lets the next checks tell new calls from those made by show(). The join
    // alone sends nothing; update() notices the change, and a second update() with no change stays
    // silent.
    view(PAUSE).clearRecords();
    ASSERT_NE(m_match->join(L"Dee"), nullptr);
    EXPECT_TRUE(calls(PAUSE, "NumberOfOpponents").empty());
    menu.update(0.0f);
    EXPECT_EQ(last("NumberOfOpponents"), "3, Bea, Cid, Dee, , , 5");
    // The name picked earlier is still there, which shows that the list was refreshed in the
    // running movie.
    EXPECT_EQ(view(PAUSE).getVariable("kickedPlayer"), u"Cid");
    view(PAUSE).clearRecords();
    menu.update(0.0f);
    EXPECT_TRUE(calls(PAUSE, "NumberOfOpponents").empty());
    // Every opening starts the movie afresh.
    menu.hide();
    menu.show();
    EXPECT_EQ(view(PAUSE).getVariable("kickedPlayer"), u"");

    struct Case {
        qv::GameClient* client;
        bool singlePlayer;
        bool hosting;
        qv::GameModeType mode;
        const char* rank;
        bool opponents;
        // The movie offers to kick the first opponent: never in the tutorial, whose one opponent is its bot.
        bool kickShown;
    };
    // The opponent list is sent only in the rows that host. Rank is 0 for the host and 1 for the
    // guest in Deathmatch, while the Tutorial gives 3 to both.
    const Case cases[] = {
        {m_host->client(), true, true, qv::GameModeType::Deathmatch, "0", true, true},
        {cid->client(), false, false, qv::GameModeType::Deathmatch, "1", false, false},
        {m_host->client(), true, true, qv::GameModeType::Tutorial, "3", true, false},
        {cid->client(), false, false, qv::GameModeType::Tutorial, "3", false, false},
    };
    // Hides the fixture's function of the same name within this test; an unknown id records a
    // failure and counts as not shown.
    const auto shown = [this](const std::string& id) {
        const auto& elements = view(PAUSE).definition().data().elements;
        for (std::size_t i = 0; i < elements.size(); ++i) {
            if (elements[i].id == id)
                return view(PAUSE).isShown(i);
        }
        ADD_FAILURE() << "no element " << id;
        return false;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rank);
        open(c.client, c.singlePlayer, c.hosting, c.mode).show();
        EXPECT_EQ(last("PlayerRank"), c.rank);
        EXPECT_EQ(calls(PAUSE, "NumberOfOpponents").empty(), !c.opponents);
        EXPECT_EQ(shown("kick1"), c.kickShown);
    }
}

TEST_F(PauseMenuTest, AHostListLongerThanTheMovieFillsFiveNames)
{
    // This program's own client joins as host; its list then holds more players than a match may.
    m_menu.reset();
    // The existing clients leave and the server is pumped to process that before the new host
    // joins. From here on m_host must not be used.
    m_match->clients.clear();
    testsupport::pumpFor(m_match->steps(), 10);
    qv::GameClient::Settings settings;
    settings.host = "127.0.0.1";
    settings.port = m_match->port();
    settings.playerName = L"Crowd";
    settings.isHostPlayer = true;
    m_crowded = std::make_unique<CrowdedClient>(settings);
    // Set before the first pumping, so the server already knows the address when it handles this
    // client's join.
    m_match->server.getSession()->setOwnClientAddress(m_crowded->getSession()->getLocalAddress());
    // This client is not among the match's own clients, so its update is passed in as an extra
    // step; otherwise it would never get its local player.
    ASSERT_TRUE(m_match->pumpUntil([&] { return m_crowded->getLocalPlayer() != nullptr; },
                                   {[this] { m_crowded->update(testsupport::MATCH_STEP); }}));
    ASSERT_TRUE(m_crowded->getLocalPlayer()->isHost());
    // Ids 20 to 25 make six opponents, one more than the movie has name slots for.
    for (std::uint8_t id = 20; id < 26; ++id)
        m_crowded->addListed(L"P" + std::to_wstring(id), id);

    open(m_crowded.get(), false, true).show();
    // The count stays at the true 6 while the names stop after the fifth, so P25 is counted but
    // not named.
    EXPECT_EQ(last("NumberOfOpponents"), "6, P20, P21, P22, P23, P24, 5");
}

TEST_F(PauseMenuTest, TheHostAddsBotsAndKicksByNameOnTheServer)
{
    LoopbackClient* const bea = m_match->join(L"Bea");
    ASSERT_NE(bea, nullptr);
    qv::PauseMenu& menu = open(m_host->client(), false, true);
    menu.show();

    // Adding is off: the menu offers no bot, and a click where its button would be sends nothing.
    EXPECT_FALSE(shown("addHardBot"));
    m_log.clear();
    view(PAUSE).clearRecords();
    press("addHardBot");
    // Gives a wrongly sent request time to reach the server; without it the unchanged player count
    // would prove nothing.
    pump();
    EXPECT_TRUE(view(PAUSE).sentCommands().empty());
    EXPECT_EQ(m_match->server.getNumPlayers(), 2u);
    menu.setAddAIEnabled(true);
    menu.setAddAIEnabled(true);
    // Setting the same value twice reaches the movie once, counted since the records were cleared
    // above.
    EXPECT_EQ(calls(PAUSE, "SetAddAIEnabled").size(), 1u);
    EXPECT_EQ(last("SetAddAIEnabled"), "1");

    // A button for each kind of bot adds one of its kind, the menu staying open.
    const std::pair<const char*, std::int32_t> buttons[] = {{"addEasyBot", 0}, {"addMediumBot", 1}, {"addHardBot", 2}};
    for (const auto& [button, kind] : buttons) {
        SCOPED_TRACE(button);
        EXPECT_TRUE(shown(button));
        press(button);
        // The bot appears only after the request has travelled to the server, hence the wait. The
        // binding is copied into a capture of its own because C++17 lambdas cannot capture
        // structured bindings directly.
        ASSERT_TRUE(m_match->pumpUntil([&, kind = kind] { return bots(kind) == 1; }));
        EXPECT_TRUE(menu.isOpen());
    }
    // Host and Bea plus one bot of each of the three kinds.
    EXPECT_EQ(m_match->server.getNumPlayers(), 5u);
    EXPECT_TRUE(m_log.at(LogLevel::Error).empty());

    // A client of another host asks nothing of the server.
    m_menu.reset();
    // Bea's menu is opened with no server in the context, as on a machine that does not host.
    open(bea->client(), false, false).show();
    select("Host");
    m_log.clear();
    send(PAUSE, "KickPlayer");
    pump();
    EXPECT_FALSE(m_log.contains(L"onPlayerKickRequest"));
    EXPECT_NE(m_match->player(L"Host"), nullptr);

    open(m_host->client(), false, true).show();
    // A name that matches no player must send no request either. The log was last cleared before
    // Bea's attempt, so this check covers both attempts.
    select("Nobody");
    send(PAUSE, "KickPlayer");
    pump();
    EXPECT_FALSE(m_log.contains(L"onPlayerKickRequest"));
    select("Bea");
    send(PAUSE, "KickPlayer");
    EXPECT_TRUE(m_match->pumpUntil([&] { return m_match->player(L"Bea") == nullptr; }));
    EXPECT_NE(m_match->player(L"Host"), nullptr);
    EXPECT_TRUE(m_menu->isOpen());
}

TEST_F(PauseMenuTest, QuittingSignalsWhileTheGameIsStillPaused)
{
    qv::PauseMenu& menu = open(m_host->client(), true, true);
    menu.show();
    std::vector<bool> atQuit;
    // Samples the state inside the signal itself: the menu is still open, the server still paused
    // and game input still off. Once send() returns, all three have been reversed. If the signal
    // never fired, the vector would stay empty and the comparison would fail.
    const tamsic::util::Connection connection = menu.quitGame.connect(
        [&] { atQuit = {menu.isOpen(), m_match->server.isPaused(), context().m_gameInputEnabled}; });
    send(PAUSE, "QuitGame");
    EXPECT_EQ(atQuit, (std::vector<bool>{true, true, false}));
    EXPECT_FALSE(menu.isOpen());
    EXPECT_FALSE(m_match->server.isPaused());
    EXPECT_TRUE(context().m_gameInputEnabled);
}

TEST_F(PauseMenuTest, DestroyedWhileOpenItGivesEverythingBack)
{
    live().m_musicVolume = 0.5f;
    qv::applySoundSettings(context());
    // Taken before the menu exists and compared after it is destroyed, so the menu's own movies
    // appear in neither snapshot.
    const std::vector<bool> flags = inputFlags();
    qv::PauseMenu& menu = open(m_host->client(), true, true);
    menu.show();
    send(PAUSE, "OptionsMenu");
    send(OPTIONS_MOVIE, "SoundOptionsActive");
    // Moves the music slider without leaving the options. Destroying the menu drops this change,
    // so the music ends at the applied 0.5 and not at 0.25.
    send(OPTIONS_MOVIE, "MusicVolume", "0.25");
    finishFades();
    EXPECT_TRUE(playing("global/test/testMusic"));

    // The destructor alone has to undo both layers, the options with their test music and the
    // pause menu beneath them, with no Back or ResumeGame sent first.
    m_menu.reset();
    EXPECT_FALSE(m_match->server.isPaused());
    EXPECT_TRUE(context().m_gameInputEnabled);
    EXPECT_TRUE(context().m_gameInputEnabledStack.empty());
    EXPECT_EQ(inputFlags(), flags);
    EXPECT_FALSE(playing("global/test/testMusic"));
    finishFades();
    EXPECT_FLOAT_EQ(audible("sfx/ingame"), 1.0f);
    EXPECT_FLOAT_EQ(audible("music"), 0.5f);
}

TEST_F(PauseMenuTest, AMissingMovieOrClientFailsTheConstruction)
{
    struct Case {
        bool withClient;
        const char* message;
    };
    const Case cases[] = {
        {true, "PauseMenu::PauseMenu() - Unable to load gui: data/gui/PauseMenu.gfx"},
        {false, "PauseMenu::PauseMenu() - no game client"},
    };
    // The movie stays missing for both cases. The second still expects the client message, so the
    // constructor must check for a client before it loads the movie.
    std::filesystem::remove("data/gui/PauseMenu.gfx");
    for (const Case& c : cases) {
        try {
            // When the constructor throws, the assignment in open() never happens and m_menu stays
            // empty, so the next case and TearDown find no half-built menu.
            open(c.withClient ? m_host->client() : nullptr, false, true);
            ADD_FAILURE() << "no exception";
        } catch (const tamsic::util::Exception& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

} // namespace
