// Runs the master server as a child process against a few hundred loopback clients, some of them
// hostile, and prints whether every honest query was answered, whether the honest rows stayed
// complete, and how much memory the server took.

#include "platform/os/Clock.h"
#include "tools/masterserver/CommandLine.h"
#include "tools/masterserver/LoadClient.h"
#include "tools/masterserver/OrderFlooder.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace {

using tools::parseNumber;

using tools::LoadClient;
using Role = LoadClient::Role;

// Cores a part of the run is held to, and the list they were named by.
struct Cores {
    cpu_set_t set;
    std::string list;
};

struct Options {
    int clients = 300;
    int seconds = 20;
    long maxServerMb = 0; // 0: memory is reported, not checked
    std::string server;
    int tableFlooders = 0;
    int orderFlooders = 0;
    long orderFloodRate = 100;
    int processes = 4;
    // The cores each part runs on; any core when unset.
    std::optional<Cores> serverCpus;
    std::optional<Cores> honestCpus;
    std::optional<Cores> hostileCpus;
};

const char* const USAGE =
    "usage: quarvel-masterserver-load [--clients N] [--seconds N] [--max-server-mb N] [--server PATH]\n"
    "                                  [--table-flooders N] [--order-flooders N] [--order-flood-rate N] [--processes N]\n"
    "                                  [--server-cpus LIST] [--honest-cpus LIST] [--hostile-cpus LIST]\n"
    "  --clients N        loopback clients, at least 12 (default 300): 3 in 10 honest hosts, 3 in 10 honest\n"
    "                     browsers, the rest query flooders, malformed senders, refused writers and abrupt droppers\n"
    "  --seconds N        how long the load lasts (default 20)\n"
    "  --max-server-mb N  fail, and stop the run, when the server's resident memory passes N MB (default: report only)\n"
    "  --server PATH      the master server program (default: quarvel-masterserver beside this program)\n"
    "  --table-flooders N clients more that read every reply and ask for the whole table without pause\n"
    "                     (default 0), run in processes of their own so that this program is not the bottleneck\n"
    "  --order-flooders N clients more that send packets out of order: one sequence number left out, so all\n"
    "                     they send waits at the server (default 0), in processes of their own\n"
    "  --order-flood-rate N  datagrams a second each out-of-order flooder sends (default 100), each with\n"
    "                     64 one-byte packets\n"
    "  --processes N      the processes the table flooders are spread over, and the out-of-order\n"
    "                     flooders likewise (default 4)\n"
    "  --server-cpus LIST, --honest-cpus LIST, --hostile-cpus LIST\n"
    "                     the cores the server, this program with its honest clients, and the hostile\n"
    "                     clients' processes run on, as in 2 or 4-5 or 4,6 (default: any)\n"
    "Exits with 0 when every honest query was answered, every honest row came back complete, no honest\n"
    "connection was lost and the memory stayed in its bound; with table or out-of-order flooders, also when at least 99 %\n"
    "of the honest queries were answered within a second.\n";

