#include "engine/core/ConfigFile.h"
#include "engine/core/Random.h"
#include "engine/network/NetworkPeer.h"
#include "engine/session/PongData.h"
#include "game/frontend/Version.h"
#include "game/shared/AbilityTypes.h"
#include "game/shared/GameMessages.h"
#include "game/host/match/DPCMission.h"
#include "game/host/match/DPCMissionDef.h"
#include "game/host/match/GameServer.h"
#include "game/host/match/ServerPlayer.h"
#include "game/host/modes/DeathmatchGameModeServer.h"
#include "support/ChildExit.h"
#include "support/FreeUdpPort.h"
#include "support/GameDataFiles.h"
#include "support/LoopbackMasterServer.h"
#include "support/LoopbackMatch.h"
#include "support/Pump.h"
#include "support/ReferenceFrame.h"
#include "support/TempWorkspace.h"
#include "support/TestPaths.h"

#include "ReferenceScenes.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace scenes = frontendtest::scenes;
using scenes::ScreenSize;

const fs::path REFERENCES = fs::path(QV_SOURCE_DIR) / "tests" / "game" / "frontend" / "references";

// The data folder the runs read and what becomes of their shots. By default the shipped data, each shot
// compared with its reference. With QV_SHOTS_DATA naming another data folder (an older look, say) and
// QV_SHOTS_OUTPUT a folder, the runs read that data and each shot is written to the folder under its
// reference's name instead (scripts/look-before.sh).
struct ShotSource {
    fs::path data = fs::path(QV_SOURCE_DIR) / "data";
    fs::path output;
    // Set when only one of the two variables is: the runs would read one look and judge it by another.
    std::string problem;

    bool comparing() const { return output.empty(); }
};

const ShotSource& shotSource()
{
    static const ShotSource source = [] {
        ShotSource chosen;
        const char* data = std::getenv("QV_SHOTS_DATA");
        const char* output = std::getenv("QV_SHOTS_OUTPUT");
        const bool hasData = data != nullptr && *data != '\0';
        const bool hasOutput = output != nullptr && *output != '\0';
        if (hasData != hasOutput) {
            chosen.problem = "QV_SHOTS_DATA and QV_SHOTS_OUTPUT are set together or not at all";
            return chosen;
        }
        if (hasData) {
            chosen.data = fs::absolute(data);
            chosen.output = fs::absolute(output);
        }
        return chosen;
    }();
    return source;
}

// Loopback LAN games for a server list to find. One loopback broadcast reaches only one socket per
// port, so the games answer through a relay: it takes the list's search on the LAN port (bound to the
// loopback broadcast address, so it hears nothing else) and hands it to each game from a socket of
// its own loopback address (127.0.0.10 and on), which carries that game's answer back. The list sees
// each game at its own address. Every turn handles at most a few datagrams per socket.
class LanRelay {
public:
    struct Game {
        std::wstring name;
        std::int32_t players = 0;
        std::int32_t maximum = 0;
    };

    LanRelay(std::int32_t lanPort, const std::vector<Game>& games)
    {
        m_listener = openSocket("127.255.255.255", static_cast<std::uint16_t>(lanPort));
        for (std::size_t i = 0; i < games.size(); ++i) {
            auto game = std::make_unique<Answering>();
            tamsic::session::PongData pong;
            pong.version = qv::NETWORK_VERSION;
            pong.sessionName = games[i].name;
            pong.maxPlayers = games[i].maximum;
            pong.numPlayers = games[i].players;
            pong.properties["acceptingJoinRequests"] = "1";
            if (!game->peer.initialize(4, 0, ""))
                return;
            game->peer.setPongMessage(pong.toMessage());
            game->relay = openSocket("127.0.0." + std::to_string(10 + i), 0);
            if (game->relay < 0)
                return;
            m_games.push_back(std::move(game));
        }
    }
    ~LanRelay()
    {
        for (const auto& game : m_games)
            ::close(game->relay);
        if (m_listener >= 0)
            ::close(m_listener);
    }
    LanRelay(const LanRelay&) = delete;
    LanRelay& operator=(const LanRelay&) = delete;

    bool started(std::size_t games) const { return m_listener >= 0 && m_games.size() == games; }

    void update()
    {
        constexpr int DATAGRAMS_PER_TURN = 8;
        std::array<std::uint8_t, 2048> buffer{};
        sockaddr_in from{};
        for (int i = 0; i < DATAGRAMS_PER_TURN; ++i) {
            const ssize_t length = receive(m_listener, buffer, from);
            if (length <= 0)
                break;
            m_searcher = from;
            for (const auto& game : m_games) {
                sockaddr_in to{};
                to.sin_family = AF_INET;
                to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                to.sin_port = htons(static_cast<std::uint16_t>(game->peer.getInternalAddress().port));
                send(game->relay, buffer.data(), static_cast<std::size_t>(length), to);
            }
        }
        for (const auto& game : m_games) {
            testsupport::stepOnWallTime(game->peer);
            for (int i = 0; i < DATAGRAMS_PER_TURN; ++i) {
                const ssize_t length = receive(game->relay, buffer, from);
                if (length <= 0)
                    break;
                send(game->relay, buffer.data(), static_cast<std::size_t>(length), m_searcher);
            }
        }
    }

private:
    struct Answering {
        tamsic::network::NetworkPeer peer{testsupport::wallTime()};
        int relay = -1;
    };

    static int openSocket(const std::string& address, std::uint16_t port)
    {
        const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        sockaddr_in bound{};
        bound.sin_family = AF_INET;
        bound.sin_port = htons(port);
        if (socket < 0 || ::inet_pton(AF_INET, address.c_str(), &bound.sin_addr) != 1 ||
            ::bind(socket, reinterpret_cast<sockaddr*>(&bound), sizeof(bound)) != 0) {
            if (socket >= 0)
                ::close(socket);
            return -1;
        }
        return socket;
    }

