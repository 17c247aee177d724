// Hosts a LAN game on loopback with the host's own client and a few players, floods the game's port
// with junk datagrams (empty ones among them) from child processes, and prints how many connections
// were lost (the goal is none) and the share of a CPU the hosting process took meanwhile.

#include "engine/network/NetworkAddress.h"
#include "engine/network/NetworkMessage.h"
#include "engine/session/Session.h"
#include "platform/net/NetSettings.h"
#include "platform/os/Clock.h"
#include "tools/masterserver/CommandLine.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using tamsic::network::NetworkAddress;
using tamsic::network::NetworkMessage;
using tamsic::network::UNASSIGNED_NETWORK_ADDRESS;
using tamsic::session::Session;
using tools::parseNumber;

constexpr std::uint32_t VERSION = 1;
constexpr float STEP_SECONDS = 0.016f;
constexpr std::uint32_t STEP_MS = 16;
constexpr std::uint32_t JOIN_LIMIT_MS = 15000;
constexpr std::uint32_t GAME_MESSAGE = 0x51564A4B;
// The first bytes of an offline ping of the transport, so that some of the junk takes that way in.
constexpr std::uint8_t OFFLINE_PING[] = {0xFF, 0xFF, 'Q', 'V', 1, 1, 0, 0, 0, 0};

// What the senders send: every kind of junk in turn, or empty datagrams only.
enum class Junk { Mixed, Empty };

struct Options {
    long seconds = 30;
    long rate = 10000; // datagrams a second, all senders together
    long senders = 2;
    long players = 3;
    Junk junk = Junk::Mixed;
    long timeoutMs = 0; // 0: the game's own connection timeout
};

struct SenderSettings {
    std::uint16_t port = 0;
    long rate = 0;
    long seconds = 0;
    Junk junk = Junk::Mixed;
    unsigned seed = 0;
};

const char* const USAGE =
    "usage: quarvel-junk-load [--seconds N] [--rate N] [--senders N] [--players N] [--junk mixed|empty]\n"
    "                         [--timeout MS]\n"
    "  --seconds N   how long the junk lasts (default 30)\n"
    "  --rate N      junk datagrams a second to the game's port, all senders together (default 10000)\n"
    "  --senders N   processes sending the junk (default 2)\n"
    "  --players N   players besides the host's own client (default 3)\n"
    "  --junk K      mixed: random bytes, forged pings, datagrams naming a peer and empty ones in turn;\n"
    "                empty: empty datagrams only (default mixed)\n"
    "  --timeout MS  the connections' timeout, so a short run sees a stalled connection lost\n"
    "                (default: the game's own); the game goes on for one timeout after the junk\n"
    "Exits with 0 when no connection was lost.\n";

bool parseJunk(std::string_view text, Junk& junk)
{
    if (text == "mixed")
        junk = Junk::Mixed;
    else if (text == "empty")
        junk = Junk::Empty;
    else
        return false;
    return true;
}

// The length of the sender's next datagram, written into datagram: empty datagrams only, or random
// bytes, a forged offline ping, a datagram naming a peer of the host and an empty one in turn.
std::size_t nextJunk(Junk junk, long sent, std::mt19937& random, std::vector<std::uint8_t>& datagram)
{
    if (junk == Junk::Empty)
        return 0;
    std::size_t length = 1 + random() % 600;
    for (std::size_t i = 0; i < length; ++i)
        datagram[i] = static_cast<std::uint8_t>(random());
    switch (sent % 4) {
    case 1:
        std::copy(std::begin(OFFLINE_PING), std::end(OFFLINE_PING), datagram.begin());
        return sizeof OFFLINE_PING;
    case 2:
        datagram[0] = static_cast<std::uint8_t>(random() % 4); // a peer id in use
        return length;
    case 3:
        return 0;
    default:
        return length;
    }
}

// One sender: its kind of junk at its share of the rate, until its time is up.
[[noreturn]] void sendJunk(const SenderSettings& settings)
{
    const int socketFd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(settings.port);
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::mt19937 random(settings.seed);
    std::vector<std::uint8_t> datagram(1200);
    const std::uint32_t start = platform::os::clockMilliseconds();
    const std::uint32_t end = start + static_cast<std::uint32_t>(settings.seconds) * 1000u;
    long sent = 0;
    for (std::uint32_t now = start; now < end; now = platform::os::clockMilliseconds()) {
        const long due = static_cast<long>(static_cast<long long>(now - start) * settings.rate / 1000);
        for (; sent < due; ++sent) {
            const std::size_t length = nextJunk(settings.junk, sent, random, datagram);
            sendto(socketFd, datagram.data(), length, 0, reinterpret_cast<const sockaddr*>(&target), sizeof target);
        }
        usleep(1000);
    }
    close(socketFd);
    _exit(0);
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Game {
    Session host{VERSION};
    std::vector<std::unique_ptr<Session>> clients; // the host's own client first
    int lost = 0;
    tamsic::util::ConnectionList connections;

    void step()
    {
        host.update(STEP_SECONDS);
        NetworkMessage tick(GAME_MESSAGE);
        tick.writeInt32(1);
        host.broadcastGameMessage(tick, Session::SEND_MODE);
        for (auto& client : clients) {
            client->update(STEP_SECONDS);
            if (client->getLocalPlayer())
                client->sendGameMessageToHost(tick, Session::SEND_MODE);
        }
    }
    // Steps at the game's pace for the given time.
    void play(std::uint32_t milliseconds)
    {
        const std::uint32_t start = platform::os::clockMilliseconds();
        std::uint32_t next = start;
        while (platform::os::clockMilliseconds() - start < milliseconds) {
            step();
            next += STEP_MS;
            const std::uint32_t now = platform::os::clockMilliseconds();
            if (static_cast<std::int32_t>(next - now) > 0)
                platform::os::sleepMilliseconds(next - now);
            else
                next = now;
        }
    }
    bool allJoined() const
    {
        return host.getPlayers().size() == clients.size()
            && std::all_of(clients.begin(), clients.end(), [](const auto& c) { return c->getLocalPlayer() != nullptr; });
    }
};

// Reads the command line into options; the exit code when the program ends there, having shown its usage.
std::optional<int> readOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--seconds" && hasValue && parseNumber(argv[++i], 1, 3600, options.seconds))
            continue;
        if (option == "--rate" && hasValue && parseNumber(argv[++i], 0, 1000000, options.rate))
            continue;
        if (option == "--senders" && hasValue && parseNumber(argv[++i], 1, 16, options.senders))
            continue;
        if (option == "--players" && hasValue && parseNumber(argv[++i], 0, 5, options.players))
            continue;
        if (option == "--junk" && hasValue && parseJunk(argv[++i], options.junk))
            continue;
        if (option == "--timeout" && hasValue && parseNumber(argv[++i], 1000, 600000, options.timeoutMs))
            continue;
        std::fputs(USAGE, stderr);
        return option == "--help" ? 0 : 2;
    }
    return std::nullopt;
}