// Holds the calling process to the cores, if any are given; false, having said why, when the kernel
// refuses them (none of them is a core the process may run on).
bool runOn(const std::optional<Cores>& cores, const char* what)
{
    if (!cores || sched_setaffinity(0, sizeof cores->set, &cores->set) == 0)
        return true;
    std::fprintf(stderr, "could not run %s on cores %s: %s\n", what, cores->list.c_str(), std::strerror(errno));
    return false;
}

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
    bool start(const std::string& program, int maxConnections, const std::optional<Cores>& cpus)
    {
        int out[2];
        int err[2];
        if (pipe(out) != 0 || pipe(err) != 0)
            return false;
        m_pid = fork();
        if (m_pid < 0)
            return false;
        if (m_pid == 0) {
            if (!runOn(cpus, "the server"))
                _exit(127);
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

    // The CPU time the server has used so far, in milliseconds of user and system time together.
    long cpuMs() const
    {
        std::ifstream stat("/proc/" + std::to_string(m_pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // The command name may hold spaces: the fields are counted from the parenthesis that closes it.
        const std::size_t close = text.rfind(')');
        if (close == std::string::npos)
            return 0;
        std::istringstream fields(text.substr(close + 1));
        std::string field;
        long ticks = 0;
        for (int index = 3; fields >> field && index <= 15; ++index) {
            if (index == 14 || index == 15)
                ticks += std::atol(field.c_str());
        }
        return ticks * 1000 / sysconf(_SC_CLK_TCK);
    }

    // The datagrams the kernel dropped at the server's socket because its receive buffer was full, and
    // the bytes waiting in that buffer now.
    struct SocketFigures {
        std::uint64_t drops = 0;
        std::uint64_t queuedBytes = 0;
    };
    SocketFigures socketFigures() const
    {
        std::ifstream table("/proc/net/udp");
        std::string line;
        std::getline(table, line); // the header
        while (std::getline(table, line)) {
            std::istringstream fields(line);
            std::string slot;
            std::string local;
            fields >> slot >> local;
            const std::size_t colon = local.find(':');
            if (colon == std::string::npos || std::strtoul(local.c_str() + colon + 1, nullptr, 16) != m_port)
                continue;
            std::string skipped;
            std::string queues;
            fields >> skipped >> skipped >> queues;
            for (int i = 0; i < 7; ++i)
                fields >> skipped;
            SocketFigures figures;
            fields >> figures.drops;
            const std::size_t queueColon = queues.find(':');
            if (queueColon != std::string::npos)
                figures.queuedBytes = std::strtoull(queues.c_str() + queueColon + 1, nullptr, 16);
            return figures;
        }
        return {};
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
    std::uint64_t connectionsLost = 0;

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
        countLost(line);
        const std::string marker = "Master server: refused ";
        const std::size_t at = line.find(marker);
        if (at == std::string::npos)
            return;
        const std::uint64_t count = std::strtoull(line.c_str() + at + marker.size(), nullptr, 10);
        ++refusalLines;
        refusalsCounted += count;
        mostInOneLine = std::max(mostInOneLine, count);
    }

    // "lost <address>, ..." tells one connection the server's time-out ended, "lost <n> connections more"
    // the ones past its lines' bound.
    void countLost(const std::string& line)
    {
        const std::string marker = "Master server: lost ";
        const std::size_t at = line.find(marker);
        if (at == std::string::npos)
            return;
        const char* const rest = line.c_str() + at + marker.size();
        char* end = nullptr;
        const std::uint64_t count = std::strtoull(rest, &end, 10);
        connectionsLost += *end == ' ' ? count : 1;
    }

    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
    std::uint16_t m_port = 0;
    std::string m_pending;
};

// How busy the cores this process may run on are, from the kernel's counters of all processes.
struct MachineLoad {
    int cores = 0;
    std::uint64_t busy = 0;
    std::uint64_t total = 0;

    static MachineLoad read()
    {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        sched_getaffinity(0, sizeof allowed, &allowed);
        MachineLoad load;
        std::ifstream stat("/proc/stat");
        std::string line;
        while (std::getline(stat, line)) {
            int core = -1;
            if (std::sscanf(line.c_str(), "cpu%d ", &core) != 1 || core < 0 || core >= CPU_SETSIZE || !CPU_ISSET(core, &allowed))
                continue;
            std::istringstream fields(line.substr(line.find(' ')));
            std::uint64_t value = 0;
            for (int index = 0; fields >> value; ++index) {
                load.total += value;
                // idle and iowait are the third and fourth counters
                if (index != 3 && index != 4)
                    load.busy += value;
            }
            ++load.cores;
        }
        return load;
    }

    double busySince(const MachineLoad& start) const
    {
        return total == start.total ? 0.0 : static_cast<double>(busy - start.busy) / static_cast<double>(total - start.total);
    }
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
    // Each client reads the clock itself, so a long pass does not shorten the waits it measures.
    for (const auto& client : clients)
        client->step(platform::os::clockMilliseconds(), figures);
}

double megabytes(long kb) { return static_cast<double>(kb) / 1024.0; }

// The datagrams the kernel dropped at this program's own full sockets, its clients' receive buffers,
// summed over the sockets it has had open at each look: a client that reads too seldom loses the
// server's answers and acknowledgements there, and its connection then times out at its own end.
class OwnSocketDrops {
public:
    std::uint64_t total()
    {
        const std::vector<std::string> inodes = ownSocketInodes();
        std::ifstream table("/proc/net/udp");
        std::string line;
        std::getline(table, line); // the header
        while (std::getline(table, line)) {
            std::istringstream fields(line);
            std::string skipped;
            for (int i = 0; i < 9; ++i)
                fields >> skipped;
            std::string inode;
            std::uint64_t drops = 0;
            fields >> inode >> skipped >> skipped >> drops;
            if (std::find(inodes.begin(), inodes.end(), inode) == inodes.end())
                continue;
            std::uint64_t& seen = m_seen[inode];
            m_total += drops - std::min(drops, seen);
            seen = drops;
        }
        return m_total;
    }

private:
    static std::vector<std::string> ownSocketInodes()
    {
        std::vector<std::string> inodes;
        const std::string prefix = "socket:[";
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
            std::error_code readError;
            const std::string target = std::filesystem::read_symlink(entry.path(), readError).string();
            if (!readError && target.rfind(prefix, 0) == 0 && target.back() == ']')
                inodes.push_back(target.substr(prefix.size(), target.size() - prefix.size() - 1));
        }
        return inodes;
    }

    std::unordered_map<std::string, std::uint64_t> m_seen;
    std::uint64_t m_total = 0;
};

// One process of hostile clients. It runs them for the given time at a lower priority than the server
// and the honest clients (on a real server they would not share its machine), writes what they did to
// reportFd and ends. Table flooders also print a line of their own.
struct HostileProcess {
    std::vector<std::pair<Role, int>> clients; // role and id
    int orderFlooders = 0;
    pid_t pid = -1;
    int reportFd = -1;
};

// What every hostile process is told.
struct HostileSettings {
    int seconds = 0;
    std::uint16_t port = 0;
    std::uint32_t orderFloodRate = 0;
    std::optional<Cores> cpus;
};

void printOrderFlooders(const std::vector<std::unique_ptr<tools::OrderFlooder>>& flooders)
{
    const auto flooding = std::count_if(flooders.begin(), flooders.end(), [](const auto& f) { return f->isFlooding(); });
    std::uint64_t datagrams = 0;
    std::uint64_t acknowledged = 0;
    for (const auto& flooder : flooders) {
        datagrams += flooder->getDatagramsSent();
        acknowledged += flooder->getAcknowledged();
    }
    const std::uint64_t packets = datagrams * tools::OrderFlooder::PACKETS_PER_DATAGRAM;
    std::printf("out-of-order flooders: %zu sent %llu datagrams with %llu packets, the server read %llu of the packets (%.1f %%), "
                "%ld flooding at the end\n",
        flooders.size(), static_cast<unsigned long long>(datagrams), static_cast<unsigned long long>(packets),
        static_cast<unsigned long long>(acknowledged),
        packets == 0 ? 0.0 : 100.0 * static_cast<double>(acknowledged) / static_cast<double>(packets), static_cast<long>(flooding));
    std::fflush(stdout);
}

[[noreturn]] void runHostileClients(const HostileProcess& process, const HostileSettings& settings)
{
    // A real-time policy the program was started with, to keep the rest of a busy machine off the
    // server and the honest clients, is not the hostile clients'.
    const sched_param ordinary{};
    sched_setscheduler(0, SCHED_OTHER, &ordinary);
    constexpr int HOSTILE_NICENESS = 5;
    if (nice(HOSTILE_NICENESS) == -1)
        std::perror("nice");
    if (!runOn(settings.cpus, "the hostile clients"))
        _exit(1);
    // Tells the program this process runs where it was meant to.
    const char ready = 1;
    if (write(process.reportFd, &ready, 1) != 1)
        _exit(1);
    std::vector<std::unique_ptr<LoadClient>> hostile;
    for (const auto& [role, id] : process.clients)
        hostile.push_back(std::make_unique<LoadClient>(role, id, settings.port));
    std::vector<std::unique_ptr<tools::OrderFlooder>> flooders;
    flooders.reserve(static_cast<std::size_t>(process.orderFlooders));
    for (int i = 0; i < process.orderFlooders; ++i)
        flooders.push_back(std::make_unique<tools::OrderFlooder>(settings.port, settings.orderFloodRate));
    LoadClient::Figures figures;
    const std::uint32_t started = platform::os::clockMilliseconds();
    while (platform::os::clockMilliseconds() - started < static_cast<std::uint32_t>(settings.seconds) * 1000u) {
        stepAll(hostile, figures);
        for (const auto& flooder : flooders)
            flooder->step(platform::os::clockMilliseconds());
        platform::os::sleepMilliseconds(1);
    }
    if (!flooders.empty())
        printOrderFlooders(flooders);
    if (!process.clients.empty() && process.clients.front().first == Role::TableFlooder) {
        const auto connected = std::count_if(hostile.begin(), hostile.end(), [](const auto& f) { return f->isConnected(); });
        std::printf("table flooders %d-%d: %llu queries sent, %llu replies read, %ld connected at the end\n",
            process.clients.front().second, process.clients.back().second,
            static_cast<unsigned long long>(figures.tableFloodQueries), static_cast<unsigned long long>(figures.tableFloodReplies),
            static_cast<long>(connected));
        std::fflush(stdout);
    }
    hostile.clear();
    flooders.clear();
    const auto* bytes = reinterpret_cast<const char*>(&figures);
    for (std::size_t written = 0; written < sizeof figures;) {
        const ssize_t got = write(process.reportFd, bytes + written, sizeof figures - written);
        if (got <= 0)
            break;
        written += static_cast<std::size_t>(got);
    }
    _exit(0);
}

// Starts the process and waits until it runs where it was meant to; false when it could not be.
bool startHostileProcess(HostileProcess& process, const HostileSettings& settings)
{
    int report[2];
    if ((process.clients.empty() && process.orderFlooders == 0) || pipe(report) != 0)
        return false;
    std::fflush(stdout);
    process.pid = fork();
    if (process.pid == 0) {
        close(report[0]);
        process.reportFd = report[1];
        runHostileClients(process, settings);
    }
    close(report[1]);
    process.reportFd = report[0];
    char ready = 0;
    return process.pid > 0 && read(process.reportFd, &ready, 1) == 1;
}

// Waits for the process to end and adds what its clients did to the figures.
void collectHostileProcess(HostileProcess& process, LoadClient::Figures& figures)
{
    LoadClient::Figures reported;
    auto* bytes = reinterpret_cast<char*>(&reported);
    std::size_t got = 0;
    while (got < sizeof reported) {
        const ssize_t read = ::read(process.reportFd, bytes + got, sizeof reported - got);
        if (read <= 0)
            break;
        got += static_cast<std::size_t>(read);
    }
    close(process.reportFd);
    int status = 0;
    waitpid(process.pid, &status, 0);
    if (got == sizeof reported)
        figures.add(reported);
}

// Ends the hostile processes started so far, when the run stops before its load.
void stopHostileProcesses(std::vector<HostileProcess>& processes)
{
    for (HostileProcess& process : processes) {
        if (process.pid > 0) {
            kill(process.pid, SIGTERM);
            waitpid(process.pid, nullptr, 0);
            process.pid = -1;
        }
        if (process.reportFd >= 0) {
            close(process.reportFd);
            process.reportFd = -1;
        }
    }
}

// A list of cores such as 2, 4-5 or 4,6; false for anything else or a core past what a set holds.
bool parseCpuList(std::string_view text, std::optional<Cores>& cpus)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t comma = std::min(text.find(',', at), text.size());
        const std::string_view range = text.substr(at, comma - at);
        const std::size_t dash = range.find('-');
        long first = 0;
        long last = 0;
        if (!parseNumber(range.substr(0, dash), 0, CPU_SETSIZE - 1, first)
            || !parseNumber(dash == std::string_view::npos ? range : range.substr(dash + 1), first, CPU_SETSIZE - 1, last))
            return false;
        for (long cpu = first; cpu <= last; ++cpu)
            CPU_SET(static_cast<int>(cpu), &set);
        at = comma + 1;
    }
    cpus = Cores{set, std::string(text)};
    return true;
}