    static ssize_t receive(int socket, std::array<std::uint8_t, 2048>& buffer, sockaddr_in& from)
    {
        socklen_t length = sizeof(from);
        return ::recvfrom(socket, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
    }

    static void send(int socket, const std::uint8_t* data, std::size_t length, const sockaddr_in& to)
    {
        if (to.sin_port != 0)
            ::sendto(socket, data, length, 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
    }

    int m_listener = -1;
    std::vector<std::unique_ptr<Answering>> m_games;
    sockaddr_in m_searcher{};
};

// A deathmatch hosted in the test on the LAN port with five bots in its lobby, for the scripted game
// to find and join as the sixth player.
class LanLobbyHost {
public:
    explicit LanLobbyHost(std::int32_t lanPort)
    {
        EXPECT_TRUE(m_rules.load((shotSource().data / "gameRules.cfg").string()));
        // The bots' names are drawn from the clock: a fixed seed gives the same five every time.
        tamsic::util::setFixedClockSeed(20261215u);
        m_mode = std::make_shared<qv::DeathmatchGameModeServer>(
            m_rules, qv::DeathmatchGameModeServer::MatchSetup{.matchTime = 300.0f});
        m_mode->setSeedClock([] { return 20261215u; });
        qv::GameServer::Settings settings;
        settings.gameName = L"Ada's game";
        settings.hostName = L"Ada";
        settings.port = lanPort;
        settings.maxPlayers = 6;
        m_server = std::make_unique<qv::GameServer>(m_rules, settings, m_mode);
        m_mode->addBots(5, 0);
        m_last = std::chrono::steady_clock::now();
    }
    ~LanLobbyHost() { tamsic::util::setFixedClockSeed(std::nullopt); }
    LanLobbyHost(const LanLobbyHost&) = delete;
    LanLobbyHost& operator=(const LanLobbyHost&) = delete;

    // Steps the host by the time that passed, at most a tenth of a second at once.
    void update()
    {
        const auto now = std::chrono::steady_clock::now();
        const float elapsed = std::chrono::duration<float>(now - m_last).count();
        m_last = now;
        m_server->update(std::min(elapsed, 0.1f));
    }

    std::size_t players() const { return m_server->getNumPlayers(); }

private:
    tamsic::util::ConfigFile m_rules;
    std::shared_ptr<qv::DeathmatchGameModeServer> m_mode;
    std::unique_ptr<qv::GameServer> m_server;
    std::chrono::steady_clock::time_point m_last;
};

// A LAN deathmatch hosted in the test the way the game hosts one: the game server on the LAN port with
// the host's own player (Vera) joined from loopback, and four bots. The bots get no controllers, so
// they stay idle and the only missile of the match is the one the joining player fires. The rules
// are the run's, read from its file; the match lasts the given seconds. The host steps in the game's
// fixed steps as the wall clock passes, a bounded number a turn, so equal runs add up equal times.
// Once the joined player is ready, Vera readies and starts the game.
class LanMatchHost {
public:
    LanMatchHost(const fs::path& rulesFile, std::int32_t lanPort, float matchSeconds, const std::wstring& joiningPlayer)
        : m_joiningPlayer(joiningPlayer)
    {
        EXPECT_TRUE(m_rules.load(rulesFile.string()));
        // The host reads the shipped missions and bot settings where it runs.
        std::error_code exists;
        fs::create_directory_symlink(shotSource().data, "data", exists);
        // The bots' names are drawn from the clock: a fixed seed gives the same four every time.
        tamsic::util::setFixedClockSeed(SEED);
        m_mode = std::make_shared<qv::DeathmatchGameModeServer>(
            m_rules, qv::DeathmatchGameModeServer::MatchSetup{.matchTime = matchSeconds});
        m_mode->setSeedClock([] { return SEED; });
        qv::GameServer::Settings settings;
        settings.gameName = L"Vera's game";
        settings.hostName = L"Vera";
        settings.port = lanPort;
        settings.maxPlayers = 6;
        m_server = std::make_unique<qv::GameServer>(m_rules, settings, m_mode);
        m_mode->addBots(4, 0);
        m_host = std::make_unique<testsupport::LoopbackClient>(lanPort, L"Vera", true);
        m_server->getSession()->setOwnClientAddress(m_host->client()->getSession()->getLocalAddress());
        m_last = std::chrono::steady_clock::now();
    }
    ~LanMatchHost()
    {
        m_host->leave();
        for (int i = 0; i < 10; ++i)
            m_server->update(STEP_SECONDS);
        tamsic::util::setFixedClockSeed(std::nullopt);
    }
    LanMatchHost(const LanMatchHost&) = delete;
    LanMatchHost& operator=(const LanMatchHost&) = delete;

    void update()
    {
        constexpr int STEPS_PER_TURN = 8;
        const auto now = std::chrono::steady_clock::now();
        m_banked += now - m_last;
        m_last = now;
        for (int i = 0; i < STEPS_PER_TURN && m_banked >= STEP; ++i) {
            m_server->update(STEP_SECONDS);
            m_host->update(STEP_SECONDS);
            m_banked -= STEP;
        }
        startWhenReady();
        fireAtTheJoiningPlayer();
    }

    // From the round's start Vera fires a missile at the joining player's city, asking again every
    // second until her Attack is spent.
    void aimAtTheJoiningPlayer() { m_aimAtJoiningPlayer = true; }

    // Every mission of the dead-puzzler challenge asks for two combos in one explosion, whatever the
    // draws.
    void giveOneMission()
    {
        qv::DPCMissionDef sized;
        sized.name = "sized_combo";
        sized.missionType = qv::DPCMT_SIZED_COMBO;
        sized.weight = 1.0f;
        sized.parameters = {{"minValue", "2"}, {"maxValue", "2"}};
        m_mode->setMissionGroup({sized});
    }

    // Every mission of the dead-puzzler challenge makes every block of the board a star and asks for
    // them all.
    void giveTheWholeBoardOfStars()
    {
        qv::DPCMissionDef stars;
        stars.name = "all_stars";
        stars.missionType = qv::DPCMT_ALL_STARS;
        stars.weight = 1.0f;
        stars.parameters = {{"minValue", "1"}, {"maxValue", "1"}, {"fillBoardChance", "1"}};
        m_mode->setMissionGroup({stars});
    }

    bool hasHostPlayer() const { return m_server->getHostPlayer() != nullptr; }
    std::size_t players() const { return m_server->getNumPlayers(); }

private:
    static constexpr std::uint32_t SEED = 20261215u;
    static constexpr std::chrono::milliseconds STEP{16};
    static constexpr float STEP_SECONDS = 0.016f;

    void startWhenReady()
    {
        if (m_startRequested || m_server->getHostPlayer() == nullptr)
            return;
        if (!m_readySent) {
            for (std::size_t i = 0; i < m_server->getNumPlayers(); ++i) {
                const qv::ServerPlayer& player = *m_server->getPlayerAt(i);
                if (player.getName() == m_joiningPlayer && player.isReady()) {
                    m_host->send(qv::msg::Game_PlayerChangeReadyRequest,
                                 [](tamsic::network::NetworkMessage& message) { message.writeBool(true); });
                    m_readySent = true;
                }
            }
            return;
        }
        if (m_server->getHostPlayer()->isReady()) {
            m_host->client()->requestGameStart();
            m_startRequested = true;
        }
    }

    void fireAtTheJoiningPlayer()
    {
        const qv::ServerPlayer* const vera = m_server->getHostPlayer();
        const auto now = std::chrono::steady_clock::now();
        if (!m_aimAtJoiningPlayer || vera == nullptr || now - m_lastShot < std::chrono::seconds(1) ||
            vera->getResource(qv::ResourceKind::Attack) < qv::RESOURCE_PER_LEVEL)
            return;
        for (std::size_t i = 0; i < m_server->getNumPlayers(); ++i) {
            const qv::ServerPlayer& player = *m_server->getPlayerAt(i);
            if (player.getName() != m_joiningPlayer || !player.isRoundActive())
                continue;
            const auto target = static_cast<std::int8_t>(player.getId());
            m_host->send(qv::msg::Game_PlayerResourceAbilityRequest, [target](tamsic::network::NetworkMessage& message) {
                message.writeInt8(target);
                message.writeInt8(0); // Attack
            });
            m_lastShot = now;
        }
    }

    tamsic::util::ConfigFile m_rules;
    std::wstring m_joiningPlayer;
    std::shared_ptr<qv::DeathmatchGameModeServer> m_mode;
    std::unique_ptr<qv::GameServer> m_server;
    std::unique_ptr<testsupport::LoopbackClient> m_host;
    std::chrono::steady_clock::time_point m_last;
    std::chrono::steady_clock::duration m_banked{};
    bool m_readySent = false;
    bool m_startRequested = false;
    bool m_aimAtJoiningPlayer = false;
    std::chrono::steady_clock::time_point m_lastShot;
};

// The real game driven by quarvel-scripted, drawing through OpenGL in software under SDL's offscreen
// driver at 640 x 480, deterministic where it can be: a fixed seed and interpolation factor. Its
// shots are compared with the committed references.
class ReferenceShotsTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (const pid_t pid : {m_pid, m_secondPid}) {
            if (pid > 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        }
    }

    using RuleSettings = std::vector<std::pair<std::string, std::string>>;

    // The script and the shipped rules with the loopback master server and the given settings changed.
    // The run's own folder under the workspace, with its script and settings.
    void prepare(const std::string& script, const RuleSettings& changedRules = {}, const std::string& folder = "game",
                 const ScreenSize& screen = {})
    {
        ASSERT_TRUE(shotSource().problem.empty()) << shotSource().problem;
        ASSERT_TRUE(fs::is_regular_file(shotSource().data / "gameRules.cfg")) << shotSource().data << " holds no game rules";
        m_folder = m_workspace.root() / folder;
        fs::create_directories(m_folder / "home" / "Documents" / "Quarvel");
        fs::create_directories(m_folder / "run");
        fs::create_directory_symlink(shotSource().data, m_folder / "data");
        // Nothing leaves the loopback network: the master server is a local one.
        std::string rules = testsupport::readDataFile((shotSource().data / "gameRules.cfg").string());
        RuleSettings settings = {{"MasterServerAddress0", "\"127.0.0.1\""},
                                 {"MasterServerPort0", std::to_string(m_master.address().port)}};
        settings.insert(settings.end(), changedRules.begin(), changedRules.end());
        for (const auto& [key, value] : settings) {
            const std::regex line("\n" + key + " = [^\n]*\n");
            ASSERT_TRUE(std::regex_search(rules, line)) << key << " is no setting of the shipped rules";
            std::string setting = "\n";
            setting.append(key).append(" = ").append(value).append("\n");
            rules = std::regex_replace(rules, line, setting);
        }
        ASSERT_TRUE(testsupport::writeDataFile((m_folder / "gameRules.cfg").string(), rules));
        ASSERT_TRUE(testsupport::writeDataFile((m_folder / "home" / "Documents" / "Quarvel" / "userSettings.cfg").string(),
                                               "ScreenWidth = " + std::to_string(screen.width) +
                                                   "\nScreenHeight = " + std::to_string(screen.height) +
                                                   "\nScreenFullscreen = false\n"
                                                   "GraphicsMultiSampleLevel = " +
                                                   std::to_string(screen.multiSampleLevel) +
                                                   "\nGraphicsVSyncEnabled = false\nLogLevel = 2\n"));
        ASSERT_TRUE(testsupport::writeDataFile((m_folder / "script.txt").string(), script));
    }

    // The exit code of the scripted run; -1 when it did not end in time.
    int run(const testsupport::PumpSteps& alongside = {})
    {
        m_pid = start(m_folder);
        return finish(m_pid, alongside);
    }

    // The scripted game started in its folder, as prepare made it.
    static pid_t start(const fs::path& folder)
    {
        const std::string home = (folder / "home").string();
        const std::string documents = (folder / "home" / "Documents").string();
        const std::string runtime = (folder / "run").string();
        const std::string out = (folder / "out.txt").string();
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::chdir(folder.c_str()) != 0)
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
        return pid;
    }

