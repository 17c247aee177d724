#include "driver/BoardPlanner.h"
#include "driver/MovieScript.h"
#include "driver/SpeedClock.h"

#include "support/ChildExit.h"
#include "support/FreeUdpPort.h"
#include "support/GameDataFiles.h"
#include "support/LoopbackMasterServer.h"
#include "support/Pump.h"
#include "support/TempWorkspace.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qvdriver::ScriptLine;

TEST(MovieScriptTest, LinesAreReadOrRefusedWithTheirNumber)
{
    const qvdriver::MovieScript script = qvdriver::parseMovieScript(
        "# the host\n\nlimit 30\nspeed 4\nwait steps 10\nwait shown MainMenu.gfx\n"
        "wait call ServerList.gfx AddGame Host's game\nwait log A player has left\n"
        "send ServerList.gfx JoinGame $1,$2\ncall ProfileMenu.gfx EnterProfileName Two Words\nkey 27\npad 5\n"
        "hide SetCountDownTime.gfx\nlockstep\n");
    ASSERT_EQ(script.error, "");
    ASSERT_EQ(script.lines.size(), 12u);
    EXPECT_EQ(script.lines[0].kind, ScriptLine::Kind::Limit);
    EXPECT_EQ(script.lines[0].lineNumber, 3);
    EXPECT_EQ(script.lines[1].number, 4);
    EXPECT_EQ(script.lines[4].movie, "ServerList.gfx");
    EXPECT_EQ(script.lines[4].name, "AddGame");
    EXPECT_EQ(script.lines[4].text, "Host's game");
    EXPECT_EQ(script.lines[5].text, "A player has left");
    EXPECT_EQ(script.lines[7].text, "Two Words");
    EXPECT_EQ(script.lines[9].kind, ScriptLine::Kind::Pad);
    EXPECT_EQ(script.lines[10].kind, ScriptLine::Kind::Hide);
    EXPECT_EQ(script.lines[10].movie, "SetCountDownTime.gfx");
    EXPECT_EQ(script.lines[11].kind, ScriptLine::Kind::Lockstep);

    const std::pair<const char*, const char*> faults[] = {
        {"wait steps 1\njump 3\n", "line 2: unknown line: jump 3"},
        {"limit 0\n", "line 1: limit takes one number from 1 to 600"},
        {"limit 601\n", "line 1: limit takes one number from 1 to 600"},
        {"speed 2x\n", "line 1: speed takes one number from 1 to 16"},
        {"wait steps -1\n", "line 1: wait steps takes one number from 0 to 1000000"},
        {"wait shown\n", "line 1: wait shown takes a movie"},
        {"wait call ServerList.gfx\n", "line 1: wait call takes a movie, a method and maybe a text"},
        {"wait forever\n", "line 1: unknown wait: wait forever"},
        {"send MainMenu.gfx\n", "line 1: send takes a movie, a name and maybe a text"},
        {"key\n", "line 1: key takes one number from 0 to 255"},
        {"hide\n", "line 1: hide takes a movie"},
        {"hide A.gfx B.gfx\n", "line 1: hide takes a movie"},
        {"lockstep 2\n", "line 1: lockstep takes nothing more"},
    };
    for (const auto& [text, error] : faults) {
        const qvdriver::MovieScript refused = qvdriver::parseMovieScript(text);
        EXPECT_EQ(refused.error.substr(0, std::string(error).size()), error) << text;
        EXPECT_TRUE(refused.lines.empty()) << text;
    }
}

// Typed text keeps its inner blanks and its UTF-8; a press is a key code like a key line's.
TEST(MovieScriptTest, PressAndTextLinesAreReadOrRefused)
{
    const qvdriver::MovieScript script = qvdriver::parseMovieScript("press 13\ntext  J\u00e9r\u00f4me and  Ann \ntext x\n");
    ASSERT_EQ(script.error, "");
    ASSERT_EQ(script.lines.size(), 3u);
    EXPECT_EQ(script.lines[0].kind, ScriptLine::Kind::Press);
    EXPECT_EQ(script.lines[0].number, 13);
    EXPECT_EQ(script.lines[1].kind, ScriptLine::Kind::Text);
    EXPECT_EQ(script.lines[1].text, "J\u00e9r\u00f4me and  Ann");
    EXPECT_EQ(script.lines[2].text, "x");

    const std::pair<std::string, const char*> faults[] = {
        {"press\n", "line 1: press takes one number from 0 to 255"},
        {"press 256\n", "line 1: press takes one number from 0 to 255"},
        {"wait steps 1\ntext\n", "line 2: text takes up to 256 bytes of characters"},
        {"text " + std::string(257, 'a') + "\n", "line 1: text takes up to 256 bytes of characters"},
    };
    for (const auto& [text, error] : faults) {
        const qvdriver::MovieScript refused = qvdriver::parseMovieScript(text);
        EXPECT_EQ(refused.error.substr(0, std::string(error).size()), error) << text;
        EXPECT_TRUE(refused.lines.empty()) << text;
    }
}