// The cores an option names the processes of: the server's, the honest clients' or the hostile ones'.
std::optional<Cores>* cpuOption(std::string_view option, Options& options)
{
    if (option == "--server-cpus")
        return &options.serverCpus;
    if (option == "--honest-cpus")
        return &options.honestCpus;
    if (option == "--hostile-cpus")
        return &options.hostileCpus;
    return nullptr;
}

// Reads the command line into options; the exit code when the program ends there, having shown its usage.
std::optional<int> readOptions(int argc, char** argv, Options& options)
{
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
        } else if (option == "--order-flooders" && hasValue && parseNumber(argv[++i], 0, 1000, value)) {
            options.orderFlooders = static_cast<int>(value);
        } else if (option == "--order-flood-rate" && hasValue && parseNumber(argv[++i], 1, 100000, value)) {
            options.orderFloodRate = value;
        } else if (option == "--processes" && hasValue && parseNumber(argv[++i], 1, 32, value)) {
            options.processes = static_cast<int>(value);
        } else if (std::optional<Cores>* const cpus = cpuOption(option, options);
                   cpus != nullptr && hasValue && parseCpuList(argv[++i], *cpus)) {
        } else {
            std::fputs(USAGE, stderr);
            return option == "--help" ? 0 : 2;
        }
    }
    return std::nullopt;
}