    // The exit code of the started run; -1 when it did not end in time.
    int finish(pid_t& pid, const testsupport::PumpSteps& alongside = {})
    {
        // Software drawing is slow: the run gets several of the pump's bounds, and its script has its own.
        constexpr int BOUNDS = 10;
        testsupport::PumpSteps steps = alongside;
        steps.emplace_back(m_master.stepper());
        return testsupport::waitForExit(pid, steps, BOUNDS);
    }

    std::string report() const { return report(m_folder); }
    static std::string report(const fs::path& folder)
    {
        return "--- " + folder.filename().string() + " out:\n" + testsupport::readDataFile((folder / "out.txt").string()) +
               "--- log:\n" + testsupport::readDataFile((folder / "tamsic.log").string()) + "--- movie calls:\n" +
               testsupport::readDataFile((folder / "movieCalls.log").string());
    }

    // Runs the script to its end in a folder of its own, as prepare and run do, with the loopback master
    // server up; a run that cannot start or does not end with 0 fails the test with what it printed and
    // logged.
    void runScene(const std::string& script, const RuleSettings& changedRules = {}, const std::string& folder = "game",
                  const ScreenSize& screen = {})
    {
        ASSERT_TRUE(m_master.started);
        prepare(script, changedRules, folder, screen);
        if (HasFatalFailure())
            return;
        ASSERT_EQ(run(), 0) << report();
    }

    void runInTheLobbyOfSix(const std::string& scene);

    void expectShot(const std::string& name, const testsupport::FrameTolerance& tolerance = {})
    {
        const fs::path shot = m_folder / (name + ".png");
        if (!shotSource().comparing()) {
            std::error_code error;
            fs::create_directories(shotSource().output, error);
            fs::copy_file(shot, shotSource().output / (name + ".png"), fs::copy_options::overwrite_existing, error);
            EXPECT_FALSE(error) << "cannot write " << name << ".png to " << shotSource().output << ": " << error.message();
            return;
        }
        EXPECT_TRUE(testsupport::matchesReference(shot, REFERENCES / (name + ".png"),
                                                  QV_TEST_OUTPUT_DIR, tolerance));
    }

    testsupport::TempWorkspace m_workspace;
    testsupport::LoopbackMasterServer m_master;
    fs::path m_folder;
    pid_t m_pid = -1;
    // The second game of a scene that two play at once.
    pid_t m_secondPid = -1;
};

TEST_F(ReferenceShotsTest, TheLocalBoardOfASoloBrawlAsItsRoundStarts)
{
    ASSERT_NO_FATAL_FAILURE(runScene(scenes::theMatchBoardAsTheRoundStarts()));
    expectShot("match_board");
}

// The menus' backdrop with the pointer moved onto it; then a single-player match (the local player and
// three bots) whose globe and cities are shot as the round is brought in, before the board rises, and whose board is shot while a row is
// dragged half a cell and again as the group of blue blocks that the slide joins explodes. The round's
// title and the resource bar lie over the board and are hidden for the board's shots.
TEST_F(ReferenceShotsTest, TheMenuBackdropTheGlobeOfAMatchAndItsBoardWhileASlideIsDraggedAndAComboExplodes)
{
    ASSERT_NO_FATAL_FAILURE(runScene(scenes::theMenuBackdropTheGlobeAndTheBoardWhileASlideIsDraggedAndExplodes()));
    for (const char* shot : {"menu_backdrop", "match_globe", "board_drag", "board_combo"})
        expectShot(shot);
}

// Every player of a single-player match starts with enough attack resources for one missile; the local
// player points at the city across the globe from his own (Esme's) and attacks, and the bots fire as
// their turns come. The shot is taken while the missiles are on their way between the cities, with the
// pointer moved off the globe.
TEST_F(ReferenceShotsTest, MissilesInFlightBetweenTheCitiesOfAMatch)
{
    ASSERT_NO_FATAL_FAILURE(runScene(scenes::missilesInFlight(), {{"StartResourcesAttack", "2000"}}));
    expectShot("missiles_in_flight");
}

// The missile kinds a player can send, each in flight with its exhaust in a window large enough to
// tell them apart: a player launches the kind his attack resources reach, so one run has every player
// start with enough for a monster missile (a bot's first attack) and the next with enough for a
// triple missile (its first attack again); each bot's later attacks are plain missiles.
// Monster missiles are broad and violet with orange bands and a violet flame, triple missiles thin
// and yellow with green noses and a lime flame, plain missiles white with red noses and fins and an
// orange flame.
TEST_F(ReferenceShotsTest, EachAttackMissileKindInFlightOneRunPerAttackLevel)
{
    const ScreenSize large{960, 720};
    struct Level {
        const char* shot;
        const char* attack;
        int steps;
    };
    for (const Level& level : {Level{"missiles_monster_and_plain", "6000", 1050}, Level{"missiles_triple_and_plain", "4000", 1050}}) {
        SCOPED_TRACE(level.shot);
        ASSERT_NO_FATAL_FAILURE(runScene(scenes::eachAttackMissileKind(level.shot, level.steps),
            {{"StartResourcesAttack", level.attack}, {"StartResourcesDefense", "2000"}}, level.shot, large));
        expectShot(level.shot);
    }
}

// Every city starts weak enough for one missile to kill it. The local player's city falls to the
// bots' missiles: it stands as a pale ghost with a golden halo over it, missiles still flying round it,
// and as the camera flies out to it the countdown to his respawn stands above.
TEST_F(ReferenceShotsTest, ADeadCityWithItsHaloWhileMissilesFlyRoundIt)
{
    ASSERT_NO_FATAL_FAILURE(
        runScene(scenes::aDeadCitysHalo(), {{"StartResourcesAttack", "2000"}, {"StartHealth", "20"}}));
    expectShot("dead_city_halo");
}

// Deathmatch players start without a shield and a shield only grows while it lasts, so the domes are
// shot in the basic tutorial, whose two players get the rules' start shield a moment into the round,
// once its first lesson shows: a translucent dome stands over each city, its island showing through it.
TEST_F(ReferenceShotsTest, AShieldRaisedOverEachCityOfTheTutorialsMatch)
{
    ASSERT_NO_FATAL_FAILURE(runScene(scenes::theTutorialsShieldDomes()));
    expectShot("shield_domes");
}

// The basics of the tutorial played with the mouse up to the star generator's lesson, as a player does
// what each lesson asks: a combo blown up, each resource earned, a missile at Orvin's city, two missile
// defences and the star generator on the player's own city. The generator's square stands out on the
// board: a light rim round its four cells and a golden veil over them, through which the blocks show.
// Blocks are worth more, so that the earning takes fewer moves.
TEST_F(ReferenceShotsTest, TheStarGeneratorsSquareMarkedOnTheBoardInTheTutorial)
{
    ASSERT_NO_FATAL_FAILURE(runScene(scenes::theTutorialsStarSquare(), {{"BoardElementValue", "200"}}));
    expectShot("tutorial_star_square");
}

// The ability part of the tutorial, started from the tutorial menu: once the round is counted in the
// host holds the match and the encyclopedia opens on its first page, which asks the player to use
// every ability, Attack and Disrupt on Orvin's city and Boost and Defense on his own, with its OK under
// it and the tally at none of the twelve; the pointer rests off the globe. Then, every page ticked off, the end page: the tutorial is complete, how to play
// on and how to leave, and the tally at twelve of twelve.
TEST_F(ReferenceShotsTest, TheEncyclopediasFirstPageAsTheTutorialsAbilityPartBeginsAndItsEndPage)
{
    ASSERT_NO_FATAL_FAILURE(runScene(scenes::theEncyclopediasFirstAndEndPages()));
    expectShot("encyclopedia_start");
    expectShot("encyclopedia_end");
}