TEST(MovieScriptTest, MouseLinesAreReadOrRefusedWithTheirNumber)
{
    using Action = ScriptLine::MouseAction;
    using Button = ScriptLine::MouseButton;
    const qvdriver::MovieScript script = qvdriver::parseMovieScript(
        "mouse move 320 240\nmouse down left\nmouse move 400 250 8\nmouse up right\n"
        "# a whole slide\nmouse drag right 16383 0 12\nmouse wheel -3\n");
    ASSERT_EQ(script.error, "");
    ASSERT_EQ(script.lines.size(), 6u);
    struct Expected {
        Action action;
        Button button;
        std::int32_t x, y, steps, lineNumber;
    };
    const Expected expected[] = {{Action::Move, Button::Left, 320, 240, 0, 1},
                                 {Action::Down, Button::Left, 0, 0, 0, 2},
                                 {Action::Move, Button::Left, 400, 250, 8, 3},
                                 {Action::Up, Button::Right, 0, 0, 0, 4},
                                 {Action::Drag, Button::Right, 16383, 0, 12, 6},
                                 {Action::Wheel, Button::Left, 0, 0, -3, 7}};
    for (std::size_t i = 0; i < script.lines.size(); ++i) {
        const ScriptLine& line = script.lines[i];
        EXPECT_EQ(line.kind, ScriptLine::Kind::Mouse) << i;
        EXPECT_EQ(line.mouseAction, expected[i].action) << i;
        EXPECT_EQ(line.mouseButton, expected[i].button) << i;
        EXPECT_EQ(line.x, expected[i].x) << i;
        EXPECT_EQ(line.y, expected[i].y) << i;
        EXPECT_EQ(line.number, expected[i].steps) << i;
        EXPECT_EQ(line.lineNumber, expected[i].lineNumber) << i;
    }

    const std::pair<const char*, const char*> faults[] = {
        {"mouse move 1 2\nmouse\n", "line 2: mouse takes move, down, up, drag or wheel"},
        {"mouse wiggle\n", "line 1: mouse takes move, down, up, drag or wheel"},
        {"mouse wheel\n", "line 1: mouse wheel takes notches from -100 to 100, not 0"},
        {"mouse wheel 0\n", "line 1: mouse wheel takes notches"},
        {"mouse wheel 101\n", "line 1: mouse wheel takes notches"},
        {"mouse wheel 1 2\n", "line 1: mouse wheel takes notches"},
        {"mouse move 10\n", "line 1: mouse move takes a pixel from 0 to 16383"},
        {"mouse move -1 10\n", "line 1: mouse move takes a pixel from 0 to 16383"},
        {"mouse move 10 16384\n", "line 1: mouse move takes a pixel from 0 to 16383"},
        {"mouse move 10 10 0\n", "line 1: mouse move takes a pixel from 0 to 16383 and maybe steps from 1 to 10000"},
        {"mouse move 10 10 5 5\n", "line 1: mouse move takes a pixel"},
        {"mouse move 1e2 10\n", "line 1: mouse move takes a pixel"},
        {"mouse down\n", "line 1: mouse down takes left or right"},
        {"mouse up middle\n", "line 1: mouse up takes left or right"},
        {"mouse down left now\n", "line 1: mouse down takes left or right"},
        {"mouse drag left 10 10\n", "line 1: mouse drag takes left or right, a pixel from 0 to 16383 and steps"},
        {"mouse drag up 10 10 4\n", "line 1: mouse drag takes left or right"},
        {"mouse drag left 10 10 10001\n", "line 1: mouse drag takes left or right"},
        {"mouse drag left 10 10 4 more words here\n", "line 1: mouse drag takes left or right"},
    };
    for (const auto& [text, error] : faults) {
        const qvdriver::MovieScript refused = qvdriver::parseMovieScript(text);
        EXPECT_EQ(refused.error.substr(0, std::string(error).size()), error) << text;
        EXPECT_TRUE(refused.lines.empty()) << text;
    }
}

// A board line names its aim, a kind (any only for a combo) and a star or an amount; an answer line a
// movie and a key.
TEST(MovieScriptTest, BoardAndAnswerLinesAreReadOrRefused)
{
    using Aim = ScriptLine::BoardAim;
    const qvdriver::MovieScript script = qvdriver::parseMovieScript(
        "board combo any\nboard combo disrupt star\nboard square\nboard earn boost 4000\n"
        "answer TutorialAbilityEncyclopedia.gfx 13\nanswer TutorialAbilityEncyclopedia.gfx off\n");
    ASSERT_EQ(script.error, "");
    ASSERT_EQ(script.lines.size(), 6u);
    struct Expected {
        Aim aim;
        std::int32_t kind;
        bool star;
        std::int32_t amount;
    };
    const Expected expected[] = {{Aim::Combo, ScriptLine::ANY_KIND, false, 0}, {Aim::Combo, 3, true, 0},
                                 {Aim::Square, ScriptLine::ANY_KIND, false, 0}, {Aim::Earn, 2, false, 4000}};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const ScriptLine& line = script.lines[i];
        EXPECT_EQ(line.kind, ScriptLine::Kind::Board) << i;
        EXPECT_EQ(line.boardAim, expected[i].aim) << i;
        EXPECT_EQ(line.blockKind, expected[i].kind) << i;
        EXPECT_EQ(line.withStar, expected[i].star) << i;
        EXPECT_EQ(line.number, expected[i].amount) << i;
    }
    EXPECT_EQ(script.lines[4].kind, ScriptLine::Kind::Answer);
    EXPECT_EQ(script.lines[4].movie, "TutorialAbilityEncyclopedia.gfx");
    EXPECT_EQ(script.lines[4].number, 13);
    EXPECT_EQ(script.lines[5].kind, ScriptLine::Kind::Answer);
    EXPECT_EQ(script.lines[5].number, ScriptLine::NO_ANSWER);

    const std::pair<const char*, const char*> faults[] = {
        {"board\n", "line 1: board takes combo, square or earn"},
        {"board combo\n", "line 1: board combo takes attack, defense, boost, disrupt or any"},
        {"board combo red\n", "line 1: board combo takes"},
        {"board combo any moon\n", "line 1: board combo takes"},
        {"board square now\n", "line 1: board square takes nothing more"},
        {"board earn any 2000\n", "line 1: board earn takes attack, defense, boost or disrupt"},
        {"board earn attack 6001\n", "line 1: board earn takes"},
        {"board earn attack\n", "line 1: board earn takes"},
        {"answer Popup.gfx\n", "line 1: answer takes a movie and a key code from 0 to 255, or off"},
        {"answer Popup.gfx 256\n", "line 1: answer takes a movie and a key code"},
        {"answer Popup.gfx of\n", "line 1: answer takes a movie and a key code"},
    };
    for (const auto& [text, error] : faults) {
        const qvdriver::MovieScript refused = qvdriver::parseMovieScript(text);
        EXPECT_EQ(refused.error.substr(0, std::string(error).size()), error) << text;
        EXPECT_TRUE(refused.lines.empty()) << text;
    }
}