// Who takes part. The honest clients run here; the hostile ones in processes of their own, so that
// this program's passes over the honest clients stay short and what it measures is the server's
// delay, not its own.
struct ClientPlan {
    std::vector<HostileProcess> hostileProcesses;
    std::vector<int> honestIds;
    std::array<int, LoadClient::ROLES> perRole{};

    int count(Role role) const { return perRole[static_cast<std::size_t>(role)]; }
};

// How many of count clients go to each process when they are spread over at most that many processes:
// as evenly as they go, the first ones taking one more.
std::vector<int> spread(int count, int processes)
{
    const int used = std::min(count, processes);
    std::vector<int> shares;
    shares.reserve(static_cast<std::size_t>(used));
    for (int p = 0; p < used; ++p)
        shares.push_back(count / used + (p < count % used ? 1 : 0));
    return shares;
}

ClientPlan planClients(const Options& options)
{
    ClientPlan plan;
    plan.hostileProcesses.resize(1);
    for (int i = 0; i < options.clients; ++i) {
        const Role role = roleFor(i);
        ++plan.perRole[static_cast<std::size_t>(role)];
        if (role == Role::Host || role == Role::Browser)
            plan.honestIds.push_back(i);
        else
            plan.hostileProcesses.front().clients.emplace_back(role, i);
    }
    int first = options.clients;
    for (const int count : spread(options.tableFlooders, options.processes)) {
        HostileProcess& process = plan.hostileProcesses.emplace_back();
        for (int i = 0; i < count; ++i)
            process.clients.emplace_back(Role::TableFlooder, first + i);
        first += count;
    }
    for (const int count : spread(options.orderFlooders, options.processes))
        plan.hostileProcesses.emplace_back().orderFlooders = count;
    return plan;
}

