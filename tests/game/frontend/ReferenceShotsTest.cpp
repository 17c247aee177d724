#include "support/GameDataFiles.h"
#include "support/LoopbackMasterServer.h"
#include "support/Pump.h"
#include "support/ReferenceFrame.h"
#include "support/TempWorkspace.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path REFERENCES = fs::path(QV_SOURCE_DIR) / "tests" / "game" / "frontend" / "references";

// The real game driven by quarvel-scripted, drawing through OpenGL in software under SDL's offscreen
// driver at 640 x 480, deterministic where it can be: a fixed seed and interpolation factor. Its
// shots are compared with the committed references.
class ReferenceShotsTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    using RuleSettings = std::vector<std::pair<std::string, std::string>>;

    // The script and the shipped rules with the loopback master server and the given settings changed.
    void prepare(const std::string& script, const RuleSettings& changedRules = {})
    {
        m_folder = m_workspace.root() / "game";
        fs::create_directories(m_folder / "home" / "Documents" / "Quarvel");
        fs::create_directories(m_folder / "run");
        fs::create_directory_symlink(fs::path(QV_SOURCE_DIR) / "data", m_folder / "data");
        // Nothing leaves the loopback network: the master server is a local one.
        std::string rules = testsupport::readDataFile(std::string(QV_SOURCE_DIR) + "/data/gameRules.cfg");
        RuleSettings settings = {{"MasterServerAddress0", "\"127.0.0.1\""},
                                 {"MasterServerPort0", std::to_string(m_master.address().port)}};
        settings.insert(settings.end(), changedRules.begin(), changedRules.end());
        for (const auto& [key, value] : settings) {
            const std::regex line("\n" + key + " = [^\n]*\n");
            ASSERT_TRUE(std::regex_search(rules, line)) << key << " is no setting of the shipped rules";
            rules = std::regex_replace(rules, line, "\n" + key + " = " + value + "\n");
        }
        ASSERT_TRUE(testsupport::writeDataFile((m_folder / "gameRules.cfg").string(), rules));
        ASSERT_TRUE(testsupport::writeDataFile((m_folder / "home" / "Documents" / "Quarvel" / "userSettings.cfg").string(),
                                               "ScreenWidth = 640\nScreenHeight = 480\nScreenFullscreen = false\n"
                                               "GraphicsVSyncEnabled = false\nLogLevel = 2\n"));
        ASSERT_TRUE(testsupport::writeDataFile((m_folder / "script.txt").string(), script));
    }

    // The exit code of the scripted run; -1 when it did not end in time.
    int run()
    {
        const std::string home = (m_folder / "home").string();
        const std::string documents = (m_folder / "home" / "Documents").string();
        const std::string runtime = (m_folder / "run").string();
        const std::string out = (m_folder / "out.txt").string();
        m_pid = ::fork();
        if (m_pid == 0) {
            if (::chdir(m_folder.c_str()) != 0)
                ::_exit(126);
            ::setenv("HOME", home.c_str(), 1);
            ::setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
            ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
            const int file = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(file, 1);
            ::dup2(file, 2);
            ::execl(QV_SCRIPTED_GAME_PROGRAM, QV_SCRIPTED_GAME_PROGRAM, "--screen", "--seed", "1234",
                    "--interpolation", "0.5", "script.txt", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Software drawing is slow: the run gets several of the pump's bounds, and its script has its own.
        constexpr int BOUNDS = 10;
        int exitCode = -1;
        for (int bound = 0; bound < BOUNDS && m_pid > 0; ++bound) {
            testsupport::pumpUntil({m_master.stepper()}, [this, &exitCode] {
                int status = 0;
                if (::waitpid(m_pid, &status, WNOHANG) != m_pid)
                    return false;
                m_pid = -1;
                exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return true;
            });
        }
        return exitCode;
    }

    std::string report() const
    {
        return "--- out:\n" + testsupport::readDataFile((m_folder / "out.txt").string()) + "--- log:\n" +
               testsupport::readDataFile((m_folder / "tamsic.log").string());
    }

    void expectShot(const std::string& name, const testsupport::FrameTolerance& tolerance = {})
    {
        EXPECT_TRUE(testsupport::matchesReference(m_folder / (name + ".png"), REFERENCES / (name + ".png"),
                                                  QV_TEST_OUTPUT_DIR, tolerance));
    }

    testsupport::TempWorkspace m_workspace;
    testsupport::LoopbackMasterServer m_master;
    fs::path m_folder;
    pid_t m_pid = -1;
};

// A profile made and chosen, a single-player deathmatch against five bots hosted from the menus,
// readied and started from its lobby, and its round counted in.
const char* const INTO_A_SIX_PLAYER_ROUND = "limit 120\n"
                                            "wait shown ProfileMenu.gfx\n"
                                            "call ProfileMenu.gfx EnterProfileName Pilot\n"
                                            "send ProfileMenu.gfx AddProfile 2\n"
                                            "send ProfileMenu.gfx ProfileChoosen 0,0\n"
                                            "wait shown MainMenu.gfx\n"
                                            "send MainMenu.gfx Singleplayer\n"
                                            "send GameCreationSinglePlayer.gfx HostGame 0\n"
                                            "wait shown GameLobbyMenu.gfx\n"
                                            "send GameLobbyMenu.gfx Ready\n"
                                            "wait call GameLobbyMenu.gfx SetPlayerReady ,1\n"
                                            "send GameLobbyMenu.gfx StartGame\n"
                                            "wait call SetCountDownTime.gfx SetCountDownTime 0\n";

TEST_F(ReferenceShotsTest, TheLocalBoardOfASixPlayerMatchAsItsRoundStarts)
{
    ASSERT_TRUE(m_master.started);
    prepare(std::string(INTO_A_SIX_PLAYER_ROUND) + "wait steps 30\nshot match_board\n");
    if (HasFatalFailure())
        return;
    ASSERT_EQ(run(), 0) << report();
    expectShot("match_board");
}

// The menus' backdrop with the pointer moved onto it; then a single-player match (the local player and
// three bots) whose globe and cities are shot as the round is brought in, before the board rises, and whose board is shot while a row is
// dragged half a cell and again as the group of blue blocks that the slide joins explodes. The round's
// title and the resource bar lie over the board and are hidden for the board's shots.
TEST_F(ReferenceShotsTest, TheMenuBackdropTheGlobeOfAMatchAndItsBoardWhileASlideIsDraggedAndAComboExplodes)
{
    ASSERT_TRUE(m_master.started);
    prepare("limit 120\n"
            "speed 4\n"
            "wait shown ProfileMenu.gfx\n"
            "call ProfileMenu.gfx EnterProfileName Pilot\n"
            "send ProfileMenu.gfx AddProfile 2\n"
            "send ProfileMenu.gfx ProfileChoosen 0,0\n"
            "wait shown MainMenu.gfx\n"
            "mouse move 420 300\n"
            "wait steps 20\n"
            "shot menu_backdrop\n"
            "send MainMenu.gfx Singleplayer\n"
            "send GameCreationSinglePlayer.gfx HostGame 0\n"
            "wait shown GameLobbyMenu.gfx\n"
            "send GameLobbyMenu.gfx Ready\n"
            "wait call GameLobbyMenu.gfx SetPlayerReady ,1\n"
            "send GameLobbyMenu.gfx StartGame\n"
            "wait steps 20\n"
            "shot match_globe\n"
            "wait call SetCountDownTime.gfx SetCountDownTime 0\n"
            "hide SetCountDownTime.gfx\n"
            "hide ResourceBar.gfx\n"
            "wait steps 30\n"
            // The fifth row (red, blue, yellow, red, blue, red) slides right by one cell, so its blue
            // joins the blues above and below it into a group of nine.
            "mouse move 285 292\n"
            "wait steps 3\n"
            "mouse down left\n"
            "mouse move 297 292 4\n"
            "wait steps 8\n"
            "shot board_drag\n"
            "mouse move 309 292 4\n"
            "wait steps 8\n"
            "mouse up left\n"
            "wait steps 30\n"
            "mouse down right\n"
            "mouse up right\n"
            "wait steps 2\n"
            "shot board_combo\n");
    if (HasFatalFailure())
        return;
    ASSERT_EQ(run(), 0) << report();
    for (const char* shot : {"menu_backdrop", "match_globe", "board_drag", "board_combo"})
        expectShot(shot);
}

// Every player of a single-player match starts with enough attack resources for one missile; the local
// player points at the top island and attacks, and the bots fire as their turns come. The shot is taken
// while the missiles are on their way between the cities, with the pointer moved off the globe.
TEST_F(ReferenceShotsTest, MissilesInFlightBetweenTheCitiesOfAMatch)
{
    ASSERT_TRUE(m_master.started);
    // The game runs four times faster than the wall clock: the missiles take a while on their way.
    prepare("speed 4\n" + std::string(INTO_A_SIX_PLAYER_ROUND) + "hide SetCountDownTime.gfx\n"
                                                   "hide ResourceBar.gfx\n"
                                                   "wait steps 30\n"
                                                   "mouse move 320 96\n"
                                                   "wait steps 10\n"
                                                   "send ResourceAbilityMenuPC.gfx Attack\n"
                                                   "wait steps 5\n"
                                                   "mouse move 600 440\n"
                                                   "wait steps 1000\n"
                                                   "shot missiles_in_flight\n",
            {{"StartResourcesAttack", "2000"}});
    if (HasFatalFailure())
        return;
    ASSERT_EQ(run(), 0) << report();
    expectShot("missiles_in_flight");
}

} // namespace
