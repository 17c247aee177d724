// Runs the master server as a child process against a few hundred loopback clients, some of them
// hostile, and prints whether every honest query was answered, whether the honest rows stayed
// complete, and how much memory the server took.

#include "platform/os/Clock.h"
#include "tools/masterserver/CommandLine.h"
#include "tools/masterserver/LoadClient.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using tools::parseNumber;

using tools::LoadClient;
using Role = LoadClient::Role;

struct Options {
    int clients = 300;
    int seconds = 20;
    long maxServerMb = 0; // 0: memory is reported, not checked
    std::string server;
    int tableFlooders = 0;
    int processes = 4;
};

const char* const USAGE =
    "usage: quarvel-masterserver-load [--clients N] [--seconds N] [--max-server-mb N] [--server PATH]\n"
    "                                  [--table-flooders N] [--processes N]\n"
    "  --clients N        loopback clients, at least 12 (default 300): 3 in 10 honest hosts, 3 in 10 honest\n"
    "                     browsers, the rest query flooders, malformed senders, refused writers and abrupt droppers\n"
    "  --seconds N        how long the load lasts (default 20)\n"
    "  --max-server-mb N  fail, and stop the run, when the server's resident memory passes N MB (default: report only)\n"
    "  --server PATH      the master server program (default: quarvel-masterserver beside this program)\n"
    "  --table-flooders N clients more that read every reply and ask for the whole table without pause\n"
    "                     (default 0), run in processes of their own so that this program is not the bottleneck\n"
    "  --processes N      the processes the table flooders are spread over (default 4)\n"
    "Exits with 0 when every honest query was answered, every honest row came back complete, no honest\n"
    "connection was lost and the memory stayed in its bound; with table flooders, also when at least 99 %\n"
    "of the honest queries were answered within a second.\n";

std::string besideThisProgram(const std::string& name)
{
    std::array<char, 4096> path{};
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    std::string self = length > 0 ? std::string(path.data(), static_cast<std::size_t>(length)) : std::string();
    const std::size_t slash = self.rfind('/');
    return slash == std::string::npos ? name : self.substr(0, slash + 1) + name;
}