// Starts the hostile processes and makes the honest clients; false, having said why, when a process
// could not be started.
bool startClients(ClientPlan& plan, const Options& options, std::uint16_t port,
    std::vector<std::unique_ptr<LoadClient>>& clients)
{
    const HostileSettings settings{options.seconds, port, static_cast<std::uint32_t>(options.orderFloodRate), options.hostileCpus};
    for (HostileProcess& process : plan.hostileProcesses) {
        if (!startHostileProcess(process, settings)) {
            std::fprintf(stderr, "could not start a process of hostile clients\n");
            stopHostileProcesses(plan.hostileProcesses);
            return false;
        }
    }
    clients.reserve(plan.honestIds.size());
    for (const int id : plan.honestIds)
        clients.push_back(std::make_unique<LoadClient>(roleFor(id), id, port));
    return true;
}

// What the run measured: the server second by second and over the whole load, and how it ended.
struct LoadRecord {
    std::vector<long> rssPerSecond;
    std::vector<long> cpuMsPerSecond;
    std::vector<std::uint64_t> dropsPerSecond;
    std::vector<std::uint64_t> clientDropsPerSecond;
    std::vector<std::uint64_t> lateAnswersPerSecond;
    std::uint32_t longestPassMs = 0;
    double serverCpuShare = 0.0;
    MachineLoad machineAtStart;
    MachineLoad machineAtEnd;
    std::uint64_t drops = 0;
    std::uint64_t clientDrops = 0;
    long startKb = 0;
    long endKb = 0;
    long peakKb = 0;
    std::size_t fewestComplete = 0;
};