// Every player of a single-player match starts with disrupt resources for a black hole; the local
// player points at a rival's city (Ada's, down on the left) and sends Disrupt from the menu that opens
// there. The shot shows the black hole turning over her city, with the pointer moved off the globe.
TEST_F(ReferenceShotsTest, ABlackHoleOverARivalsCity)
{
    ASSERT_NO_FATAL_FAILURE(runScene(scenes::aBlackHole(), {{"StartResourcesDisrupt", "6000"}}));
    expectShot("black_hole");
}

// Every player of a single-player match starts with attack resources for two missiles and defence
// resources for interceptors, in a window large enough to make the interceptor out. The local player
// waits until the bots' missiles are well on their way to his city, points at his own city (the top
// island) and sends Defense from the menu that opens there; the shot is taken with the pointer off the
// globe as his interceptor, small and pale with an ice-blue trail, flies down from his city and meets
// nose to nose the missile coming up at it just above the board.
TEST_F(ReferenceShotsTest, AnInterceptorMeetingAMissileOnItsWayToTheLocalCity)
{
    ASSERT_NO_FATAL_FAILURE(runScene(scenes::anInterceptorInFlight(),
        {{"StartResourcesAttack", "2000"}, {"StartResourcesDefense", "3000"}}, "game", ScreenSize{960, 720}));
    expectShot("interceptor_in_flight");
}

// A profile made and opened in its panel, which says it was made, given German and saved: the whole
// menu speaks German. Its removal is asked and cancelled, and choosing it shows the main menu in German.
TEST_F(ReferenceShotsTest, AProfileIsEditedGivenASecondLanguageAndItsRemovalConfirmed)
{
    ASSERT_NO_FATAL_FAILURE(runScene(scenes::aProfileEditedInGerman()));
    const std::string settings =
        testsupport::readDataFile((m_folder / "home" / "Documents" / "Quarvel" / "userSettings.cfg").string());
    EXPECT_NE(settings.find("Language = \"de\""), std::string::npos) << settings;
    for (const char* shot : {"profile_menu_edit", "profile_menu_language", "profile_remove_confirm", "main_menu_de"}) {
        SCOPED_TRACE(shot);
        expectShot(shot);
    }
}

TEST_F(ReferenceShotsTest, TheServerListHoldingThreeLanGames)
{
    ASSERT_TRUE(m_master.started);
    const std::int32_t lanPort = testsupport::freeUdpPort();
    ASSERT_GT(lanPort, 0);
    LanRelay games(lanPort, {{L"Ada's game", 3, 6}, {L"Bea's game", 1, 4}, {L"Cleo's game", 5, 6}});
    ASSERT_TRUE(games.started(3));
    prepare(scenes::theServerListOfThreeLanGames(),
            {{"LanServerPort", std::to_string(lanPort)}});
    if (HasFatalFailure())
        return;
    ASSERT_EQ(run({[&games] { games.update(); }}), 0) << report();
    // The signal bars show each game's measured round trip, which a busy machine stretches: the
    // budget takes in the bars of the three rows.
    expectShot("server_list", {24, 1500});
}

// Runs a scene in the LAN game of five bots hosted in the test, which it joins as the sixth player.
void ReferenceShotsTest::runInTheLobbyOfSix(const std::string& scene)
{
    ASSERT_TRUE(m_master.started);
    const std::int32_t lanPort = testsupport::freeUdpPort();
    ASSERT_GT(lanPort, 0);
    LanLobbyHost host(lanPort);
    ASSERT_EQ(host.players(), 5u);
    prepare(scene,
            {{"LanServerPort", std::to_string(lanPort)}});
    if (HasFatalFailure())
        return;
    ASSERT_EQ(run({[&host] { host.update(); }}), 0) << report();
}

// The lobby of that game, where the joined player says hello in the chat: typed characters and Enter.
// (A single-player match holds at most four players: the local one and the single-player menu's three
// bots.)
TEST_F(ReferenceShotsTest, TheLobbyOfSixPlayersWithAChatLine)
{
    runInTheLobbyOfSix(scenes::aChatLineInTheLobby());
    if (HasFatalFailure())
        return;
    expectShot("lobby");
}

// The globe of that six-player match with its six cities, the lobby, the chat and the spectator's
// notes hidden. The world's clock starts with the join that shows the lobby, so the shot is taken a
// fixed number of steps after it and before anything else waits on the network: the stars, the
// planet and the cities' idle stand where they stood in the reference however long the join took.
TEST_F(ReferenceShotsTest, TheGlobeOfASixPlayerMatch)
{
    runInTheLobbyOfSix(scenes::theGlobeOfSixPlayers());
    if (HasFatalFailure())
        return;
    expectShot("six_player_globe");
}

// The arguments of each call of a movie's method in a run's journal ("Movie.gfx Method(a, b)"), in order.
std::vector<std::vector<std::string>> journalCalls(const std::string& journal, const std::string& movieAndMethod)
{
    std::vector<std::vector<std::string>> calls;
    std::istringstream lines(journal);
    std::string line;
    const std::string head = movieAndMethod + "(";
    while (std::getline(lines, line)) {
        if (!line.starts_with(head) || !line.ends_with(")"))
            continue;
        std::vector<std::string> arguments;
        std::istringstream list(line.substr(head.size(), line.size() - head.size() - 1));
        std::string argument;
        while (std::getline(list, argument, ','))
            arguments.push_back(argument.starts_with(' ') ? argument.substr(1) : argument);
        calls.push_back(arguments);
    }
    return calls;
}