// The master server in a child process, its output read through pipes.
class ServerProcess {
public:
    bool start(const std::string& program, int maxConnections)
    {
        int out[2];
        int err[2];
        if (pipe(out) != 0 || pipe(err) != 0)
            return false;
        m_pid = fork();
        if (m_pid < 0)
            return false;
        if (m_pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            dup2(err[1], STDERR_FILENO);
            close(out[0]);
            close(err[0]);
            const std::string connections = std::to_string(maxConnections);
            execl(program.c_str(), program.c_str(), "--port", "0", "--build-version", "7", "--max-connections",
                connections.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        close(err[1]);
        m_out = out[0];
        m_err = err[0];
        fcntl(m_err, F_SETFL, O_NONBLOCK);
        return readPort();
    }

    ~ServerProcess() { stop(); }

    std::uint16_t getPort() const { return m_port; }

    // Resident and peak resident memory in kB, from the kernel's view of the process.
    std::pair<long, long> memoryKb() const
    {
        std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
        long rss = 0;
        long peak = 0;
        std::string key;
        while (status >> key) {
            if (key == "VmRSS:")
                status >> rss;
            else if (key == "VmHWM:")
                status >> peak;
        }
        return {rss, peak};
    }

    // Reads what the server logged so far, counting its lines and the refusals they report.
    void readLog()
    {
        std::array<char, 65536> buffer{};
        for (;;) {
            const ssize_t got = read(m_err, buffer.data(), buffer.size());
            if (got <= 0)
                return;
            m_pending.append(buffer.data(), static_cast<std::size_t>(got));
            for (std::size_t end = m_pending.find('\n'); end != std::string::npos; end = m_pending.find('\n')) {
                countLine(m_pending.substr(0, end));
                m_pending.erase(0, end + 1);
            }
        }
    }

    void stop()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
        fcntl(m_err, F_SETFL, 0);
        readLog();
        close(m_out);
        close(m_err);
        m_pid = -1;
    }

    std::uint64_t logLines = 0;
    std::uint64_t refusalLines = 0;
    std::uint64_t refusalsCounted = 0;
    std::uint64_t mostInOneLine = 0;

private:
    bool readPort()
    {
        std::string line;
        char c = 0;
        while (read(m_out, &c, 1) == 1 && c != '\n')
            line += c;
        const std::string prefix = "listening on port ";
        if (line.rfind(prefix, 0) != 0)
            return false;
        m_port = static_cast<std::uint16_t>(std::atoi(line.c_str() + prefix.size()));
        return m_port != 0;
    }

    void countLine(const std::string& line)
    {
        ++logLines;
        const std::string marker = "Master server: refused ";
        const std::size_t at = line.find(marker);
        if (at == std::string::npos)
            return;
        const std::uint64_t count = std::strtoull(line.c_str() + at + marker.size(), nullptr, 10);
        ++refusalLines;
        refusalsCounted += count;
        mostInOneLine = std::max(mostInOneLine, count);
    }

    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
    std::uint16_t m_port = 0;
    std::string m_pending;
};

Role roleFor(int index)
{
    // Out of every ten: three hosts, three browsers, one of each hostile kind.
    constexpr std::array<Role, 10> MIX = {Role::Host, Role::Browser, Role::QueryFlooder, Role::Host, Role::Browser,
        Role::Malformed, Role::Host, Role::Browser, Role::RefusedWriter, Role::Dropper};
    return MIX[static_cast<std::size_t>(index) % MIX.size()];
}

void stepAll(std::vector<std::unique_ptr<LoadClient>>& clients, LoadClient::Figures& figures)
{
    const std::uint32_t now = platform::os::clockMilliseconds();
    for (const auto& client : clients)
        client->step(now, figures);
}

double megabytes(long kb) { return static_cast<double>(kb) / 1024.0; }

// A process of table flooders: they run for the given time, print what they did and end the process.
[[noreturn]] void runTableFlooders(int first, int count, int seconds, std::uint16_t port)
{
    std::vector<std::unique_ptr<LoadClient>> flooders;
    flooders.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        flooders.push_back(std::make_unique<LoadClient>(Role::TableFlooder, first + i, port));
    LoadClient::Figures figures;
    const std::uint32_t started = platform::os::clockMilliseconds();
    while (platform::os::clockMilliseconds() - started < static_cast<std::uint32_t>(seconds) * 1000u) {
        stepAll(flooders, figures);
        platform::os::sleepMilliseconds(1);
    }
    const auto connected = std::count_if(flooders.begin(), flooders.end(), [](const auto& f) { return f->isConnected(); });
    std::printf("table flooders %d-%d: %llu queries sent, %llu replies read, %ld connected at the end\n", first,
        first + count - 1, static_cast<unsigned long long>(figures.tableFloodQueries),
        static_cast<unsigned long long>(figures.tableFloodReplies), static_cast<long>(connected));
    std::fflush(stdout);
    flooders.clear();
    _exit(0);
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    options.server = besideThisProgram("quarvel-masterserver");
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        long value = 0;
        const bool hasValue = i + 1 < argc;
        if (option == "--clients" && hasValue && parseNumber(argv[++i], 12, 1000, value)) {
            options.clients = static_cast<int>(value);
        } else if (option == "--seconds" && hasValue && parseNumber(argv[++i], 1, 3600, value)) {
            options.seconds = static_cast<int>(value);
        } else if (option == "--max-server-mb" && hasValue && parseNumber(argv[++i], 1, 1 << 20, value)) {
            options.maxServerMb = value;
        } else if (option == "--server" && hasValue) {
            options.server = argv[++i];
        } else if (option == "--table-flooders" && hasValue && parseNumber(argv[++i], 0, 1000, value)) {
            options.tableFlooders = static_cast<int>(value);
        } else if (option == "--processes" && hasValue && parseNumber(argv[++i], 1, 32, value)) {
            options.processes = static_cast<int>(value);
        } else {
            std::fputs(USAGE, stderr);
            return option == "--help" ? 0 : 2;
        }
    }