// The server's running totals, which each second's sample is taken against.
struct ServerTotals {
    long cpuMs = 0;
    std::uint64_t drops = 0;
    std::uint64_t lateAnswers = 0;
};

ServerTotals sampleSecond(const ServerProcess& server, const LoadClient::Figures& figures, const ServerTotals& last,
    LoadRecord& record)
{
    ServerTotals now;
    record.rssPerSecond.push_back(server.memoryKb().first);
    now.cpuMs = server.cpuMs();
    record.cpuMsPerSecond.push_back(now.cpuMs - last.cpuMs);
    now.drops = server.socketFigures().drops;
    record.dropsPerSecond.push_back(now.drops - last.drops);
    now.lateAnswers = figures.honestAnswers - figures.honestAnswersWithinSecond;
    record.lateAnswersPerSecond.push_back(now.lateAnswers - last.lateAnswers);
    return now;
}

// Steps the honest clients for the load's time, sampling the server each second.
void runLoad(const Options& options, ServerProcess& server, std::vector<std::unique_ptr<LoadClient>>& clients,
    LoadClient::Figures& figures, LoadRecord& record)
{
    record.machineAtStart = MachineLoad::read();
    const long serverCpuAtStart = server.cpuMs();
    ServerTotals totals{.cpuMs = serverCpuAtStart, .drops = server.socketFigures().drops};
    const std::uint64_t dropsAtStart = totals.drops;
    OwnSocketDrops clientDrops;
    const std::uint64_t clientDropsAtStart = clientDrops.total();
    std::uint64_t clientDropsSampled = clientDropsAtStart;
    const std::uint32_t started = platform::os::clockMilliseconds();
    std::uint32_t nextSample = started;
    std::uint32_t passStart = started;
    while (platform::os::clockMilliseconds() - started < static_cast<std::uint32_t>(options.seconds) * 1000u) {
        stepAll(clients, figures);
        server.readLog();
        const std::uint32_t now = platform::os::clockMilliseconds();
        record.longestPassMs = std::max(record.longestPassMs, now - passStart);
        passStart = now;
        if (now >= nextSample) {
            totals = sampleSecond(server, figures, totals, record);
            const std::uint64_t clientDropsNow = clientDrops.total();
            record.clientDropsPerSecond.push_back(clientDropsNow - clientDropsSampled);
            clientDropsSampled = clientDropsNow;
            nextSample += 1000;
            // A server past its bound is stopped at once rather than left to take the machine.
            if (options.maxServerMb > 0 && megabytes(record.rssPerSecond.back()) > static_cast<double>(options.maxServerMb))
                break;
        }
        platform::os::sleepMilliseconds(1);
    }

    const std::uint32_t loadMs = platform::os::clockMilliseconds() - started;
    record.serverCpuShare = static_cast<double>(server.cpuMs() - serverCpuAtStart) / std::max<double>(loadMs, 1.0);
    record.machineAtEnd = MachineLoad::read();
    record.drops = server.socketFigures().drops - dropsAtStart;
    record.clientDrops = clientDrops.total() - clientDropsAtStart;
}

// The hostile clients have stopped; every honest browser then asks once more, and every query
// still open must be answered within the drain time.
void drain(ServerProcess& server, std::vector<std::unique_ptr<LoadClient>>& clients, LoadClient::Figures& figures)
{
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
}

// The fewest complete honest rows any browser's last table held.
std::size_t fewestCompleteRows(const std::vector<std::unique_ptr<LoadClient>>& clients, int hosts,
    LoadClient::Figures& figures)
{
    auto fewest = static_cast<std::size_t>(hosts);
    for (const auto& client : clients) {
        if (client->getRole() == Role::Browser)
            fewest = std::min(fewest, LoadClient::countCompleteHostRows(client->getLastGames(), figures));
    }
    return fewest;
}

double percentWithinSecond(const LoadClient::Figures& figures)
{
    return figures.honestQueries == 0 ? 100.0
        : 100.0 * static_cast<double>(figures.honestAnswersWithinSecond) / static_cast<double>(figures.honestQueries);
}