struct PixelBox {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The score board's box in a 640 x 480 frame: the movie's 800 x 540 box centred on its 1024 x 768 page.
constexpr PixelBox SCORE_BOARD_BOX{70, 71, 500, 338};
// The dead-puzzler challenge's panel in the lower right corner.
constexpr PixelBox DEAD_PUZZLER_BOX{410, 362, 230, 118};
// The board and its frame, inside the frame's outer edge.
constexpr PixelBox DEAD_PUZZLER_BOARD_BOX{244, 183, 152, 152};
// The ability menu of the bot's island up on the left, moved below the pointer's crosshair beside the
// board, and the crosshair.
constexpr PixelBox ABILITY_MENU_BOX{96, 140, 150, 152};
// The popup's panel left of its OK and below its text, over the profile menu's language buttons.
constexpr PixelBox POPUP_EMPTY_BOX{138, 262, 112, 80};
// The pause menu's panel right of its buttons, over the board and Orvin's city.
constexpr PixelBox PAUSE_MENU_EMPTY_BOX{312, 136, 240, 260};

// Writes the part of a shot inside the box as a picture of its own; false when the shot cannot be read
// or does not hold the box.
::testing::AssertionResult cropShot(const fs::path& shot, const fs::path& crop, const PixelBox& box)
{
    platform::gfx::Image frame;
    std::string problem;
    if (!platform::gl::readPng(shot.string(), frame, problem))
        return ::testing::AssertionFailure() << "no shot: " << problem;
    if (box.x + box.width > frame.width || box.y + box.height > frame.height)
        return ::testing::AssertionFailure() << "the shot is " << frame.width << " x " << frame.height;
    platform::gfx::Image part;
    part.width = box.width;
    part.height = box.height;
    for (std::uint32_t y = box.y; y < box.y + box.height; ++y) {
        const std::uint8_t* row = frame.pixel(box.x, y);
        part.rgba.insert(part.rgba.end(), row, row + static_cast<std::size_t>(box.width) * 4);
    }
    if (!platform::gl::writePng(crop.string(), part, problem))
        return ::testing::AssertionFailure() << problem;
    return ::testing::AssertionSuccess();
}

// A LAN game hosted from the menus, which a second game joins from its LAN list: the host welcomes the
// joiner in the lobby's chat and he answers with a line as long as the chat's field takes, after a
// name as long as a profile takes; his field, full, is framed in red. Each player's chat shows that
// line whole on its five lines, the lines before it gone. Two bots join after it: the line keeps its
// start, the sender's name first, ending in an ellipsis above the two join lines. The second bot is
// kicked and another joins, which leaves the line's first words with its sender; the wheel over the
// chat turned back shows the line whole again, with a bar in the list's margin. The shots are of the chat alone, the
// world behind it left out.
TEST_F(ReferenceShotsTest, ALongChatLineShowsWholeForTheHostAndTheJoiner)
{
    ASSERT_TRUE(m_master.started);
    const std::int32_t lanPort = testsupport::freeUdpPort();
    ASSERT_GT(lanPort, 0);
    const RuleSettings rules = {{"LanServerPort", std::to_string(lanPort)}};
    ASSERT_NO_FATAL_FAILURE(prepare(scenes::aLongChatLineHosted(), rules, "host"));
    const fs::path host = m_folder;
    ASSERT_NO_FATAL_FAILURE(prepare(scenes::aLongChatLineJoined(), rules, "joiner"));
    const fs::path joiner = m_folder;
    m_pid = start(host);
    m_secondPid = start(joiner);
    ASSERT_EQ(finish(m_secondPid), 0) << report(joiner) << report(host);
    ASSERT_EQ(finish(m_pid), 0) << report(host);
    // The chat in the lower left corner of a 640 x 480 window.
    constexpr PixelBox CHAT_BOX{0, 361, 232, 119};
    const std::pair<fs::path, const char*> shots[] = {
        {host, "chat_long_line_host"},        {joiner, "chat_full_field_joiner"},
        {joiner, "chat_long_line_joiner"},    {host, "chat_join_lines_host"},
        {joiner, "chat_join_lines_joiner"},   {joiner, "chat_kicked_after_joins_joiner"},
        {joiner, "chat_scrolled_back_joiner"}};
    for (const auto& [folder, shot] : shots) {
        SCOPED_TRACE(shot);
        m_folder = folder;
        ASSERT_TRUE(cropShot(folder / (std::string(shot) + "_frame.png"), folder / (std::string(shot) + ".png"), CHAT_BOX));
        expectShot(shot);
    }
}

// The rules of Vera's game played for one kill: a city falls to one missile, which arrives in three
// seconds, and the protection after a spawn lasts a second.
const std::vector<std::pair<std::string, std::string>> ONE_MISSILE_KILLS = {
    {"StartHealth", "10"},
    {"StartResourcesAttack", "2000"},
    {"MissileTravelTime", "3.0"},
    {"TripleMissileTravelTime", "3.0"},
    {"DeathmatchRespawnInvincibilityTime", "1.0"}};

// A LAN deathmatch of six found in the server list and joined: the host's player Vera, four idle bots
// and the player, who fires the match's one missile at a bot's city (up on the left) from its ability
// menu, which names the ability his Attack buys. The host's 40-second match runs out with the player
// the only one with a kill, so it ends without sudden death, and after the round's record the score
// board comes up with a row for each player.
// Its shot is taken once the camera has come to rest behind it, with the board's resource bar
// hidden: it is still drawn, fading and shrinking with the board, where the board's slide out has got
// to, which the timing of the two processes moves.
TEST_F(ReferenceShotsTest, TheScoreBoardAtTheEndOfALanMatchWonWithOneKill)
{
    ASSERT_TRUE(m_master.started);
    const std::int32_t lanPort = testsupport::freeUdpPort();
    ASSERT_GT(lanPort, 0);
    RuleSettings rules = ONE_MISSILE_KILLS;
    rules.insert(rules.end(), {{"LanServerPort", std::to_string(lanPort)}, {"DeathmatchWinLoseScreenShowTime", "4.0"}});
    prepare(scenes::theScoreBoardOfAMatchWonWithOneKill(), rules);
    if (HasFatalFailure())
        return;
    constexpr float MATCH_SECONDS = 40.0f;
    LanMatchHost host(m_folder / "gameRules.cfg", lanPort, MATCH_SECONDS, L"Pilot");
    ASSERT_TRUE(testsupport::pumpUntil({[&host] { host.update(); }}, [&host] { return host.hasHostPlayer(); }));
    ASSERT_EQ(host.players(), 5u);
    ASSERT_EQ(run({[&host] { host.update(); }}), 0) << report();

    // The board's rows: record value, place, name, kills, deaths, longest life, longest time dead,
    // sudden-death winner, local player, sudden-death kills.
    const std::string journal = testsupport::readDataFile((m_folder / "movieCalls.log").string());
    const auto rows = journalCalls(journal, "ScoreBoard_deathmatch.gfx AddPlayer");
    ASSERT_EQ(rows.size(), 6u) << report();
    std::set<std::string> names;
    std::vector<std::string> deaths;
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 10u);
        names.insert(row[2]);
        const bool local = row[2] == "Pilot";
        EXPECT_EQ(row[3], local ? "1" : "0") << row[2];
        EXPECT_EQ(row[8], local ? "1" : "0") << row[2];
        EXPECT_EQ(row[7], "0") << row[2];
        if (local)
            EXPECT_EQ(row[4], "0");
        else
            deaths.push_back(row[4]);
        // First the one with a kill, then those who never died, then the one who did.
        EXPECT_EQ(row[1], local ? "1" : (row[4] == "0" ? "2" : "3")) << row[2];
    }
    EXPECT_EQ(names.size(), 6u);
    EXPECT_TRUE(names.contains("Vera") && names.contains("Pilot"));
    // One rival died, once.
    std::sort(deaths.begin(), deaths.end());
    EXPECT_EQ(deaths, (std::vector<std::string>{"0", "0", "0", "0", "1"}));
    // Shown to a player who does not host, after no sudden death, in a multiplayer game.
    EXPECT_EQ(journalCalls(journal, "ScoreBoard_deathmatch.gfx ShowScoreBoard"),
              (std::vector<std::vector<std::string>>{{"0", "0", "0"}}));
    // The board's box is compared, not the whole frame: the stars behind it turn with the time the
    // client's steps took, which a busy machine stretches, and a few show through the box. The killed
    // bot's longest life (one or two digits) is counted from when the missile struck, which the timing
    // of the two processes moves by a second or more (24 s against 26 s, with the stars, took some 820
    // pixels on a loaded machine). The budget takes in those digits and stars, far less than a blank,
    // shifted or garbled board (its texts alone light some 6000 pixels).
    ASSERT_TRUE(cropShot(m_folder / "score_board_frame.png", m_folder / "score_board.png", SCORE_BOARD_BOX));
    expectShot("score_board", {24, 1500});
    // The menu is held to the budget of the stars behind it.
    ASSERT_TRUE(cropShot(m_folder / "ability_menu_frame.png", m_folder / "ability_menu.png", ABILITY_MENU_BOX));
    expectShot("ability_menu", {24, 800});
}

// The log's lines that hold the text, in order.
std::vector<std::string> logLinesHolding(const std::string& log, const std::string& text)
{
    std::vector<std::string> found;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line))
        if (line.find(text) != std::string::npos)
            found.push_back(line);
    return found;
}

// Vera's LAN game of six again, in which Vera's one missile makes the player's city fall: once he has
// read how the challenge goes, his board plays on in the dead-puzzler challenge, whose HUD says the mission and the transformations that
// feed it in words. The respawn comes after the match's end.
TEST_F(ReferenceShotsTest, TheDeadPuzzlerHudOnceThePlayersCityFell)
{
    ASSERT_TRUE(m_master.started);
    const std::int32_t lanPort = testsupport::freeUdpPort();
    ASSERT_GT(lanPort, 0);
    constexpr float MATCH_SECONDS = 120.0f;
    RuleSettings rules = ONE_MISSILE_KILLS;
    rules.insert(rules.end(), {{"LanServerPort", std::to_string(lanPort)}, {"DeathmatchAutoRespawnTime", "150.0"}});
    prepare(scenes::theDeadPuzzlerHud(), rules);
    if (HasFatalFailure())
        return;
    LanMatchHost host(m_folder / "gameRules.cfg", lanPort, MATCH_SECONDS, L"Pilot");
    host.aimAtTheJoiningPlayer();
    host.giveOneMission();
    ASSERT_TRUE(testsupport::pumpUntil({[&host] { host.update(); }}, [&host] { return host.hasHostPlayer(); }));
    ASSERT_EQ(run({[&host] { host.update(); }}), 0) << report();
    // The challenge's panel in the lower right corner is compared: the globe's turn, the timer and the
    // cities' idle clips follow the two processes' timing.
    ASSERT_TRUE(cropShot(m_folder / "dead_puzzler_hud_frame.png", m_folder / "dead_puzzler_hud.png", DEAD_PUZZLER_BOX));
    expectShot("dead_puzzler_hud", {24, 1500});
}

