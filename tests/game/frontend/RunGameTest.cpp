#include "FrontEndFixture.h"

#include "engine/core/ConfigFile.h"
#include "game/frontend/RunGame.h"
#include "platform/os/InstanceLock.h"
#include "support/Pump.h"
#include "support/TestPaths.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

using namespace frontendtest;

namespace {

const char* const ALREADY_RUNNING = "Quarvel: An instance of Quarvel is already running, aborting...";

bool fileHas(const std::string& path, const std::string& text)
{
    return testsupport::readDataFile(path).find(text) != std::string::npos;
}

class RunGameTest : public FrontEndTest {
protected:
    int runWith(const std::function<void(TestGame&)>& arrange)
    {
        return qv::runGame([&]() -> std::unique_ptr<qv::QuarvelGame> {
            auto game = makeScriptedGame();
            arrange(*game);
            ++m_gamesMade;
            return game;
        });
    }

    int m_gamesMade = 0;
};

TEST_F(RunGameTest, ASecondInstanceSaysSoAndLeavesTheFirstOnesLogAlone)
{
    testsupport::writeDataFile("tamsic.log", "the first instance's log\n");
    const platform::os::InstanceLock first("QuarvelMutex");
    ASSERT_EQ(first.getState(), platform::os::InstanceLockState::Held);
    EXPECT_EQ(runWith([](TestGame&) {}), 0);
    EXPECT_EQ(m_gamesMade, 0);
    EXPECT_EQ(m_boxes, (std::vector<std::string>{ALREADY_RUNNING}));
    EXPECT_EQ(testsupport::readDataFile("tamsic.log"), "the first instance's log\n");
}

TEST_F(RunGameTest, FailuresEndTheProgramWithOneAndTheLogKeepsTheirLines)
{
    struct Case {
        const char* name;
        std::function<void(TestGame&)> arrange;
        const char* logged;
        const char* box;
    };
    const Case cases[] = {
        {"failed start", [](TestGame& game) { game.failingHook = "gui"; }, "", ""},
        {"standard exception",
         [](TestGame& game) {
             game.onHook = [](const std::string& hook) {
                 if (hook == "sound")
                     throw std::runtime_error("the sound card caught fire");
             };
         },
         "Unhandled exception: the sound card caught fire",
         "Quarvel: There is a problem with your game. Please contact support."},
        {"other exception",
         [](TestGame& game) {
             game.onHook = [](const std::string& hook) {
                 if (hook == "input")
                     throw 42;
             };
         },
         "Unhandled unknown exception!", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_boxes.clear();
        EXPECT_EQ(runWith(c.arrange), 1);
        // The game object, and with it the log file, is gone: the line was written while it lived.
        EXPECT_TRUE(fileHas("tamsic.log", c.logged));
        EXPECT_EQ(m_boxes.empty(), std::string(c.box).empty());
        if (!m_boxes.empty()) {
            EXPECT_EQ(m_boxes.front(), c.box);
        }
    }
}

TEST_F(RunGameTest, ClosingTheWindowEndsTheProgramWithZeroAndTheSettingsWritten)
{
    const std::filesystem::path settings = m_workspace.userFolder() / "userSettings.cfg";
    std::filesystem::remove(settings);
    // The window's close button, pressed once the game is up: the first step's pump meets it.
    EXPECT_EQ(runWith([](TestGame& game) {
                  game.onHook = [&game](const std::string& hook) {
                      if (hook == "resources")
                          game.getRenderSystem()->getWindowHandle()->injectClose();
                  };
              }),
              0);
    EXPECT_TRUE(m_boxes.empty());
    const tamsic::util::ConfigFile saved(settings.string(), tamsic::util::ConfigFile::Warnings::Silent);
    for (const char* key : {"ScreenWidth", "ScreenHeight", "ScreenFullscreen", "FlippedMouseButtons", "LogLevel"})
        EXPECT_TRUE(saved.hasValue(key)) << key;
}

TEST_F(RunGameTest, AnUnmadeLockEndsWithOneAndFollowsNoLink)
{
    // The lock file is a link someone placed: it is not followed, and its target stays as it was.
    testsupport::writeDataFile("target", "precious");
    std::filesystem::create_symlink(m_workspace.work() / "target", m_workspace.runtime() / "QuarvelMutex.lock");
    EXPECT_EQ(runWith([](TestGame&) {}), 1);
    EXPECT_EQ(m_gamesMade, 0);
    EXPECT_EQ(testsupport::readDataFile("target"), "precious");

    const testsupport::ScopedEnv runtime("XDG_RUNTIME_DIR", (m_workspace.root() / "missing").c_str());
    EXPECT_EQ(runWith([](TestGame&) {}), 1);
    EXPECT_EQ(m_gamesMade, 0);
}

TEST(InstanceLockTest, WithoutARuntimeFolderTheLockLivesInAFolderOfTheUsersOwn)
{
    const testsupport::ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    const std::string folder = platform::os::instanceLockFolder();
    EXPECT_EQ(std::filesystem::path(folder).filename(), "quarvel-" + std::to_string(::getuid()));
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    const platform::os::InstanceLock lock("QuarvelTestLock" + std::to_string(::getpid()));
    EXPECT_EQ(lock.getState(), platform::os::InstanceLockState::Held);
    std::filesystem::remove(lock.getPath());
}

// The game as the README's command starts it: its own process in a prepared working directory.
class GameProcessTest : public FrontEndTest {
protected:
    // The play state reads the world and the menus: the game gets the whole shipped data folder.
    void SetUp() override
    {
        FrontEndTest::SetUp();
        std::filesystem::remove_all("data");
        std::filesystem::create_directory_symlink(std::filesystem::path(QV_SOURCE_DIR) / "data", "data");
    }

    void TearDown() override
    {
        for (const pid_t child : m_children) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
        FrontEndTest::TearDown();
    }

    // The environment changes of a start: a null value removes the variable.
    using Environment = std::vector<std::pair<const char*, const char*>>;

    pid_t start(const std::string& name, const char* option = nullptr, const Environment& environment = {})
    {
        const std::string out = name + ".out";
        const pid_t child = ::fork();
        if (child == 0) {
            const int file = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(file, 1);
            ::dup2(file, 2);
            for (const auto& [variable, value] : environment)
                value == nullptr ? ::unsetenv(variable) : ::setenv(variable, value, 1);
            ::execl(QV_GAME_PROGRAM, QV_GAME_PROGRAM, option, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        m_children.push_back(child);
        return child;
    }

    // The exit code once the process has ended within the pump's limit; -1 if it did not end.
    int waitFor(pid_t child)
    {
        int status = 0;
        const bool ended = testsupport::pumpUntil(testsupport::PumpSteps{}, [&] {
            return ::waitpid(child, &status, WNOHANG) == child;
        });
        if (!ended)
            return -1;
        std::erase(m_children, child);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::vector<pid_t> m_children;
};

TEST_F(GameProcessTest, ASecondInstanceLeavesAndTerminationEndsTheFirstInOrder)
{
    const pid_t first = start("first");
    // Up once its log says so; the signal handlers are in place before the log is opened.
    ASSERT_TRUE(testsupport::pumpUntil(testsupport::PumpSteps{},
                                       [] { return fileHas("tamsic.log", "Initializing application."); }));
    const std::string firstLog = testsupport::readDataFile("tamsic.log");

    const pid_t second = start("second");
    EXPECT_EQ(waitFor(second), 0);
    EXPECT_TRUE(fileHas("second.out", ALREADY_RUNNING));
    EXPECT_EQ(testsupport::readDataFile("tamsic.log").substr(0, firstLog.size()), firstLog);

    ASSERT_EQ(::kill(first, SIGTERM), 0);
    EXPECT_EQ(waitFor(first), 0);
    const tamsic::util::ConfigFile saved((m_workspace.userFolder() / "userSettings.cfg").string(),
                                   tamsic::util::ConfigFile::Warnings::Silent);
    for (const char* key : {"ScreenWidth", "ScreenHeight", "ScreenFullscreen", "GraphicsVSyncEnabled", "GraphicsQuality",
                            "GraphicsMultiSampleLevel", "SoundVolume", "MusicVolume", "MouseControllerEnable",
                            "GamePadRumbleEnable", "MouseSensitivity", "FlippedMouseButtons", "LogLevel",
                            "SoundSystemEnabled"})
        EXPECT_TRUE(saved.hasValue(key)) << key;
}

TEST_F(GameProcessTest, TheDrawingSideIsChosenAtStartAndSaidOnStandardError)
{
    struct Case {
        const char* name;
        const char* option;
        Environment environment;
        const char* line; // on standard error; null: no line about the side
        int exitCode;     // 0: runs until terminated
    };
    // A display named that does not open ends the start before it takes the single-instance lock, so
    // the next start runs. A display without OpenGL 3.3 tells the graphics system's failure as its error
    // box does (no box under the offscreen driver).
    const Case cases[] = {
        {"unreachable", nullptr, {{"SDL_VIDEODRIVER", nullptr}, {"DISPLAY", ":987"}, {"WAYLAND_DISPLAY", nullptr}},
         "Quarvel cannot start: the display \":987\" that DISPLAY names cannot be opened", 1},
        {"asked", "--headless", {{"SDL_VIDEODRIVER", "offscreen"}}, "Quarvel runs headless: --headless was given", 0},
        {"nodisplay", nullptr, {{"SDL_VIDEODRIVER", nullptr}, {"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr}},
         "Quarvel runs headless: no display to open", 0},
        {"oldgl", nullptr, {{"SDL_VIDEODRIVER", "offscreen"}, {"MESA_GL_VERSION_OVERRIDE", "3.0"}},
         "Initialization error: Could not initialize graphics system: OpenGL 3.3 core profile is not available", 1},
        {"screen", nullptr, {{"SDL_VIDEODRIVER", "offscreen"}}, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove("tamsic.log");
        const pid_t game = start(c.name, c.option, c.environment);
        const std::string out = std::string(c.name) + ".out";
        if (c.exitCode != 0) {
            // What the game wrote tells why it ended otherwise (a sanitizer's report among it).
            EXPECT_EQ(waitFor(game), c.exitCode) << testsupport::readDataFile(out);
            EXPECT_TRUE(fileHas(out, c.line)) << testsupport::readDataFile(out);
            continue;
        }
        ASSERT_TRUE(testsupport::pumpUntil(testsupport::PumpSteps{},
                                           [] { return fileHas("tamsic.log", "Initializing application."); }));
        // Termination still ends the game in order when SDL runs its window.
        ASSERT_EQ(::kill(game, SIGTERM), 0);
        EXPECT_EQ(waitFor(game), 0);
        const std::string said = testsupport::readDataFile(out);
        if (c.line != nullptr)
            EXPECT_TRUE(fileHas(out, c.line)) << said;
        else
            EXPECT_EQ(said.find("Quarvel"), std::string::npos) << said;
    }
}

} // namespace
