// The master server and punch-through facilitator for public games, on one UDP port.

#include "engine/core/Log.h"
#include "platform/os/Clock.h"
#include "tools/masterserver/BufferedLogTarget.h"
#include "tools/masterserver/CommandLine.h"
#include "tools/masterserver/MasterServer.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using tools::parseNumber;

// A signal handler may portably write nothing but a flag of this kind, so the handler just sets it
// and the loop in main does the actual shutdown.
volatile std::sig_atomic_t g_stop = 0;

void onSignal(int) { g_stop = 1; }

void writeToStderr(std::string_view text)
{
    // The length is passed because a string_view need not end in a zero byte.
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

const char* const USAGE =
    "usage: quarvel-masterserver [--port N] [--build-version N] [--max-connections N] [--lifetime-seconds N]\n"
    "  --port N               UDP port for the tables and the facilitator (0: any free port; default 1338,\n"
    "                         the master-server and punch-through port of the shipped game rules)\n"
    "  --build-version N      the \"BuildVersion\" row of \"ServerInfo\" (none by default)\n"
    "  --max-connections N    connections served at once (default 256)\n"
    "  --lifetime-seconds N   stop by itself after N seconds (default: run until signalled)\n"
    "The chosen port is printed as \"listening on port N\".\n";

} // namespace

int main(int argc, char** argv)
{
    tools::MasterServer::Settings settings;
    settings.port = tools::MasterServer::DEFAULT_PORT;
    // -1 means no limit; the parser takes 1 and up, so no given value can be mistaken for it.
    long lifetimeSeconds = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        long value = 0;
        const bool hasValue = i + 1 < argc;
        // The index moves on inside the condition, once the name matches and a value is known to
        // follow, so argv is not read past its end. A value that is missing or out of range
        // matches no later branch and ends at the usage text: "--port 70000" exits with 2.
        if (option == "--port" && hasValue && parseNumber(argv[++i], 0, 65535, value)) {
            settings.port = static_cast<std::uint16_t>(value);
        } else if (option == "--build-version" && hasValue && parseNumber(argv[++i], INT32_MIN, INT32_MAX, value)) {
            settings.buildVersion = static_cast<std::int32_t>(value);
        } else if (option == "--max-connections" && hasValue && parseNumber(argv[++i], 1, 3000, value)) {
            settings.maxConnections = static_cast<std::uint32_t>(value);
        } else if (option == "--lifetime-seconds" && hasValue && parseNumber(argv[++i], 1, 86400L * 365, value)) {
            lifetimeSeconds = value;
        } else {
            std::fputs(USAGE, stderr);
            return option == "--help" ? 0 : 2;
        }
    }

    tools::BufferedLogTarget target(writeToStderr, {});
    tamsic::util::addLogTarget(&target);
    tamsic::util::setLogLevel(tamsic::util::LogLevel::Info);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    tools::MasterServer server(settings);
    if (!server.start()) {
        std::fprintf(stderr, "could not open UDP port %u\n", static_cast<unsigned>(settings.port));
        return 1;
    }
    // The port is asked of the server rather than taken from the settings, since with --port 0 the
    // system picks it. A piped stdout is buffered, so without the flush a launcher waiting for
    // this line might not see it while the server runs.
    std::printf("listening on port %u\n", static_cast<unsigned>(server.getPort()));
    std::fflush(stdout);

    const std::uint32_t started = platform::os::clockMilliseconds();
    while (g_stop == 0) {
        if (lifetimeSeconds > 0 && platform::os::clockMilliseconds() - started >= static_cast<std::uint32_t>(lifetimeSeconds) * 1000u)
            break;
        server.update();
        target.flushIfDue();
        // Wakes for the next datagram rather than sleeping a fixed time: under load a sleeping
        // server lets the socket overflow and honest datagrams are the ones that get lost.
        server.waitForTraffic(2);
    }
    // The server stops while the target is still registered, so whatever it logs on the way down
    // is kept. The target is then taken off the log, and the last flush writes out what it still
    // holds.
    server.stop();
    tamsic::util::removeLogTarget(&target);
    target.flush();
    return 0;
}
