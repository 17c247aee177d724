// A service of the transport with nothing waiting beside the same service of a bare ENet host: each
// side services its own idle host on loopback a batch at a time, the two sides interleaved and the
// side that goes first alternating, and the ratio of their times per service is printed, from
// wall-clock time and from the thread's processor time (which a busy machine disturbs far less).

#include "platform/net/Transport.h"
#include "platform/os/Clock.h"
#include "support/BenchClocks.h"

#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

using testsupport::threadCpuSeconds;
using testsupport::wallSeconds;
using testsupport::median;

constexpr int SERVICES_PER_BATCH = 2000;

struct Times {
    double seconds = 0.0;
    double cpuSeconds = 0.0;
};

template <typename Service>
Times timeBatch(Service service)
{
    const double start = wallSeconds();
    const double cpuStart = threadCpuSeconds();
    for (int i = 0; i < SERVICES_PER_BATCH; ++i)
        service();
    return {wallSeconds() - start, threadCpuSeconds() - cpuStart};
}

// A bare ENet host bound to a free loopback port, as the transport binds its own.
class BareHost {
public:
    BareHost()
    {
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        m_host = enet_host_create(&address, 4, 3, 0, 0);
        if (m_host == nullptr)
            throw std::runtime_error("no ENet host");
    }
    ~BareHost() { enet_host_destroy(m_host); }
    BareHost(const BareHost&) = delete;
    BareHost& operator=(const BareHost&) = delete;

    void service()
    {
        ENetEvent event;
        while (enet_host_service(m_host, &event, 0) > 0) {
        }
    }

private:
    ENetHost* m_host = nullptr;
};

void BM_IdleServiceVersusBareEnet(benchmark::State& state)
{
    platform::net::Transport transport(platform::os::clockMilliseconds());
    if (!transport.startup(4, 0, "127.0.0.1")) {
        state.SkipWithError("the transport did not start");
        return;
    }
    BareHost bare;
    std::vector<double> ratios;
    std::vector<double> cpuRatios;
    Times transportTotal;
    bool transportFirst = true;
    for (auto _ : state) {
        Times ours;
        Times theirs;
        if (transportFirst) {
            ours = timeBatch([&] {
                transport.advanceTime(platform::os::clockMilliseconds());
                transport.service();
            });
            theirs = timeBatch([&] { bare.service(); });
        } else {
            theirs = timeBatch([&] { bare.service(); });
            ours = timeBatch([&] {
                transport.advanceTime(platform::os::clockMilliseconds());
                transport.service();
            });
        }
        transportFirst = !transportFirst;
        ratios.push_back(ours.seconds / std::max(theirs.seconds, 1e-12));
        cpuRatios.push_back(ours.cpuSeconds / std::max(theirs.cpuSeconds, 1e-12));
        transportTotal.seconds += ours.seconds;
    }
    const double services = static_cast<double>(state.iterations()) * SERVICES_PER_BATCH;
    state.counters["transport_us"] = transportTotal.seconds / services * 1e6;
    state.counters["ratio"] = median(ratios);
    state.counters["cpu_ratio"] = median(cpuRatios);
}
BENCHMARK(BM_IdleServiceVersusBareEnet)->Unit(benchmark::kMillisecond);

} // namespace