void printClientFigures(const Options& options, const ClientPlan& plan, const LoadClient::Figures& figures,
    std::size_t fewestComplete)
{
    std::array<int, LoadClient::ROLES> perRole = plan.perRole;
    std::printf("clients: %d for %d s:", options.clients, options.seconds);
    perRole[static_cast<std::size_t>(Role::TableFlooder)] = options.tableFlooders;
    for (std::size_t role = 0; role < perRole.size(); ++role)
        std::printf(" %d %s,", perRole[role], LoadClient::roleName(static_cast<Role>(role)));
    std::printf(" %d out-of-order flooders\n", options.orderFlooders);
    const double meanWait = figures.honestAnswers == 0 ? 0.0
        : static_cast<double>(figures.answeredWaitMs) / static_cast<double>(figures.honestAnswers);
    std::printf("honest queries: %llu sent, %llu answered, mean wait %.0f ms, longest wait %u ms; honest connections lost: %llu (%llu closed by "
                "the server, %llu timed out, %llu attempts failed, %llu refused for want of room)\n",
        static_cast<unsigned long long>(figures.honestQueries), static_cast<unsigned long long>(figures.honestAnswers), meanWait,
        figures.longestWaitMs, static_cast<unsigned long long>(figures.honestConnectionsLost),
        static_cast<unsigned long long>(figures.honestClosedByServer), static_cast<unsigned long long>(figures.honestTimedOut),
        static_cast<unsigned long long>(figures.honestAttemptsFailed), static_cast<unsigned long long>(figures.honestRefused));
    std::printf("honest round trips: longest %u ms, longest at a time-out %u ms\n", figures.longestHonestRoundTripMs,
        figures.longestRoundTripAtTimeOutMs);
    std::printf("honest queries answered within 1 s: %llu of %llu (%.2f %%)\n",
        static_cast<unsigned long long>(figures.honestAnswersWithinSecond), static_cast<unsigned long long>(figures.honestQueries),
        percentWithinSecond(figures));
    std::printf("honest rows: %zu of %d complete in every browser's last table; %llu honest rows checked in all replies, %llu incomplete\n",
        fewestComplete, plan.count(Role::Host), static_cast<unsigned long long>(figures.honestRowsChecked),
        static_cast<unsigned long long>(figures.incompleteHonestRows));
    std::printf("hostile: %llu flooded queries, %llu malformed requests, %llu refused writes and queries, %llu abrupt disconnects\n",
        static_cast<unsigned long long>(figures.floodedQueries), static_cast<unsigned long long>(figures.malformedRequests),
        static_cast<unsigned long long>(figures.refusedWrites), static_cast<unsigned long long>(figures.abruptDisconnects));
}

void printServerFigures(const ServerProcess& server, const LoadRecord& record)
{
    std::printf("server log: %llu lines, %llu of them refusal lines counting %llu refusals (at most %llu in one line); "
                "%llu connections lost by the server's time-out\n",
        static_cast<unsigned long long>(server.logLines), static_cast<unsigned long long>(server.refusalLines),
        static_cast<unsigned long long>(server.refusalsCounted), static_cast<unsigned long long>(server.mostInOneLine),
        static_cast<unsigned long long>(server.connectionsLost));
    std::printf("server memory: %.1f MB at the start, %.1f MB peak, %.1f MB at the end; each second:", megabytes(record.startKb),
        megabytes(record.peakKb), megabytes(record.endKb));
    for (const long kb : record.rssPerSecond)
        std::printf(" %.0f", megabytes(kb));
    std::printf(" MB\n");
    std::printf("server CPU: %.0f %% of a core over the load; each second:", 100.0 * record.serverCpuShare);
    for (const long ms : record.cpuMsPerSecond)
        std::printf(" %ld", ms / 10);
    std::printf(" %%\n");
    std::printf("datagrams dropped at the server's full socket: %llu; each second:", static_cast<unsigned long long>(record.drops));
    for (const std::uint64_t count : record.dropsPerSecond)
        std::printf(" %llu", static_cast<unsigned long long>(count));
    std::printf("\n");
    std::printf("datagrams dropped at this program's full client sockets: %llu; each second:",
        static_cast<unsigned long long>(record.clientDrops));
    for (const std::uint64_t count : record.clientDropsPerSecond)
        std::printf(" %llu", static_cast<unsigned long long>(count));
    std::printf("\n");
}