    ServerProcess server;
    // Dropped clients hold a slot until the server times them out.
    if (!server.start(options.server, 3000)) {
        std::fprintf(stderr, "could not start %s\n", options.server.c_str());
        return 1;
    }
    platform::os::sleepMilliseconds(200);
    const long startKb = server.memoryKb().first;

    std::vector<pid_t> flooderProcesses;
    const int processes = std::min(options.processes, std::max(options.tableFlooders, 1));
    for (int p = 0, first = options.clients; options.tableFlooders > 0 && p < processes; ++p) {
        const int count = options.tableFlooders / processes + (p < options.tableFlooders % processes ? 1 : 0);
        std::fflush(stdout);
        const pid_t pid = fork();
        if (pid == 0)
            runTableFlooders(first, count, options.seconds, server.getPort());
        if (pid > 0)
            flooderProcesses.push_back(pid);
        first += count;
    }

    std::vector<std::unique_ptr<LoadClient>> clients;
    std::array<int, LoadClient::ROLES> perRole{};
    for (int i = 0; i < options.clients; ++i) {
        clients.push_back(std::make_unique<LoadClient>(roleFor(i), i, server.getPort()));
        ++perRole[static_cast<std::size_t>(roleFor(i))];
    }

    LoadClient::Figures figures;
    std::vector<long> rssPerSecond;
    const std::uint32_t started = platform::os::clockMilliseconds();
    std::uint32_t nextSample = started;
    while (platform::os::clockMilliseconds() - started < static_cast<std::uint32_t>(options.seconds) * 1000u) {
        stepAll(clients, figures);
        server.readLog();
        if (platform::os::clockMilliseconds() >= nextSample) {
            rssPerSecond.push_back(server.memoryKb().first);
            nextSample += 1000;
            // A server past its bound is stopped at once rather than left to take the machine.
            if (options.maxServerMb > 0 && megabytes(rssPerSecond.back()) > static_cast<double>(options.maxServerMb))
                break;
        }
        platform::os::sleepMilliseconds(1);
    }

    for (const pid_t pid : flooderProcesses) {
        int status = 0;
        waitpid(pid, &status, 0);
    }

    // The hostile clients stop; every honest browser then asks once more, and every query still open
    // must be answered within the drain time.
    for (const auto& client : clients)
        client->setQuiet(client->getRole() != Role::Host);
    constexpr std::uint32_t DRAIN_MS = 15000;
    const std::uint32_t drainStart = platform::os::clockMilliseconds();
    bool finalAsked = false;
    while (platform::os::clockMilliseconds() - drainStart < DRAIN_MS) {
        stepAll(clients, figures);
        server.readLog();
        const auto waiting = std::count_if(clients.begin(), clients.end(), [](const auto& c) { return c->isWaiting(); });
        if (waiting == 0 && !finalAsked) {
            const std::uint32_t now = platform::os::clockMilliseconds();
            for (const auto& client : clients) {
                if (client->getRole() == Role::Browser)
                    client->queryNow(now, figures);
            }
            finalAsked = true;
        } else if (waiting == 0) {
            break;
        }
        platform::os::sleepMilliseconds(1);
    }
    const auto [endKb, peakKb] = server.memoryKb();

    std::size_t fewestComplete = static_cast<std::size_t>(perRole[static_cast<std::size_t>(Role::Host)]);
    for (const auto& client : clients) {
        if (client->getRole() == Role::Browser)
            fewestComplete = std::min(fewestComplete, LoadClient::countCompleteHostRows(client->getLastGames(), figures));
    }
    clients.clear();
    server.stop();