// Vera's LAN game of six again, whose missile makes the player's city fall; his board plays on in the
// dead-puzzler challenge, in the challenge's frame, and its mission puts four stars on the board. A dead
// puzzler's stars are see-through: each block shows under its star.
TEST_F(ReferenceShotsTest, TheDeadPuzzlersBoardInItsFrameWithTheMissionsStarsSeenThrough)
{
    ASSERT_TRUE(m_master.started);
    const std::int32_t lanPort = testsupport::freeUdpPort();
    ASSERT_GT(lanPort, 0);
    constexpr float MATCH_SECONDS = 120.0f;
    RuleSettings rules = ONE_MISSILE_KILLS;
    rules.insert(rules.end(), {{"LanServerPort", std::to_string(lanPort)}, {"DeathmatchAutoRespawnTime", "150.0"}});
    prepare(scenes::theDeadPuzzlersBoard(), rules);
    if (HasFatalFailure())
        return;
    LanMatchHost host(m_folder / "gameRules.cfg", lanPort, MATCH_SECONDS, L"Pilot");
    host.aimAtTheJoiningPlayer();
    host.giveTheWholeBoardOfStars();
    ASSERT_TRUE(testsupport::pumpUntil({[&host] { host.update(); }}, [&host] { return host.hasHostPlayer(); }));
    ASSERT_EQ(run({[&host] { host.update(); }}), 0) << report();
    ASSERT_TRUE(cropShot(m_folder / "dead_puzzler_board_frame.png", m_folder / "dead_puzzler_board.png", DEAD_PUZZLER_BOARD_BOX));
    expectShot("dead_puzzler_board");
}

// Vera's LAN game of six again, in a window large enough to make the tombstone out, with a match long
// enough to go on after the kill and a respawn that comes after its end. The player's missile kills
// the bot up on the left; the dying city gives way to a tombstone once its transition is over, and the
// shot shows the tombstone on its island beside the living cities, once it has grown to its height,
// with the pointer off the globe.
TEST_F(ReferenceShotsTest, ARivalsTombstoneWhereTheCityOfTheKilledBotStood)
{
    ASSERT_TRUE(m_master.started);
    const std::int32_t lanPort = testsupport::freeUdpPort();
    ASSERT_GT(lanPort, 0);
    constexpr float MATCH_SECONDS = 120.0f;
    RuleSettings rules = ONE_MISSILE_KILLS;
    rules.insert(rules.end(), {{"LanServerPort", std::to_string(lanPort)}, {"DeathmatchAutoRespawnTime", "150.0"}});
    constexpr ScreenSize SCREEN{960, 720};
    prepare(scenes::aRivalsTombstone(SCREEN), rules, "game", SCREEN);
    if (HasFatalFailure())
        return;
    LanMatchHost host(m_folder / "gameRules.cfg", lanPort, MATCH_SECONDS, L"Pilot");
    ASSERT_TRUE(testsupport::pumpUntil({[&host] { host.update(); }}, [&host] { return host.hasHostPlayer(); }));
    ASSERT_EQ(host.players(), 5u);
    ASSERT_EQ(run({[&host] { host.update(); }}), 0) << report();

    // One city gave way to a tombstone, a bot's: neither the player's nor the host's.
    const std::string& tombstoneLine = scenes::TOMBSTONE_LOG_LINE;
    const auto tombstones = logLinesHolding(testsupport::readDataFile((m_folder / "tamsic.log").string()), tombstoneLine);
    ASSERT_EQ(tombstones.size(), 1u) << report();
    const std::string killed = tombstones.front().substr(tombstones.front().find(tombstoneLine) + tombstoneLine.size());
    EXPECT_NE(killed, "Pilot");
    EXPECT_NE(killed, "Vera");
    // The stars have turned as far as the join and the kill took, the timer shows where the host's
    // match has got and the cities' idle clips have run that long, which a busy machine stretches by
    // seconds: a star that moved changes its pixels twice (some 12000 pixels on a loaded machine).
    // The frame's budget takes in every star and still fails a frame whose globe (over 100000
    // pixels), board (some 45000) or camera differs. The tombstone's own box is held to a budget
    // for its few stars and the dust at its foot, far below the thousand-odd pixels of the tombstone,
    // which a city standing there or an empty island would change.
    constexpr PixelBox TOMBSTONE_BOX{262, 222, 64, 64};
    ASSERT_TRUE(cropShot(m_folder / "rival_tombstone.png", m_folder / "rival_tombstone_close.png", TOMBSTONE_BOX));
    expectShot("rival_tombstone", {24, 30000});
    expectShot("rival_tombstone_close", {24, 400});
}

// The round under way: the HUD over the board, the radar with the first missile that comes at the
// player's city, and the city panels round the globe, on a 4:3 and a 16:9 window.
TEST_F(ReferenceShotsTest, AMatchWithTheHudTheRadarHoldingAMissileAndTheCityPanels)
{
    const std::pair<std::string, ScreenSize> screens[] = {{"match_hud", {}}, {"match_hud_1280x720", {1280, 720}}};
    for (const auto& [shot, screen] : screens) {
        SCOPED_TRACE(shot);
        ASSERT_NO_FATAL_FAILURE(runScene(scenes::theMatchHud(shot), {}, shot, screen));
        expectShot(shot);
    }
}

// The resource panel of a round begun with 6000 Attack, 4000 Boost, 2000 Defense and no Disrupt: each
// bar is full only at the most an amount holds, so the four bars read full, two thirds, a third and
// empty. A bar full at two thirds of that most draws about a hundred pixels more than these.
TEST_F(ReferenceShotsTest, TheResourcePanelsBarsFillTheirAmountsShareOfTheMostTheyHold)
{
    ASSERT_NO_FATAL_FAILURE(runScene(scenes::theResourcePanel(),
                                     {{"StartResourcesAttack", "6000"},
                                      {"StartResourcesBoost", "4000"},
                                      {"StartResourcesDefense", "2000"},
                                      {"StartResourcesDisrupt", "0"}}));
    constexpr PixelBox RESOURCE_PANEL_BOX{0, 0, 208, 82};
    ASSERT_TRUE(cropShot(m_folder / "resource_panel.png", m_folder / "resource_panel_close.png", RESOURCE_PANEL_BOX));
    expectShot("resource_panel_close", {24, 30});
}

// A city panel as its city's states reach it, in a round at 1280 x 720 once the countdown has gone:
// first in sudden death with its health just repaired (the bar glows), then in the dead-puzzler
// challenge with the score its missions earned and the time its payout in resources takes.
TEST_F(ReferenceShotsTest, ACityPanelInSuddenDeathRepairedAndInTheDeadPuzzlerChallenge)
{
    ASSERT_NO_FATAL_FAILURE(
        runScene(scenes::aCityPanelInSuddenDeathAndTheDeadPuzzlerChallenge(), {}, "game", {1280, 720}));
    expectShot("city_panel_sudden_death");
    expectShot("city_panel_dead_puzzler");
}

// The how-to pages from the main menu at 640 x 480: the board and its combos, the resources and how
// they are spent, how a round is won, and the mouse's controls.
TEST_F(ReferenceShotsTest, TheHowToPagesFromTheMainMenu)
{
    ASSERT_NO_FATAL_FAILURE(runScene(scenes::theHowToPages()));
    expectShot("howto");
}

// The pixels of a shot inside the box whose red, green and blue the test holds; none when the shot
// cannot be read.
std::size_t pixelsIn(const fs::path& shot, const PixelBox& box, const std::function<bool(int, int, int)>& test)
{
    platform::gfx::Image frame;
    std::string problem;
    if (!platform::gl::readPng(shot.string(), frame, problem))
        return 0;
    std::size_t held = 0;
    for (std::uint32_t y = box.y; y < std::min(box.y + box.height, frame.height); ++y)
        for (std::uint32_t x = box.x; x < std::min(box.x + box.width, frame.width); ++x)
            held += test(frame.pixel(x, y)[0], frame.pixel(x, y)[1], frame.pixel(x, y)[2]) ? 1 : 0;
    return held;
}

// How many pixels of the shot's box are bright (a star or more).
std::size_t brightPixelsIn(const fs::path& shot, const PixelBox& box)
{
    return pixelsIn(shot, box, [](int r, int g, int b) { return r + g + b > 3 * 128; });
}

// How many pixels of the shot's box stray from its first pixel by more than a shade in a channel: none
// where one panel covers the box whole and nothing behind it shows through. All of them when the shot
// cannot be read.
std::size_t pixelsUnlikeTheFirstIn(const fs::path& shot, const PixelBox& box)
{
    platform::gfx::Image frame;
    std::string problem;
    if (!platform::gl::readPng(shot.string(), frame, problem) || box.x + box.width > frame.width ||
        box.y + box.height > frame.height)
        return std::size_t{box.width} * box.height;
    const std::uint8_t* const first = frame.pixel(box.x, box.y);
    return pixelsIn(shot, box, [first](int r, int g, int b) {
        return std::abs(r - first[0]) > 2 || std::abs(g - first[1]) > 2 || std::abs(b - first[2]) > 2;
    });
}