// Cells written a row a line, a letter a cell: a attack, d defense, b boost, r disrupt, p poison, and
// upper case for a star.
qvdriver::BoardCells cellsOf(const std::vector<std::string>& rows)
{
    qvdriver::BoardCells cells;
    cells.width = static_cast<std::int32_t>(rows.front().size());
    cells.height = static_cast<std::int32_t>(rows.size());
    const std::string letters = "adbrp";
    for (const std::string& row : rows) {
        for (const char letter : row) {
            const auto kind = letters.find(static_cast<char>(std::tolower(static_cast<unsigned char>(letter))));
            cells.kinds.push_back(static_cast<std::int32_t>(kind));
            cells.stars.push_back(std::isupper(static_cast<unsigned char>(letter)) != 0);
        }
    }
    return cells;
}

// The planner finds the slides a player would: one that joins a group of six, two that fill the
// marked square, none along a locked axis, and none once the aim is met.
TEST(BoardPlannerTest, SlidesReachTheAimWithinTwoMovesAndKeepOffALockedAxis)
{
    using qvdriver::BoardGoal;
    using Axis = qv::Board::Axis;
    // Five attack blocks in the top row; a sixth lies under the row's last cell, and one slide of
    // that column brings it up.
    const qvdriver::BoardCells oneSlide = cellsOf({"aaaaad", "dbrdba", "brdbrd", "rdbrdb", "dbrdbr", "brdbrd"});
    BoardGoal group;
    group.kind = 0;
    EXPECT_FALSE(qvdriver::isGoalMet(oneSlide, group));
    const auto slide = qvdriver::planSlide(oneSlide, group, std::nullopt, 0);
    ASSERT_TRUE(slide.has_value());
    EXPECT_TRUE(qvdriver::isGoalMet(qvdriver::applySlide(oneSlide, *slide), group));
    // The same aim with rows locked is reached along a column.
    const auto columnOnly = qvdriver::planSlide(oneSlide, group, Axis::Row, 0);
    ASSERT_TRUE(columnOnly.has_value());
    EXPECT_EQ(columnOnly->axis, Axis::Column);
    EXPECT_TRUE(qvdriver::isGoalMet(qvdriver::applySlide(oneSlide, *columnOnly), group));

    // The square at (1, 1) holds two boost blocks across a corner; the others wait in rows 1 and 2.
    const qvdriver::BoardCells square = cellsOf({"adrdra", "rbddbr", "dabrbd", "rdarda", "adrdra", "rdarda"});
    BoardGoal mark;
    mark.shape = BoardGoal::Shape::Square;
    mark.squareX = 1;
    mark.squareY = 1;
    qvdriver::BoardCells moved = square;
    for (int move = 0; move < 2 && !qvdriver::isGoalMet(moved, mark); ++move) {
        const auto next = qvdriver::planSlide(moved, mark, std::nullopt, 0);
        ASSERT_TRUE(next.has_value()) << move;
        moved = qvdriver::applySlide(moved, *next);
    }
    EXPECT_TRUE(qvdriver::isGoalMet(moved, mark));
    EXPECT_FALSE(qvdriver::planSlide(moved, mark, std::nullopt, 0).has_value());

    // A group with a star is asked for: the star joins the group of six.
    const qvdriver::BoardCells star = cellsOf({"dddddb", "bbbbbD", "rbrbrb", "brbrbr", "rbrbrb", "brbrbr"});
    BoardGoal starred;
    starred.withStar = true;
    EXPECT_FALSE(qvdriver::isGoalMet(star, starred));
    const auto starSlide = qvdriver::planSlide(star, starred, std::nullopt, 0);
    ASSERT_TRUE(starSlide.has_value());
    EXPECT_TRUE(qvdriver::isGoalMet(qvdriver::applySlide(star, *starSlide), starred));
}