    const int hosts = perRole[static_cast<std::size_t>(Role::Host)];
    std::printf("clients: %d for %d s:", options.clients, options.seconds);
    perRole[static_cast<std::size_t>(Role::TableFlooder)] = options.tableFlooders;
    for (std::size_t role = 0; role < perRole.size(); ++role)
        std::printf(" %d %s%s", perRole[role], LoadClient::roleName(static_cast<Role>(role)), role + 1 < perRole.size() ? "," : "\n");
    std::printf("honest queries: %llu sent, %llu answered, longest wait %u ms; honest connections lost: %llu\n",
        static_cast<unsigned long long>(figures.honestQueries), static_cast<unsigned long long>(figures.honestAnswers),
        figures.longestWaitMs, static_cast<unsigned long long>(figures.honestConnectionsLost));
    const double withinSecond = figures.honestQueries == 0 ? 100.0
        : 100.0 * static_cast<double>(figures.honestAnswersWithinSecond) / static_cast<double>(figures.honestQueries);
    std::printf("honest queries answered within 1 s: %llu of %llu (%.2f %%)\n",
        static_cast<unsigned long long>(figures.honestAnswersWithinSecond), static_cast<unsigned long long>(figures.honestQueries),
        withinSecond);
    std::printf("honest rows: %zu of %d complete in every browser's last table; %llu honest rows checked in all replies, %llu incomplete\n",
        fewestComplete, hosts, static_cast<unsigned long long>(figures.honestRowsChecked),
        static_cast<unsigned long long>(figures.incompleteHonestRows));
    std::printf("hostile: %llu flooded queries, %llu malformed requests, %llu refused writes and queries, %llu abrupt disconnects\n",
        static_cast<unsigned long long>(figures.floodedQueries), static_cast<unsigned long long>(figures.malformedRequests),
        static_cast<unsigned long long>(figures.refusedWrites), static_cast<unsigned long long>(figures.abruptDisconnects));
    std::printf("server log: %llu lines, %llu of them refusal lines counting %llu refusals (at most %llu in one line)\n",
        static_cast<unsigned long long>(server.logLines), static_cast<unsigned long long>(server.refusalLines),
        static_cast<unsigned long long>(server.refusalsCounted), static_cast<unsigned long long>(server.mostInOneLine));
    std::printf("server memory: %.1f MB at the start, %.1f MB peak, %.1f MB at the end; each second:", megabytes(startKb),
        megabytes(peakKb), megabytes(endKb));
    for (const long kb : rssPerSecond)
        std::printf(" %.0f", megabytes(kb));
    std::printf(" MB\n");
    // Flat memory: the last quarter of the run holds no more than the second quarter did.
    if (rssPerSecond.size() >= 8) {
        const auto quarter = static_cast<std::ptrdiff_t>(rssPerSecond.size() / 4);
        const long second = *std::max_element(rssPerSecond.begin() + quarter, rssPerSecond.begin() + 2 * quarter);
        const long last = *std::max_element(rssPerSecond.end() - quarter, rssPerSecond.end());
        std::printf("server memory growth from the second quarter to the last: %.1f MB\n", megabytes(last - second));
    }

    const bool answered = figures.honestAnswers == figures.honestQueries;
    const bool complete = fewestComplete == static_cast<std::size_t>(hosts) && figures.incompleteHonestRows == 0;
    const bool bounded = options.maxServerMb == 0 || megabytes(peakKb) <= static_cast<double>(options.maxServerMb);
    const bool kept = figures.honestConnectionsLost == 0;
    const bool prompt = options.tableFlooders == 0 || withinSecond >= 99.0;
    const bool passed = answered && complete && bounded && kept && prompt;
    std::printf("%s\n", passed ? "PASS" : "FAIL");
    return passed ? 0 : 1;
}