void printTimingFigures(const LoadClient::Figures& figures, const LoadRecord& record)
{
    std::printf("honest answers later than 1 s, each second:");
    for (const std::uint64_t count : record.lateAnswersPerSecond)
        std::printf(" %llu", static_cast<unsigned long long>(count));
    std::printf("\nhonest waits:");
    for (std::size_t bucket = 0; bucket < LoadClient::WAIT_BUCKET_MS.size(); ++bucket)
        std::printf(" %llu up to %u ms,", static_cast<unsigned long long>(figures.waitBuckets[bucket]), LoadClient::WAIT_BUCKET_MS[bucket]);
    std::printf(" %llu longer\n", static_cast<unsigned long long>(figures.waitBuckets.back()));
    std::printf("this program's longest pass over its clients: %u ms; %llu of the answers later than 1 s were read after it had "
                "stalled over %u ms\n",
        record.longestPassMs, static_cast<unsigned long long>(figures.lateAnswersAfterStall), LoadClient::STALL_MS);
    std::printf("machine: the %d cores this run may use were %.0f %% busy (every process on them counted)\n",
        record.machineAtEnd.cores, 100.0 * record.machineAtEnd.busySince(record.machineAtStart));
    // Flat memory: the last quarter of the run holds no more than the second quarter did.
    const std::vector<long>& rss = record.rssPerSecond;
    if (rss.size() >= 8) {
        const auto quarter = static_cast<std::ptrdiff_t>(rss.size() / 4);
        const long second = *std::max_element(rss.begin() + quarter, rss.begin() + 2 * quarter);
        const long last = *std::max_element(rss.end() - quarter, rss.end());
        std::printf("server memory growth from the second quarter to the last: %.1f MB\n", megabytes(last - second));
    }
}

// Prints the verdict; true when the run passed.
bool judge(const Options& options, const ClientPlan& plan, const LoadClient::Figures& figures, const LoadRecord& record)
{
    const bool answered = figures.honestAnswers == figures.honestQueries;
    const bool complete = record.fewestComplete == static_cast<std::size_t>(plan.count(Role::Host)) && figures.incompleteHonestRows == 0;
    const bool bounded = options.maxServerMb == 0 || megabytes(record.peakKb) <= static_cast<double>(options.maxServerMb);
    const bool kept = figures.honestConnectionsLost == 0;
    const bool prompt = (options.tableFlooders == 0 && options.orderFlooders == 0) || percentWithinSecond(figures) >= 99.0;
    const bool passed = answered && complete && bounded && kept && prompt;
    std::printf("%s\n", passed ? "PASS" : "FAIL");
    return passed;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (const std::optional<int> exitCode = readOptions(argc, argv, options))
        return *exitCode;

    ServerProcess server;
    // Dropped clients hold a slot until the server times them out.
    if (!server.start(options.server, 3000, options.serverCpus)) {
        std::fprintf(stderr, "could not start %s\n", options.server.c_str());
        return 1;
    }
    platform::os::sleepMilliseconds(200);
    LoadRecord record;
    record.startKb = server.memoryKb().first;

    ClientPlan plan = planClients(options);
    std::vector<std::unique_ptr<LoadClient>> clients;
    if (!startClients(plan, options, server.getPort(), clients))
        return 1;
    if (!runOn(options.honestCpus, "the honest clients")) {
        stopHostileProcesses(plan.hostileProcesses);
        return 1;
    }

    LoadClient::Figures figures;
    runLoad(options, server, clients, figures, record);
    for (HostileProcess& process : plan.hostileProcesses)
        collectHostileProcess(process, figures);
    drain(server, clients, figures);
    std::tie(record.endKb, record.peakKb) = server.memoryKb();
    record.fewestComplete = fewestCompleteRows(clients, plan.count(Role::Host), figures);
    clients.clear();
    server.stop();

    printClientFigures(options, plan, figures, record.fewestComplete);
    printServerFigures(server, record);
    printTimingFigures(figures, record);
    return judge(options, plan, figures, record) ? 0 : 1;
}