// At four times the wall clock's pace, the game's wait for its next step sleeps a quarter of it, at
// least a millisecond, and the clock follows what was slept.
TEST(SpeedClockTest, AWaitSleepsItsShareOfTheWallClock)
{
    std::uint32_t wall = 1000;
    std::vector<std::uint32_t> slept;
    const qvdriver::SpeedClock speed = qvdriver::makeSpeedClock(4, [&wall] { return wall; }, [&](std::uint32_t milliseconds) {
        slept.push_back(milliseconds);
        wall += milliseconds;
    });
    EXPECT_EQ(speed.clock(), 0u);
    speed.sleep(16);
    EXPECT_EQ(speed.clock(), 16u);
    speed.sleep(3);
    speed.sleep(1);
    EXPECT_EQ(slept, (std::vector<std::uint32_t>{4, 1, 1}));
    EXPECT_EQ(speed.clock(), 24u);
}

// Two scripted games, each in its own folder with its own user folder, runtime folder and copy of the
// rules; both are killed when the test ends, however it ends.
class LanGameProcessesTest : public ::testing::Test {
protected:
    struct Game {
        fs::path folder;
        pid_t pid = -1;
        int exitCode = -1;
    };

    void TearDown() override
    {
        for (Game* game : {&m_host, &m_joiner}) {
            if (game->pid <= 0)
                continue;
            ::kill(game->pid, SIGKILL);
            ::waitpid(game->pid, nullptr, 0);
        }
    }

    // The folder the game runs in: the project's data, the rules with the LAN port and the loopback
    // master server, a user folder whose settings log down to Info lines, and the script.
    using Settings = std::vector<std::pair<std::string, std::string>>;

    void prepare(Game& game, const std::string& name, std::int32_t lanPort, const std::string& script,
                 const Settings& changedRules = {}, const std::string& userSettings = "LogLevel = 2\n")
    {
        game.folder = m_workspace.root() / name;
        fs::create_directories(game.folder / "home" / "Documents" / "Quarvel");
        fs::create_directories(game.folder / "run");
        fs::create_directory_symlink(fs::path(QV_SOURCE_DIR) / "data", game.folder / "data");
        std::string rules = testsupport::readDataFile(std::string(QV_SOURCE_DIR) + "/data/gameRules.cfg");
        Settings settings = {{"LanServerPort", std::to_string(lanPort)},
            {"MasterServerAddress0", "\"127.0.0.1\""}, {"MasterServerPort0", std::to_string(m_master.address().port)}};
        settings.insert(settings.end(), changedRules.begin(), changedRules.end());
        for (const auto& [key, value] : settings) {
            const std::string changed = std::regex_replace(rules, std::regex("\n" + key + " = [^\n]*\n"),
                                                           "\n" + key + " = " + value + "\n");
            ASSERT_NE(changed, rules) << key;
            rules = changed;
        }
        ASSERT_TRUE(testsupport::writeDataFile((game.folder / "gameRules.cfg").string(), rules));
        ASSERT_TRUE(testsupport::writeDataFile(
            (game.folder / "home" / "Documents" / "Quarvel" / "userSettings.cfg").string(), userSettings));
        ASSERT_TRUE(testsupport::writeDataFile((game.folder / "script.txt").string(), script));
    }