// The profile menu, the popup over it, the main menu and the options screen, reached with the window's
// own events only: clicks, keys and typed characters. The popup is read alone: left of its OK, over the
// profile menu's language buttons, its panel shows nothing of them.
TEST_F(ReferenceShotsTest, TheMenusAndAPopupAsThePlayerClicksAndTypesThroughThem)
{
    ASSERT_NO_FATAL_FAILURE(runScene(scenes::theMenusAndAPopupByClicksAndKeys()));
    for (const char* shot : {"popup_over_menu", "profile_menu_typed", "main_menu", "options"}) {
        SCOPED_TRACE(shot);
        expectShot(shot);
    }
    EXPECT_EQ(pixelsUnlikeTheFirstIn(m_folder / "popup_over_menu.png", POPUP_EMPTY_BOX), 0u);
}

// The tutorial's first lesson with the pause menu opened over it: the robot's bubble is not drawn
// while the game is paused, and the pause menu is read alone: right of its buttons, over the board and
// Orvin's city, its panel shows nothing of them.
TEST_F(ReferenceShotsTest, ThePauseMenuOverTheTutorialsFirstLessonIsReadAlone)
{
    ASSERT_NO_FATAL_FAILURE(runScene(scenes::thePauseMenuOverTheTutorialsFirstLesson()));
    expectShot("tutorial_paused");
    EXPECT_EQ(pixelsUnlikeTheFirstIn(m_folder / "tutorial_paused.png", PAUSE_MENU_EMPTY_BOX), 0u);
}

// A single-player round in a 1280 x 720 window with the city panels hidden: the stars reach every
// edge of the wide window, no model draws black, the nebula glows violet low on the right of the globe,
// the board stands in its wooden frame, and the local city (the top island) leans in its idle clip
// between two shots a second and a half apart.
TEST_F(ReferenceShotsTest, AWideWindowFilledToItsEdgesAndTheLocalCitysIdleAtTwoTimes)
{
    ASSERT_NO_FATAL_FAILURE(runScene(scenes::aWideMatchAtTwoTimes(), {}, "game", ScreenSize{1280, 720}));

    // The bands a short star field left black at this aspect, down both sides of the window.
    constexpr std::uint32_t BAND = 80;
    EXPECT_GT(brightPixelsIn(m_folder / "wide_match.png", {0, 0, BAND, 720}), 30u);
    EXPECT_GT(brightPixelsIn(m_folder / "wide_match.png", {1280 - BAND, 0, BAND, 720}), 30u);
    // The nebula's heart, where the menus' backdrop has only stars on black; the middle of the frame's
    // moulding down the board's left side, where the globe showed before the frame did.
    constexpr PixelBox NEBULA_BOX{860, 380, 160, 160};
    const std::size_t violet = pixelsIn(m_folder / "wide_match.png", NEBULA_BOX,
                                        [](int r, int g, int b) { return r > g + 20 && b > g + 40; });
    EXPECT_GT(violet, NEBULA_BOX.width * NEBULA_BOX.height / 3);
    constexpr PixelBox FRAME_SIDE_BOX{525, 300, 6, 180};
    const std::size_t wood = pixelsIn(m_folder / "wide_match.png", FRAME_SIDE_BOX,
                                      [](int r, int g, int b) { return r > g && g > b && r > b + 30; });
    EXPECT_GT(wood, FRAME_SIDE_BOX.width * FRAME_SIDE_BOX.height * 9 / 10);
    // The frame's budget takes in the stars that turn with the steps; the city's box is held to one
    // far below the pixels its lean moves, and the two times differ by more than that.
    constexpr PixelBox LOCAL_CITY_BOX{600, 100, 80, 80};
    ASSERT_TRUE(cropShot(m_folder / "wide_match.png", m_folder / "city_idle_start.png", LOCAL_CITY_BOX));
    ASSERT_TRUE(cropShot(m_folder / "wide_match_later.png", m_folder / "city_idle_leaning.png", LOCAL_CITY_BOX));
    expectShot("wide_match", {24, 20000});
    expectShot("city_idle_start", {24, 60});
    expectShot("city_idle_leaning", {24, 60});
    EXPECT_FALSE(testsupport::framesMatch(m_folder / "city_idle_leaning.png", m_folder / "city_idle_start.png",
                                          QV_TEST_OUTPUT_DIR, {24, 60}));
}

// Every player of a single-player match starts with disrupt resources of the second level, a puzzle
// lock's, in a window large enough to make the lock out; the local player points at Ada's city (down
// on the left) and sends Disrupt from the menu that opens there. The city panels are hidden, the
// pointer moved off the globe. The city's box is shot before and while the lock, a dark box with
// golden marks, stands round the city.
TEST_F(ReferenceShotsTest, APuzzleLockOverARivalsCity)
{
    ASSERT_NO_FATAL_FAILURE(
        runScene(scenes::aPuzzleLock(), {{"StartResourcesDisrupt", "4000"}}, "game", ScreenSize{960, 720}));

    // A puzzle lock was spent: its cost, where a radar jam or a black hole would have left another amount.
    const std::string journal = testsupport::readDataFile((m_folder / "movieCalls.log").string());
    EXPECT_NE(journal.find("ResourceBar.gfx ResourceUpdate(disrupt, 2000)"), std::string::npos) << report();
    constexpr PixelBox ADAS_CITY_BOX{262, 410, 96, 96};
    ASSERT_TRUE(cropShot(m_folder / "before_lock.png", m_folder / "city_before_lock.png", ADAS_CITY_BOX));
    ASSERT_TRUE(cropShot(m_folder / "puzzle_lock.png", m_folder / "puzzle_lock_close.png", ADAS_CITY_BOX));
    // The box holds a few stars that turn with the steps, far fewer pixels than the lock covers.
    expectShot("puzzle_lock_close", {24, 150});
    EXPECT_FALSE(testsupport::framesMatch(m_folder / "puzzle_lock_close.png", m_folder / "city_before_lock.png",
                                          QV_TEST_OUTPUT_DIR, {24, 600}));
}

// Every player of a single-player match starts with defence resources for a reflector, in a window large
// enough to make it out. The local player points at his own city (the top island) and sends Defense from
// the menu that opens there; the shot is taken, with the pointer off the globe, as the reflector
// flashes: a cube of ice standing round his city at its size, from its ground up, clear of the board
// and of the islands beside. The city's box, shot before and during the flash, shows the cube.
TEST_F(ReferenceShotsTest, AReflectorFlashingRoundTheLocalCityAtItsSize)
{
    ASSERT_NO_FATAL_FAILURE(runScene(scenes::aReflectorOnTheLocalCity(), {{"StartResourcesDefense", "6000"}}, "game",
                                     ScreenSize{960, 720}));
    constexpr PixelBox LOCAL_CITY_BOX{432, 76, 96, 104};
    ASSERT_TRUE(cropShot(m_folder / "reflector.png", m_folder / "reflector_close.png", LOCAL_CITY_BOX));
    ASSERT_TRUE(cropShot(m_folder / "before_reflector.png", m_folder / "city_before_reflector.png", LOCAL_CITY_BOX));
    expectShot("reflector");
    expectShot("reflector_close", {24, 150});
    EXPECT_FALSE(testsupport::framesMatch(m_folder / "reflector_close.png", m_folder / "city_before_reflector.png",
                                          QV_TEST_OUTPUT_DIR, {24, 1500}));
}

// How many pixels of the shot's box are white (every channel near full).
std::size_t whitePixelsIn(const fs::path& shot, const PixelBox& box)
{
    return pixelsIn(shot, box, [](int r, int g, int b) { return std::min({r, g, b}) > 240; });
}

// The first star rain of a single-player round falls after its first minute: small points of light
// that rain down over the upper half of the globe, shot a second and a half into the rain with the
// city panels and the resource bar hidden. Beside the same view a moment before the rain
// they light many more pixels above the board, and none of them washes the view out white.
TEST_F(ReferenceShotsTest, TheStarRainFallsOverTheGlobeAsSmallPointsOfLight)
{
    ASSERT_NO_FATAL_FAILURE(runScene(scenes::theStarRain()));

    // Above the board, over the globe's upper half and the sky round it.
    constexpr PixelBox ABOVE_THE_BOARD{160, 20, 320, 160};
    const std::size_t before = brightPixelsIn(m_folder / "before_rain.png", ABOVE_THE_BOARD);
    EXPECT_GT(brightPixelsIn(m_folder / "star_rain.png", ABOVE_THE_BOARD), before + 150);
    EXPECT_LT(whitePixelsIn(m_folder / "star_rain.png", {0, 0, 640, 480}), 3000u);
    // The points fall at random: the budget takes in where each one is, far less than the rain.
    expectShot("star_rain", {24, 3000});
}

