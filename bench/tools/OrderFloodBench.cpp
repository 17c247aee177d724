// What a datagram of a connection that floods packets out of order costs the master server's transport,
// beside an honest connection's datagram: a transport with the master server's bounds reads a batch of
// each in turn, on loopback in one thread, and the ratio of their times per datagram is printed, from
// wall-clock time and from the thread's processor time (which a busy machine disturbs far less). The
// flooder holds what its bound lets it hold and goes on through its run of sequence numbers: packets
// the server refuses, and then the held ones again, each of which would make the server walk back past
// all it holds. Each honest connection sends one small request.

#include "platform/net/Transport.h"
#include "platform/os/Clock.h"
#include "support/BenchClocks.h"
#include "tools/masterserver/MasterServer.h"
#include "tools/masterserver/OrderFlooder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace {

using testsupport::threadCpuSeconds;
using testsupport::wallSeconds;
using testsupport::median;

constexpr int BATCH = 64;
// The honest datagrams of a batch come from as many clients, each within its share of work however fast
// the batches follow each other.
constexpr int HONEST_CLIENTS = BATCH;
constexpr std::size_t REQUEST_BYTES = 16;
// Connecting on loopback takes a few passes; a run that never connects ends by itself.
constexpr std::uint32_t CONNECT_GIVE_UP_MS = 10000;

struct Times {
    double seconds = 0.0;
    double cpuSeconds = 0.0;
    int packets = 0; // the data packets the service handed out
};

// The master server's transport, serviced on the wall clock as the server does.
class Server {
public:
    Server()
    {
        const tools::MasterServer::Settings settings;
        m_transport.setMaximumIncomingConnections(HONEST_CLIENTS + 1);
        m_transport.setMaximumWaitingBytes(settings.maxWaitingBytesPerConnection);
        m_transport.setMaximumWorkPerSecond(settings.maxWorkPerSecondPerConnection);
        m_started = m_transport.startup(HONEST_CLIENTS + 1, 0, "127.0.0.1");
    }

    bool isStarted() const { return m_started; }
    std::uint16_t port() const { return m_transport.getInternalAddress().port; }
    std::uint32_t connections() const { return m_transport.numberOfConnections(); }

    // One service, timed; what it hands out is counted and dropped.
    Times serviceTimed()
    {
        const double start = wallSeconds();
        const double cpuStart = threadCpuSeconds();
        const int packets = service();
        return {wallSeconds() - start, threadCpuSeconds() - cpuStart, packets};
    }

    int service()
    {
        m_transport.advanceTime(platform::os::clockMilliseconds());
        m_transport.service();
        int packets = 0;
        while (std::optional<platform::net::Packet> packet = m_transport.receive())
            packets += packet->fromTransport ? 0 : 1;
        return packets;
    }

private:
    platform::net::Transport m_transport{platform::os::clockMilliseconds()};
    bool m_started = false;
};

// An honest client that sends one request at a time.
class HonestClient {
public:
    explicit HonestClient(std::uint16_t port)
    {
        m_started = m_transport.startup(1, 0) && m_transport.connect("127.0.0.1", port, "");
    }

    bool isConnected() const { return m_started && m_transport.numberOfConnections() == 1; }
    bool hasSentAll() const { return m_transport.getQueuedBytes() == 0; }

    void service()
    {
        m_transport.advanceTime(platform::os::clockMilliseconds());
        m_transport.service();
        while (m_transport.receive()) {
        }
    }

    void sendRequest()
    {
        const std::vector<std::uint8_t> request(REQUEST_BYTES, 0x01);
        m_transport.send(request.data(), request.size(), platform::net::Reliability::ReliableOrdered, 0,
            m_transport.getAddressFromIndex(0), platform::net::Recipients::Remote);
        m_transport.flush();
    }

private:
    platform::net::Transport m_transport{platform::os::clockMilliseconds()};
    bool m_started = false;
};

void BM_OrderFloodDatagramVersusHonestDatagram(benchmark::State& state)
{
    Server server;
    if (!server.isStarted()) {
        state.SkipWithError("the server's transport did not start");
        return;
    }
    tools::OrderFlooder flooder(server.port(), 0);
    std::vector<std::unique_ptr<HonestClient>> honest;
    for (int i = 0; i < HONEST_CLIENTS; ++i)
        honest.push_back(std::make_unique<HonestClient>(server.port()));
    const auto serviceAll = [&] {
        server.service();
        flooder.service(platform::os::clockMilliseconds());
        for (const auto& client : honest)
            client->service();
    };
    const auto allConnected = [&] {
        return flooder.isFlooding() && std::all_of(honest.begin(), honest.end(), [](const auto& c) { return c->isConnected(); });
    };
    const std::uint32_t started = platform::os::clockMilliseconds();
    while (!allConnected() && platform::os::clockMilliseconds() - started < CONNECT_GIVE_UP_MS) {
        serviceAll();
        platform::os::sleepMilliseconds(1);
    }
    if (!allConnected()) {
        state.SkipWithError("the clients did not connect");
        return;
    }

    // Before each batch the honest clients' last requests have been acknowledged, so what the server
    // reads is the batch, not a backlog.
    const auto settle = [&] {
        const std::uint32_t start = platform::os::clockMilliseconds();
        do {
            serviceAll();
        } while (!std::all_of(honest.begin(), honest.end(), [](const auto& c) { return c->hasSentAll(); })
            && platform::os::clockMilliseconds() - start < CONNECT_GIVE_UP_MS);
    };
    std::vector<double> ratios;
    std::vector<double> cpuRatios;
    Times floodTotal;
    Times honestTotal;
    for (auto _ : state) {
        settle();
        flooder.flood(BATCH);
        const Times flood = server.serviceTimed();
        for (const auto& client : honest)
            client->sendRequest();
        const Times fair = server.serviceTimed();
        if (fair.packets == 0)
            continue;
        const double perFlood = flood.seconds / BATCH;
        const double perHonest = fair.seconds / fair.packets;
        ratios.push_back(perFlood / std::max(perHonest, 1e-12));
        cpuRatios.push_back(flood.cpuSeconds / BATCH / std::max(fair.cpuSeconds / fair.packets, 1e-12));
        floodTotal.seconds += flood.seconds;
        floodTotal.packets += BATCH;
        honestTotal.seconds += fair.seconds;
        honestTotal.packets += fair.packets;
    }
    state.counters["flood_us"] = floodTotal.seconds / std::max(floodTotal.packets, 1) * 1e6;
    state.counters["honest_us"] = honestTotal.seconds / std::max(honestTotal.packets, 1) * 1e6;
    state.counters["ratio"] = median(ratios);
    state.counters["cpu_ratio"] = median(cpuRatios);
}
BENCHMARK(BM_OrderFloodDatagramVersusHonestDatagram)->Unit(benchmark::kMillisecond);

} // namespace