    void start(Game& game)
    {
        const std::string home = (game.folder / "home").string();
        const std::string documents = (game.folder / "home" / "Documents").string();
        const std::string runtime = (game.folder / "run").string();
        const std::string out = (game.folder / "out.txt").string();
        const pid_t child = ::fork();
        if (child == 0) {
            if (::chdir(game.folder.c_str()) != 0)
                ::_exit(126);
            ::setenv("HOME", home.c_str(), 1);
            ::setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
            ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            const int file = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(file, 1);
            ::dup2(file, 2);
            ::execl(QV_SCRIPTED_GAME_PROGRAM, QV_SCRIPTED_GAME_PROGRAM, "script.txt", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        game.pid = child;
    }

    // True once the game has ended; the master server answers meanwhile. Each wait of a script has its
    // own bound in game steps, so the run as a whole gets several of the pump's bounds, against a hang.
    bool hasEnded(Game& game, int bounds = 10)
    {
        game.exitCode = testsupport::waitForExit(game.pid, {m_master.stepper()}, bounds);
        return game.pid < 0;
    }

    static std::string read(const Game& game, const std::string& file)
    {
        return testsupport::readDataFile((game.folder / file).string());
    }

    // Everything a game wrote, for a failure's message.
    static std::string report(const Game& game)
    {
        return "--- " + game.folder.filename().string() + " out:\n" + read(game, "out.txt") + "--- log:\n"
               + read(game, "tamsic.log") + "--- movie calls:\n" + read(game, "movieCalls.log");
    }

    static std::vector<std::string> errorLines(const Game& game)
    {
        std::vector<std::string> errors;
        const std::string log = read(game, "tamsic.log");
        std::size_t at = 0;
        while (at < log.size()) {
            const std::size_t end = std::min(log.find('\n', at), log.size());
            const std::string line = log.substr(at, end - at);
            if (line.find("] Error - ") != std::string::npos || line.find("] Fatal - ") != std::string::npos)
                errors.push_back(line);
            at = end + 1;
        }
        return errors;
    }

    testsupport::TempWorkspace m_workspace;
    testsupport::LoopbackMasterServer m_master;
    Game m_host;
    Game m_joiner;
};

// The head of both scripts: a profile of that name made and chosen, then the multiplayer menu.
std::string profileAndMultiplayer(const std::string& name)
{
    return "limit 20\nspeed 4\n"
           "wait shown ProfileMenu.gfx\n"
           "call ProfileMenu.gfx EnterProfileName " + name + "\n"
           "send ProfileMenu.gfx AddProfile 2\n"
           "send ProfileMenu.gfx ProfileChoosen 0,0\n"
           "wait shown MainMenu.gfx\n"
           "send MainMenu.gfx Multiplayer\n"
           "wait shown MultiPlayerOptions.gfx\n";
}

TEST_F(LanGameProcessesTest, OneHostsOnTheLanTheOtherFindsJoinsPlaysARoundAndLeavesIt)
{
    ASSERT_TRUE(m_master.started);
    const std::int32_t lanPort = testsupport::freeUdpPort();
    ASSERT_GT(lanPort, 0);
    prepare(m_host, "host", lanPort,
            profileAndMultiplayer("Host") +
                "send MultiPlayerOptions.gfx CreateGame\n"
                "wait shown GameCreationMultiPlayer.gfx\n"
                "send GameCreationMultiPlayer.gfx HostGame true\n"
                "wait log PlayState::onJoinAccepted()\n"
                // The joiner's ready reaches the host's lobby; then the host is ready and starts.
                "wait call GameLobbyMenu.gfx SetPlayerReady ,1\n"
                "send GameLobbyMenu.gfx Ready\n"
                "wait call GameLobbyMenu.gfx SetPlayerReady ,1\n"
                "send GameLobbyMenu.gfx StartGame\n"
                "wait call SetCountDownTime.gfx SetCountDownTime 0\n"
                "wait log A player wants to leave the session\n"
                "wait log A player has left the session\n"
                "pad 5\n"
                "wait shown GameCreationMultiPlayer.gfx\n");
    prepare(m_joiner, "joiner", lanPort,
            profileAndMultiplayer("Joiner") +
                "send MultiPlayerOptions.gfx JoinGame\n"
                "wait shown ServerList.gfx\n"
                "send ServerList.gfx ToggleOnlineOffline\n"
                "wait call ServerList.gfx AddGame Host's game\n"
                "send ServerList.gfx JoinGame $1,$2\n"
                "wait log PlayState::onJoinAccepted()\n"
                // Ready in the lobby; the host's ready comes after its own, then the host's start.
                "wait shown GameLobbyMenu.gfx\n"
                "send GameLobbyMenu.gfx Ready\n"
                "wait call GameLobbyMenu.gfx SetPlayerReady ,1\n"
                "wait call GameLobbyMenu.gfx SetPlayerReady ,1\n"
                "wait call SetCountDownTime.gfx SetCountDownTime 0\n"
                "wait steps 60\n"
                "pad 5\n"
                "wait shown ServerList.gfx\n");
    if (HasFatalFailure())
        return;
    start(m_host);
    start(m_joiner);

    ASSERT_TRUE(hasEnded(m_joiner)) << report(m_joiner) << report(m_host);
    EXPECT_EQ(m_joiner.exitCode, 0) << report(m_joiner);
    ASSERT_TRUE(hasEnded(m_host)) << report(m_host);
    EXPECT_EQ(m_host.exitCode, 0) << report(m_host);

    // The joiner found the game at the host's LAN port on loopback.
    EXPECT_NE(read(m_joiner, "movieCalls.log").find("ServerList.gfx AddGame(127.0.0.1, " + std::to_string(lanPort)),
              std::string::npos)
        << read(m_joiner, "movieCalls.log");
    // Both counted the round in to its start.
    for (const Game* game : {&m_host, &m_joiner})
        EXPECT_NE(read(*game, "movieCalls.log").find("SetCountDownTime.gfx SetCountDownTime(0)"), std::string::npos)
            << report(*game);
    EXPECT_EQ(errorLines(m_host), std::vector<std::string>{}) << report(m_host);
    EXPECT_EQ(errorLines(m_joiner), std::vector<std::string>{}) << report(m_joiner);
}

// The city the player points at to open its menu in a 640 x 480 window: his own at the top, Orvin's
// at the bottom; and the middle of the board, where the pointer rests between.
const char* const OWN_CITY = "320 96";
const char* const ORVINS_CITY = "320 380";
const char* const BOARD_MIDDLE = "320 258";

// An encyclopedia page, which holds the match, answered and the match going again before the player
// points at the next city: its menu opens but fires nothing while the match is held.
const std::string PAGE_ANSWERED = "wait steps 60\n";

// The player reads a bubble, from the frame that shows it, a little longer than the half second it
// waits before it takes an answer.
const std::string READ = "wait drawn\nwait steps 40\n";
// A bubble's button answered by Enter; by Enter struck twice before any frame shows what the first
// brought up: a player's quick second key lands in the steps a slow frame makes up for at once, which
// run on the game's time while nothing is drawn, here 40 of them (640 ms, longer than a bubble's wait).
const std::string ENTER = "press 13\n";
constexpr int ENTER_TWICE_STEPS = 40;
const std::string ENTER_TWICE =
    "draw off\npress 13\nwait steps " + std::to_string(ENTER_TWICE_STEPS) + "\npress 13\nwait steps 1\ndraw on\n";

// The pointer on a city until its menu opens, a click of the button, the pointer back on the board.
std::string clickCity(const char* city, const char* button)
{
    return std::string("mouse move ") + city + "\nwait call ResourceAbilityMenuPC.gfx ShowStrategyMenu\nmouse down " +
           button + "\nmouse up " + button + "\nmouse move " + BOARD_MIDDLE + "\n";
}

// Each kind's three abilities in the ability part: the kind earned up to the full 6000 for its third
// level; the run's rules (TUTORIAL_RULES) make the third and second levels cost 2000 each, so what is
// left reaches the second level and then the first. Each first use opens its encyclopedia page (the
// types' pages in the encyclopedia's order).
struct KindAbilities {
    const char* kind;
    const char* city;
    const char* button;
    int pages[3]; // third, second, first level
};

// Board values are raised so the many combos the abilities need take fewer moves, and no earning has
// to stop short of a level: every kind is earned to its full 6000 once.
const std::vector<std::pair<std::string, std::string>> TUTORIAL_RULES = {{"BoardElementValue", "200"},
    {"MonsterMissileCost", "2000"}, {"BlackHoleCost", "2000"}, {"PowerUpCost", "2000"}, {"MissileZapperCost", "2000"}};
const char* const TUTORIAL_WINDOW = "ScreenWidth = 640\nScreenHeight = 480\nScreenFullscreen = false\nLogLevel = 2\n";

// From the game's start, a profile made and the tutorial menu's button for the part pressed (its
// command), up to Ready in the tutorial's lobby.
std::string tutorialPartStarted(const std::string& part)
{
    return "limit 120\nspeed 16\n"
           "wait shown Intro.gfx\npress 32\n"
           "wait shown ProfileMenu.gfx\n"
           "call ProfileMenu.gfx EnterProfileName Pilot\n"
           "send ProfileMenu.gfx AddProfile 2\n"
           "send ProfileMenu.gfx ProfileChoosen 0,0\n"
           "wait shown MainMenu.gfx\n"
           "send MainMenu.gfx Tutorial\n"
           "wait shown Tutorial.gfx\n"
           "send Tutorial.gfx " + part + "\n"
           "wait shown GameLobbyMenu.gfx\n"
           "send GameLobbyMenu.gfx Ready\n";
}

// From the encyclopedia's first page, answered as every page that comes at no fixed time is (with
// Enter), every ability used: the pages of the first eleven answered, up to the twelfth page's call,
// the defense's first level, which the caller answers.
std::string everyAbilityUsed()
{
    std::string script = "wait call TutorialAbilityEncyclopedia.gfx StartTutorialAbilityEncyclopedia\n"
                         "answer TutorialAbilityEncyclopedia.gfx 13\n" + PAGE_ANSWERED;
    const KindAbilities kinds[] = {{"attack", ORVINS_CITY, "left", {11, 10, 9}},
                                   {"disrupt", ORVINS_CITY, "right", {8, 7, 6}},
                                   {"boost", OWN_CITY, "left", {2, 1, 0}},
                                   {"defense", OWN_CITY, "right", {5, 4, 3}}};
    for (const KindAbilities& kind : kinds) {
        const auto use = [&kind](int level) {
            return clickCity(kind.city, kind.button) + "wait call TutorialAbilityEncyclopedia.gfx SetTutorialAbilityEncyclopedia " +
                   std::to_string(kind.pages[level]) + "\n";
        };
        script += std::string("board earn ") + kind.kind + " 6000\n" + use(0) + PAGE_ANSWERED + use(1) + PAGE_ANSWERED;
        // A missile defence needs a missile coming at the city.
        if (std::string(kind.kind) == "defense")
            script += "wait call TargetingSystem.gfx AddMissile\n";
        script += use(2);
        if (std::string(kind.kind) != "defense")
            script += PAGE_ANSWERED;
    }
    return script;
}

// The end page, its answers stopped as it opens, left alone for two seconds; then the way out it
// gives: Escape, and the pause menu's Quit (at its place in a 640 x 480 window).
const std::string END_PAGE_WATCHED_AND_LEFT =
    "wait call TutorialAbilityEncyclopedia.gfx EndTutorialAbilityEncyclopedia\n"
    "answer TutorialAbilityEncyclopedia.gfx off\nwait steps 120\npress 27\n"
    "wait shown PauseMenu.gfx\nmouse move 220 358\nwait drawn\nwait steps 20\nmouse down left\nmouse up left\n"
    "wait shown Tutorial.gfx\n";

// What the run's movie calls show of the ability part's end: every ability's page ticked off, and the
// end page called and left up, its bubble updated on each of the steps the script waited with it
// before Escape, with no other call to the encyclopedia (another page, or the same one shown anew);
// an empty text when all holds.
std::string endPageFaults(const std::string& calls)
{
    std::string faults;
    for (int page = 0; page < 12; ++page)
        if (calls.find("TutorialAbilityEncyclopediaProgressFeedback.gfx AddCompletedAbility(" + std::to_string(page) + ")") ==
            std::string::npos)
            faults += "page " + std::to_string(page) + " not ticked off\n";
    const std::size_t end = calls.find("TutorialAbilityEncyclopedia.gfx EndTutorialAbilityEncyclopedia()");
    if (end == std::string::npos)
        return faults + "no end page\n";
    const std::string encyclopedia = "\nTutorialAbilityEncyclopedia.gfx ";
    int updates = 0;
    for (std::size_t at = calls.find(encyclopedia, end); at != std::string::npos; at = calls.find(encyclopedia, at + 1)) {
        if (calls.compare(at + encyclopedia.size(), 19, "UpdateSpeechBubble(") == 0)
            ++updates;
        else
            faults += "after the end page: " + calls.substr(at + 1, calls.find('\n', at + 1) - at - 1) + "\n";
    }
    // The script waits 120 steps with the page before Escape; a few go to its answers' stop and the key.
    if (updates < 110)
        faults += "the end page showed for " + std::to_string(updates) + " steps\n";
    return faults;
}

// The basics lesson by lesson, from the robot's greeting to Begin, each done as its text asks with the
// mouse, every button read and then answered with the answer's lines.
std::string theBasicsPlayed(const std::string& answer)
{
    // A lesson's task done: the robot praises it, and Next goes on.
    const std::string done = "wait call TutorialBasics.gfx ContinueTutorialBasics\n" + READ + answer;
    // The robot's greeting; then a combo blown up with the right button.
    return "wait call TutorialBasics.gfx StartTutorialBasics\n" + READ + answer +
           "board combo any\nmouse down right\nmouse up right\n" + done +
           // 2000 of each resource.
           "board earn attack 2000\nboard earn defense 2000\nboard earn boost 2000\nboard earn disrupt 2000\n" + done +
           // A missile at Orvin's city, his missile at ours, a missile defence against it, another in
           // time, a star generator.
           clickCity(ORVINS_CITY, "left") + done + done + clickCity(OWN_CITY, "right") + done +
           "wait call TargetingSystem.gfx AddMissile\n" + clickCity(OWN_CITY, "right") + done +
           clickCity(OWN_CITY, "left") + done +
           // The marked square filled; then a star blown up in a group, once the explosions held for
           // the star come back.
           "board square\n" + done + "board combo any star\nwait steps 200\nmouse down right\nmouse up right\n" + done +
           // The name, Ready, the dark moment, Begin.
           READ + answer + READ + answer + done;
}

// The basics lesson by lesson, each done as its text asks with the mouse, then every ability used in
// the ability part, every page the encyclopedia opens answered with Enter; its last page says the
// tutorial is complete and stays until the player leaves, and the pause menu's Quit leads back to the
// tutorial menu.
TEST_F(LanGameProcessesTest, TheWholeTutorialIsPlayedToItsEndThroughWhatTheScreenShows)
{
    ASSERT_TRUE(m_master.started);
    const std::int32_t lanPort = testsupport::freeUdpPort();
    ASSERT_GT(lanPort, 0);
    // The twelfth page too is answered as any page that comes.
    const std::string script = tutorialPartStarted("TutorialBasics") + theBasicsPlayed(ENTER) + everyAbilityUsed() +
                               END_PAGE_WATCHED_AND_LEFT;
    prepare(m_host, "tutorial", lanPort, script, TUTORIAL_RULES, TUTORIAL_WINDOW);
    if (HasFatalFailure())
        return;
    start(m_host);
    // Each wait has its bound in game steps; the run as a whole has more of the pump's bounds than a
    // match, within the test's own bound.
    constexpr int BOUNDS = 14;
    ASSERT_TRUE(hasEnded(m_host, BOUNDS)) << report(m_host);
    EXPECT_EQ(m_host.exitCode, 0) << report(m_host);

    // Every lesson of the basics praised in turn, none foiled; every ability's page opened once, and
    // the end page left up.
    const std::string calls = read(m_host, "movieCalls.log");
    std::size_t praised = 0;
    for (std::size_t at = calls.find("TutorialBasics.gfx ContinueTutorialBasics("); at != std::string::npos;
         at = calls.find("TutorialBasics.gfx ContinueTutorialBasics(", at + 1))
        ++praised;
    EXPECT_EQ(praised, 10u) << report(m_host);
    EXPECT_EQ(calls.find("TutorialBasics.gfx RedoTutorialBasic("), std::string::npos);
    EXPECT_EQ(endPageFaults(calls), "") << report(m_host);
    // Nobody lost a connection, however busy the machine.
    EXPECT_EQ(errorLines(m_host), std::vector<std::string>{}) << report(m_host);
}

// The answers the tutorial's bubbles and pages gave its mode, each with the game step it came in, from
// a run's movieCommands.log: what the basics' buttons and the encyclopedia's OK sent, without the
// robot's talk or the click sound.
struct TutorialAnswer {
    std::int64_t step = 0;
    std::string command;
};

std::vector<TutorialAnswer> tutorialAnswers(const std::string& commands)
{
    static const std::regex LINE("(\\d+) (TutorialBasics|TutorialAbilityEncyclopedia)\\.gfx (\\w+)\\(");
    std::vector<TutorialAnswer> answers;
    for (auto match = std::sregex_iterator(commands.begin(), commands.end(), LINE); match != std::sregex_iterator(); ++match) {
        const std::string command = (*match)[3];
        if (command != "StartRobotTalk" && command != "StopRobotTalk" && command != "PlaySound")
            answers.push_back({std::stoll((*match)[1]), command});
    }
    return answers;
}

// The basics played to their end and the ability part's first page answered, every answer given by
// Enter struck twice before a frame shows what the first brought up. Each bubble and page with a
// button is read before it is answered: the second Enter never answers the one that follows it ("Call
// me Orvin" after the name question, the encyclopedia's first page after Begin), so every answer is
// the first Enter of its pair, once each, and the next comes only after the second Enter and a read.
TEST_F(LanGameProcessesTest, TheBasicsTakeEachAnswerOnceWhenEnterIsStruckTwice)
{
    ASSERT_TRUE(m_master.started);
    const std::int32_t lanPort = testsupport::freeUdpPort();
    ASSERT_GT(lanPort, 0);
    const std::string script = tutorialPartStarted("TutorialBasics") + theBasicsPlayed(ENTER_TWICE) +
                               "wait call TutorialAbilityEncyclopedia.gfx StartTutorialAbilityEncyclopedia\n" + READ +
                               ENTER_TWICE + "wait steps 60\n";
    prepare(m_host, "basics", lanPort, script, TUTORIAL_RULES, TUTORIAL_WINDOW);
    if (HasFatalFailure())
        return;
    start(m_host);
    constexpr int BOUNDS = 10;
    ASSERT_TRUE(hasEnded(m_host, BOUNDS)) << report(m_host);
    EXPECT_EQ(m_host.exitCode, 0) << report(m_host);

    const std::string commands = read(m_host, "movieCommands.log");
    const std::vector<TutorialAnswer> answers = tutorialAnswers(commands);
    std::vector<std::string> sent;
    for (const TutorialAnswer& answer : answers)
        sent.push_back(answer.command);
    std::vector<std::string> expected(10, "Stopped");
    expected.insert(expected.end(), {"ChangeName", "Blackscreen", "AbilitesTutorial", "Ok"});
    EXPECT_EQ(sent, expected) << commands;
    // A second Enter that answered would come the pair's steps after the first; the next pair's first
    // comes after those and the read (READ), which is as long again.
    for (std::size_t i = 1; i < answers.size(); ++i)
        EXPECT_GT(answers[i].step - answers[i - 1].step, 2 * ENTER_TWICE_STEPS)
            << answers[i - 1].command << " then " << answers[i].command;
    EXPECT_EQ(errorLines(m_host), std::vector<std::string>{}) << report(m_host);
}

// How the player answers the twelfth ability's page, which the end page follows at once.
struct LastPageAnswer {
    std::string name;
    std::string lines;
};

class TutorialEndPageTest : public LanGameProcessesTest, public ::testing::WithParamInterface<LastPageAnswer> {};

// The ability part started from the tutorial menu, every ability used, the twelfth page answered one
// way: once or twice by a click on OK or by Enter, as a double click gives them (the second click a
// few steps after the first) or a key struck twice (the second Enter before a frame shows what the
// first brought up). The second finds the end page, whose OK waits a moment, and the end page stays
// until the player leaves as it says.
TEST_P(TutorialEndPageTest, TheEndPageComesAndStaysHoweverTheLastAbilitysPageIsAnswered)
{
    ASSERT_TRUE(m_master.started);
    const std::int32_t lanPort = testsupport::freeUdpPort();
    ASSERT_GT(lanPort, 0);
    // The player reads the twelfth page for a second, then answers it.
    const std::string script = tutorialPartStarted("TutorialAbilityEncyclopedia") + everyAbilityUsed() +
                               "answer TutorialAbilityEncyclopedia.gfx off\nwait drawn\nwait steps 60\n" + GetParam().lines +
                               END_PAGE_WATCHED_AND_LEFT;
    prepare(m_host, "abilities", lanPort, script, TUTORIAL_RULES, TUTORIAL_WINDOW);
    if (HasFatalFailure())
        return;
    start(m_host);
    constexpr int BOUNDS = 12;
    ASSERT_TRUE(hasEnded(m_host, BOUNDS)) << report(m_host);
    EXPECT_EQ(m_host.exitCode, 0) << report(m_host);
    EXPECT_EQ(endPageFaults(read(m_host, "movieCalls.log")), "") << report(m_host);
    EXPECT_EQ(errorLines(m_host), std::vector<std::string>{}) << report(m_host);
}

// A click on the OK button's middle in a 640 x 480 window; a second click a few steps later.
const std::string OK_CLICKED = "mouse move 83 327\nwait steps 2\nmouse down left\nmouse up left\n";
const std::string CLICKED_AGAIN = "wait steps 3\nmouse down left\nmouse up left\n";

INSTANTIATE_TEST_SUITE_P(Answers, TutorialEndPageTest,
    ::testing::Values(LastPageAnswer{"Click", OK_CLICKED}, LastPageAnswer{"Enter", "press 13\n"},
        LastPageAnswer{"DoubleClick", OK_CLICKED + CLICKED_AGAIN},
        LastPageAnswer{"EnterTwice", ENTER_TWICE}),
    [](const ::testing::TestParamInfo<LastPageAnswer>& answer) { return answer.param.name; });

// A wait that outlasts its limit ends the run with exit code 2 and the line it waited on.
TEST_F(LanGameProcessesTest, AWaitThatOutlastsItsLimitEndsTheRunWithItsLine)
{
    ASSERT_TRUE(m_master.started);
    const std::int32_t lanPort = testsupport::freeUdpPort();
    ASSERT_GT(lanPort, 0);
    prepare(m_host, "host", lanPort, "limit 1\nspeed 16\nwait shown NoSuchMovie.gfx\n");
    if (HasFatalFailure())
        return;
    start(m_host);
    ASSERT_TRUE(hasEnded(m_host)) << report(m_host);
    EXPECT_EQ(m_host.exitCode, 2) << report(m_host);
    const std::string line = "Script line 3 ran out of time: wait shown NoSuchMovie.gfx";
    EXPECT_NE(read(m_host, "out.txt").find(line), std::string::npos) << report(m_host);
    const std::vector<std::string> errors = errorLines(m_host);
    ASSERT_EQ(errors.size(), 1u) << report(m_host);
    EXPECT_NE(errors[0].find("] Error - " + line), std::string::npos) << errors[0];
}

} // namespace