// How many pixels of the shot lie between the dark green of an island and the blue of the ocean
// round it: their blue channel, far apart in the two, halfway between them.
std::size_t shadesBetweenIslandAndOcean(const fs::path& shot)
{
    constexpr int ISLAND_BLUE = 15;
    constexpr int OCEAN_BLUE = 175;
    constexpr int MARGIN = 30;
    platform::gfx::Image frame;
    std::string problem;
    if (!platform::gl::readPng(shot.string(), frame, problem))
        return 0;
    std::size_t shades = 0;
    for (std::size_t i = 2; i < frame.rgba.size(); i += 4)
        shades += frame.rgba[i] > ISLAND_BLUE + MARGIN && frame.rgba[i] < OCEAN_BLUE - MARGIN ? 1 : 0;
    return shades;
}

// The same moment of a single-player round drawn with one sample a pixel and with four, the city
// panels hidden. The local city's island (the top one) stands against the ocean: with one sample its
// rim steps from green to blue, with four the steps are smoothed by shades between the two.
TEST_F(ReferenceShotsTest, FourSamplesAPixelSmoothTheEdgesThatOneSampleLeavesHard)
{
    // The island's rim where it meets the ocean below the globe's own rim, clear of stars.
    constexpr PixelBox ISLAND_RIM_BOX{266, 132, 84, 40};
    struct Sampling {
        const char* folder;
        const char* shot;
        int level;
    };
    for (const Sampling& sampling : {Sampling{"single", "island_rim_single_sample", 0},
                                     Sampling{"multisampled", "island_rim_four_samples", 4}}) {
        SCOPED_TRACE(sampling.shot);
        ASSERT_NO_FATAL_FAILURE(runScene(
            scenes::theIslandOfTheLocalCity(), {}, sampling.folder, ScreenSize{640, 480, sampling.level}));
        const fs::path rim = m_folder / (std::string(sampling.shot) + ".png");
        ASSERT_TRUE(cropShot(m_folder / "island.png", rim, ISLAND_RIM_BOX));
        expectShot(sampling.shot, {24, 40});
    }
    const fs::path single = m_workspace.root() / "single" / "island_rim_single_sample.png";
    const fs::path multisampled = m_workspace.root() / "multisampled" / "island_rim_four_samples.png";
    EXPECT_LT(shadesBetweenIslandAndOcean(single), 5u);
    EXPECT_GT(shadesBetweenIslandAndOcean(multisampled), 25u);
    EXPECT_FALSE(testsupport::framesMatch(multisampled, single, QV_TEST_OUTPUT_DIR, {24, 10}));
}

// Every city starts weak enough for one missile to kill it, in a 1280 x 720 window. The local
// player's city falls to the bots' missiles and the camera closes in on it from above the globe, a
// view that looks far up past the globe: the stars fill it to every edge and corner, with no edge of
// the sky in sight. The shot is taken once the dead-puzzler challenge is offered, with its offer, the
// respawn count and the resource bar hidden and the pointer on the globe; the match timer stays.
TEST_F(ReferenceShotsTest, TheCloseUpOfADeadCityHasStarsToEveryEdgeOfAWideWindow)
{
    ASSERT_NO_FATAL_FAILURE(runScene(scenes::theCloseUpOfADeadCity(),
        {{"StartResourcesAttack", "2000"}, {"StartHealth", "20"}}, "game", ScreenSize{1280, 720}));

    const fs::path shot = m_folder / "dead_city_close_up.png";
    constexpr std::uint32_t CORNER_WIDTH = 200;
    constexpr std::uint32_t CORNER_HEIGHT = 150;
    for (const PixelBox& corner : {PixelBox{0, 0, CORNER_WIDTH, CORNER_HEIGHT},
                                   PixelBox{1280 - CORNER_WIDTH, 0, CORNER_WIDTH, CORNER_HEIGHT},
                                   PixelBox{0, 720 - CORNER_HEIGHT, CORNER_WIDTH, CORNER_HEIGHT},
                                   PixelBox{1280 - CORNER_WIDTH, 720 - CORNER_HEIGHT, CORNER_WIDTH, CORNER_HEIGHT}})
        EXPECT_GT(brightPixelsIn(shot, corner), 10u) << "the corner at " << corner.x << ", " << corner.y;
    // A band down each side and one across the top.
    constexpr std::uint32_t BAND = 80;
    EXPECT_GT(brightPixelsIn(shot, {0, 0, BAND, 720}), 30u);
    EXPECT_GT(brightPixelsIn(shot, {1280 - BAND, 0, BAND, 720}), 30u);
    EXPECT_GT(brightPixelsIn(shot, {0, 0, 1280, BAND}), 30u);
    // The stars turn with the steps and missiles fly round the city, as a busy machine times them.
    expectShot("dead_city_close_up", {24, 20000});
}

// Each movie's calls in the order it got them, without the ones the script itself made.
std::map<std::string, std::vector<std::string>> callsByMovie(const std::string& journal,
                                                            const std::vector<std::string>& scripted)
{
    std::map<std::string, std::vector<std::string>> calls;
    std::istringstream lines(journal);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t blank = line.find(' ');
        if (blank == std::string::npos || std::find(scripted.begin(), scripted.end(), line) != scripted.end())
            continue;
        calls[line.substr(0, blank)].push_back(line.substr(blank + 1));
    }
    return calls;
}

// A single-player match reached and a move played with the window's events only (clicks, Backspace,
// typed characters and a drag on the board) gets the same movie calls, movie by movie, as the same
// run made through the movies' commands, and ends on the same frame.
TEST_F(ReferenceShotsTest, ARunPlayedThroughTheWindowMakesTheCallsOfTheRunMadeWithCommands)
{
    ASSERT_NO_FATAL_FAILURE(runScene(scenes::aMoveByCommands(), {}, "commands"));
    const fs::path commandsFolder = m_folder;
    ASSERT_NO_FATAL_FAILURE(runScene(scenes::aMoveThroughTheWindow(), {}, "window"));

    const auto byCommands = callsByMovie(testsupport::readDataFile((commandsFolder / "movieCalls.log").string()),
                                         {"ProfileMenu.gfx EnterProfileName(Pilot)"});
    const auto byWindow = callsByMovie(testsupport::readDataFile((m_folder / "movieCalls.log").string()), {});
    ASSERT_TRUE(byWindow.contains("SetCountDownTime.gfx"));
    std::set<std::string> movies;
    for (const auto* calls : {&byWindow, &byCommands})
        for (const auto& [movie, list] : *calls)
            movies.insert(movie);
    for (const std::string& movie : movies) {
        const auto calls = [&movie](const std::map<std::string, std::vector<std::string>>& all) {
            const auto found = all.find(movie);
            return found == all.end() ? std::vector<std::string>() : found->second;
        };
        std::vector<std::string> windowCalls = calls(byWindow);
        std::vector<std::string> commandCalls = calls(byCommands);
        // The match timer is told the time left as the host's steps arrive, however long the run
        // lasts: its calls agree as far as both runs got.
        if (movie == "DeathmatchCounter.gfx") {
            const std::size_t common = std::min(windowCalls.size(), commandCalls.size());
            windowCalls.resize(common);
            commandCalls.resize(common);
        }
        const auto [fromWindow, fromCommands] =
            std::mismatch(windowCalls.begin(), windowCalls.end(), commandCalls.begin(), commandCalls.end());
        EXPECT_TRUE(fromWindow == windowCalls.end() && fromCommands == commandCalls.end())
            << movie << " call " << (fromWindow - windowCalls.begin()) << " of " << windowCalls.size() << " and "
            << commandCalls.size() << ": " << (fromWindow == windowCalls.end() ? "(none)" : *fromWindow) << " by the window, "
            << (fromCommands == commandCalls.end() ? "(none)" : *fromCommands) << " by commands";
    }
    // The drag moved a row of the board: the frame after it differs from the one before, and both
    // runs end on the same frame.
    EXPECT_FALSE(testsupport::framesMatch(m_folder / "after_move.png", m_folder / "before_move.png",
                                          QV_TEST_OUTPUT_DIR));
    EXPECT_TRUE(testsupport::framesMatch(m_folder / "after_move.png", commandsFolder / "after_move.png",
                                         QV_TEST_OUTPUT_DIR));
}

} // namespace