// Hosts the game and starts the joins of the host's own client and the players; false, having said
// why, when either could not be done.
bool hostGame(Game& game, long players)
{
    if (!game.host.create({.sessionName = L"Junk load", .maxPlayers = 6, .facilitatorPort = 1338})) {
        std::fputs("could not host the game\n", stderr);
        return false;
    }
    const std::int32_t port = game.host.getLocalAddress().port;
    game.host.addMessageHandler(GAME_MESSAGE, [](const NetworkMessage&) {});
    game.connections.push_back(game.host.playerLeft.connect([&game](const std::shared_ptr<tamsic::session::SessionPlayer>&, std::int32_t lostConnection) {
        if (lostConnection != 0)
            ++game.lost;
    }));
    for (long i = 0; i <= players; ++i) {
        auto client = std::make_unique<Session>(VERSION);
        client->addMessageHandler(GAME_MESSAGE, [](const NetworkMessage&) {});
        game.connections.push_back(client->sessionClosed.connect([&game](std::int32_t) { ++game.lost; }));
        const bool own = i == 0;
        if (!client->join({.host = NetworkAddress("127.0.0.1", port),
                           .playerName = L"Player" + std::to_wstring(i),
                           .isHostPlayer = own})) {
            std::fputs("could not start a join\n", stderr);
            return false;
        }
        if (own)
            game.host.setOwnClientAddress(client->getLocalAddress());
        game.clients.push_back(std::move(client));
    }
    return true;
}

// Steps the game until everyone has joined; false, having said so, when that takes too long.
bool waitForPlayers(Game& game)
{
    const std::uint32_t joinStart = platform::os::clockMilliseconds();
    while (!game.allJoined()) {
        if (platform::os::clockMilliseconds() - joinStart > JOIN_LIMIT_MS) {
            std::fputs("the players did not all join\n", stderr);
            return false;
        }
        game.step();
        platform::os::sleepMilliseconds(1);
    }
    return true;
}

std::vector<pid_t> startSenders(const Options& options, std::int32_t port)
{
    std::vector<pid_t> senders;
    for (long i = 0; i < options.senders; ++i) {
        const pid_t pid = fork();
        if (pid == 0)
            sendJunk({.port = static_cast<std::uint16_t>(port),
                      .rate = options.rate / options.senders,
                      .seconds = options.seconds,
                      .junk = options.junk,
                      .seed = static_cast<unsigned>(i + 1)});
        if (pid > 0)
            senders.push_back(pid);
    }
    return senders;
}

// The host process's share of a CPU, in per cent, while the game ran under the junk.
double playUnderJunk(Game& game, const Options& options, const std::vector<pid_t>& senders)
{
    const double cpuStart = cpuSeconds();
    const std::uint32_t start = platform::os::clockMilliseconds();
    game.play(static_cast<std::uint32_t>(options.seconds) * 1000u);
    const double wall = static_cast<double>(platform::os::clockMilliseconds() - start) / 1000.0;
    const double cpu = cpuSeconds() - cpuStart;
    for (const pid_t pid : senders) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    return wall > 0 ? 100.0 * cpu / wall : 0.0;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (const std::optional<int> exitCode = readOptions(argc, argv, options))
        return *exitCode;

    if (options.timeoutMs > 0)
        platform::net::setConnectionTimeout(static_cast<std::uint32_t>(options.timeoutMs));
    Game game;
    if (!hostGame(game, options.players) || !waitForPlayers(game))
        return 1;

    const std::vector<pid_t> senders = startSenders(options, game.host.getLocalAddress().port);
    const double cpuPercent = playUnderJunk(game, options, senders);
    // A connection the junk stalled would only time out after the run: the game goes on for one
    // connection timeout, so that such a connection is counted as lost.
    game.play(platform::net::getConnectionTimeout());
    // Whoever is still listed at the end was never lost.
    const bool allThere = game.allJoined();
    std::printf("junk (%s): %ld datagrams a second for %ld s from %ld processes\n",
        options.junk == Junk::Empty ? "empty" : "mixed", options.rate, options.seconds, options.senders);
    std::printf("connections lost: %d (goal 0)%s\n", game.lost, allThere ? "" : ", and a player is missing");
    std::printf("host process CPU share: %.1f %%\n", cpuPercent);
    return game.lost == 0 && allThere ? 0 : 1;
}
