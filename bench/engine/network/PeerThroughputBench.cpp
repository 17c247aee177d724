// The peer beside bare ENet carrying the same frames, on loopback in one thread: message rate with a
// window of messages in flight, allocations per message on each side, and the round trip of a
// ping-pong at a low rate. Both sides run the same loop (send up to the window, service each host
// until it has no event, flush), each pair interleaved several times, and the ratio is printed per size,
// from wall-clock time and from the thread's processor time (which a busy machine disturbs far less).
// Each side's run stays a function of its own, so an instruction profile (callgrind's toggle-collect
// on BarePair::stream and PeerPair::stream) counts the two sides apart.

#include "engine/network/HashString.h"
#include "engine/network/MessageFrame.h"
#include "engine/network/NetworkMessageNames.h"
#include "engine/network/NetworkPeer.h"
#include "platform/os/Clock.h"
#include "support/BenchClocks.h"

#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

using namespace tamsic::network;

namespace {

using testsupport::threadCpuSeconds;
using testsupport::wallSeconds;
using testsupport::median;

// Every allocation of the process: operator new below, and ENet's own through its callbacks.
std::atomic<std::uint64_t> g_allocations{0};

void* countedMalloc(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size);
}

} // namespace

// The replacements pair malloc with free themselves; the compiler cannot see that through them.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size)
{
    if (void* memory = countedMalloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace {

constexpr int MESSAGES = 10000;
constexpr int WINDOW = 512;
constexpr int PINGS = 200;
// Loopback loses nothing a reliable stream needs, but a run still ends by itself if it ever stalls.
constexpr double STREAM_GIVE_UP_SECONDS = 60.0;
constexpr double PING_GIVE_UP_SECONDS = 2.0;
const std::uint32_t BENCH_ID = hashString("Bench_Message");

void useCountingEnetAllocator()
{
    static const bool done = [] {
        ENetCallbacks callbacks{};
        callbacks.malloc = &countedMalloc;
        callbacks.free = &std::free;
        return enet_initialize_with_callbacks(ENET_VERSION, &callbacks) == 0;
    }();
    (void)done;
}

std::uint32_t readSequence(const std::uint8_t* payload)
{
    std::uint32_t sequence = 0;
    std::memcpy(&sequence, payload, sizeof sequence);
    return sequence;
}

// What one run of one side measured.
struct Run {
    double seconds = 0.0;
    // The thread's processor time: what the run cost, without the time other processes took the core.
    double cpuSeconds = 0.0;
    std::uint64_t sendAllocations = 0;
    std::uint64_t receiveAllocations = 0;
    bool ordered = true;
    bool complete = false;
};

class AllocationScope {
public:
    explicit AllocationScope(std::uint64_t& total) : m_total(total), m_start(g_allocations.load()) {}
    ~AllocationScope() { m_total += g_allocations.load() - m_start; }

private:
    std::uint64_t& m_total;
    std::uint64_t m_start;
};

// ---- Bare ENet: the frame written straight into the packet ----

class BarePair {
public:
    BarePair()
    {
        useCountingEnetAllocator();
        ENetAddress any{ENET_HOST_ANY, 0};
        m_receiver = enet_host_create(&any, 2, 2, 0, 0);
        m_sender = enet_host_create(nullptr, 1, 2, 0, 0);
        ENetAddress target{};
        enet_address_set_host_ip(&target, "127.0.0.1");
        target.port = m_receiver->address.port;
        m_peer = enet_host_connect(m_sender, &target, 2, 0);
        bool senderUp = false;
        bool receiverUp = false;
        ENetEvent event;
        for (int i = 0; i < 100000 && !(senderUp && receiverUp); ++i) {
            while (enet_host_service(m_sender, &event, 0) > 0)
                senderUp = senderUp || event.type == ENET_EVENT_TYPE_CONNECT;
            while (enet_host_service(m_receiver, &event, 0) > 0) {
                if (event.type == ENET_EVENT_TYPE_CONNECT) {
                    receiverUp = true;
                    m_back = event.peer;
                }
            }
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        m_connected = senderUp && receiverUp;
    }
    ~BarePair()
    {
        enet_host_destroy(m_sender);
        enet_host_destroy(m_receiver);
    }
    bool connected() const { return m_connected; }

    static ENetPacket* frame(std::uint32_t sequence, const std::vector<std::uint8_t>& payload)
    {
        const std::size_t size = MessageFrame::HEADER_SIZE + payload.size();
        ENetPacket* packet = enet_packet_create(nullptr, size, ENET_PACKET_FLAG_RELIABLE);
        std::uint8_t* out = packet->data;
        const std::uint32_t time = platform::os::clockMilliseconds();
        const auto length = static_cast<std::uint32_t>(payload.size());
        out[0] = 25;
        std::memcpy(out + 1, &time, 4);
        out[5] = MessageFrame::GAME_MESSAGE;
        std::memcpy(out + 6, &BENCH_ID, 4);
        std::memcpy(out + 10, &length, 4);
        std::memcpy(out + MessageFrame::HEADER_SIZE, payload.data(), payload.size());
        std::memcpy(out + MessageFrame::HEADER_SIZE, &sequence, 4);
        return packet;
    }

    [[gnu::noinline]] Run stream(std::size_t payloadSize)
    {
        std::vector<std::uint8_t> payload(payloadSize, 0x5A);
        Run run;
        std::uint32_t sent = 0;
        std::uint32_t received = 0;
        const double start = wallSeconds();
        const double cpuStart = threadCpuSeconds();
        while (received < MESSAGES && wallSeconds() - start < STREAM_GIVE_UP_SECONDS) {
            {
                AllocationScope counted(run.sendAllocations);
                for (; sent < MESSAGES && sent - received < WINDOW; ++sent)
                    enet_peer_send(m_peer, 0, frame(sent, payload));
                serviceUntilIdle(m_sender, nullptr);
            }
            AllocationScope counted(run.receiveAllocations);
            serviceUntilIdle(m_receiver, [&](const ENetPacket& packet) {
                run.ordered = run.ordered && readSequence(packet.data + MessageFrame::HEADER_SIZE) == received;
                ++received;
            });
        }
        run.seconds = wallSeconds() - start;
        run.cpuSeconds = threadCpuSeconds() - cpuStart;
        run.complete = received == MESSAGES;
        return run;
    }

    // Microseconds from sending a small frame until its echo is back, PINGS times at a low rate.
    std::vector<double> pingPong()
    {
        const std::vector<std::uint8_t> payload(16, 0x11);
        std::vector<double> times;
        for (int i = 0; i < PINGS; ++i) {
            const double start = wallSeconds();
            enet_peer_send(m_peer, 0, frame(static_cast<std::uint32_t>(i), payload));
            enet_host_flush(m_sender);
            bool back = false;
            while (!back && wallSeconds() - start < PING_GIVE_UP_SECONDS) {
                serviceUntilIdle(m_receiver, [&](const ENetPacket&) {
                    enet_peer_send(m_back, 0, frame(static_cast<std::uint32_t>(i), payload));
                });
                serviceUntilIdle(m_sender, [&](const ENetPacket&) { back = true; });
            }
            if (!back)
                break;
            times.push_back((wallSeconds() - start) * 1e6);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return times;
    }

private:
    template <typename OnPacket>
    static void serviceUntilIdle(ENetHost* host, OnPacket onPacket)
    {
        ENetEvent event;
        while (enet_host_service(host, &event, 0) > 0) {
            if (event.type != ENET_EVENT_TYPE_RECEIVE)
                continue;
            if constexpr (!std::is_same_v<OnPacket, std::nullptr_t>)
                onPacket(*event.packet);
            enet_packet_destroy(event.packet);
        }
        enet_host_flush(host);
    }

    ENetHost* m_sender = nullptr;
    ENetHost* m_receiver = nullptr;
    ENetPeer* m_peer = nullptr;
    ENetPeer* m_back = nullptr;
    bool m_connected = false;
};

// ---- The peer: a message per send, a handler per message ----

class PeerPair {
public:
    PeerPair()
    {
        useCountingEnetAllocator();
        m_receiver.initialize(2, 0, "");
        m_sender.initialize(2, 0, "");
        bool accepted = false;
        m_sender.addMessageHandler(msg::ConnectionRequestAccepted, [&](const NetworkMessage&) { accepted = true; });
        m_receiver.addMessageHandler(msg::PeerConnected, [this](const NetworkMessage& m) { m_back = m.getSender(); });
        m_target = NetworkAddress("127.0.0.1", m_receiver.getInternalAddress().port);
        m_sender.connect(m_target, "", UNASSIGNED_NETWORK_ADDRESS);
        for (int i = 0; i < 100000 && !(accepted && m_back.port != 0); ++i) {
            step(m_sender);
            step(m_receiver);
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        m_connected = accepted && m_back.port != 0;
    }
    bool connected() const { return m_connected; }

    // As a game's step does it: the time, then the update.
    static void step(NetworkPeer& peer)
    {
        peer.advanceTime(platform::os::clockMilliseconds());
        peer.update();
    }

    static NetworkMessage message(std::uint32_t sequence, std::vector<std::uint8_t>& payload)
    {
        std::memcpy(payload.data(), &sequence, 4);
        NetworkMessage message(BENCH_ID);
        message.writeBytes(payload.data(), payload.size(), LengthPrefix::None);
        return message;
    }

    [[gnu::noinline]] Run stream(std::size_t payloadSize)
    {
        std::vector<std::uint8_t> payload(payloadSize, 0x5A);
        Run run;
        std::uint32_t sent = 0;
        std::uint32_t received = 0;
        m_receiver.addMessageHandler(BENCH_ID, [&](const NetworkMessage& m) {
            run.ordered = run.ordered && m.getDataSize() == payloadSize && readSequence(m.getData()) == received;
            ++received;
        });
        const double start = wallSeconds();
        const double cpuStart = threadCpuSeconds();
        while (received < MESSAGES && wallSeconds() - start < STREAM_GIVE_UP_SECONDS) {
            {
                AllocationScope counted(run.sendAllocations);
                for (; sent < MESSAGES && sent - received < WINDOW; ++sent)
                    m_sender.sendMessage(m_target, message(sent, payload), SendMode::ReliableOrdered);
                step(m_sender);
            }
            AllocationScope counted(run.receiveAllocations);
            step(m_receiver);
        }
        run.seconds = wallSeconds() - start;
        run.cpuSeconds = threadCpuSeconds() - cpuStart;
        run.complete = received == MESSAGES;
        return run;
    }

    std::vector<double> pingPong()
    {
        std::vector<std::uint8_t> payload(16, 0x11);
        std::vector<double> times;
        bool back = false;
        m_receiver.addMessageHandler(BENCH_ID, [&](const NetworkMessage& m) {
            m_receiver.sendMessage(m.getSender(), message(0, payload), SendMode::ReliableOrdered);
        });
        m_sender.addMessageHandler(BENCH_ID, [&](const NetworkMessage&) { back = true; });
        for (int i = 0; i < PINGS; ++i) {
            back = false;
            const double start = wallSeconds();
            m_sender.sendMessage(m_target, message(static_cast<std::uint32_t>(i), payload), SendMode::ReliableOrdered);
            step(m_sender);
            while (!back && wallSeconds() - start < PING_GIVE_UP_SECONDS) {
                step(m_receiver);
                step(m_sender);
            }
            if (!back)
                break;
            times.push_back((wallSeconds() - start) * 1e6);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return times;
    }

private:
    NetworkPeer m_sender{platform::os::clockMilliseconds()};
    NetworkPeer m_receiver{platform::os::clockMilliseconds()};
    NetworkAddress m_target;
    NetworkAddress m_back;
    bool m_connected = false;
};

double percentile99(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, values.size() * 99 / 100)];
}

// One iteration: a bare run and a peer run of the same traffic, the side that goes first alternating.
void BM_PeerVersusBareEnet(benchmark::State& state)
{
    const auto payloadSize = static_cast<std::size_t>(state.range(0));
    BarePair bare;
    PeerPair peer;
    if (!bare.connected() || !peer.connected()) {
        state.SkipWithError("loopback connections did not come up");
        return;
    }
    std::vector<double> bareRates;
    std::vector<double> peerRates;
    // Each pair runs back to back, so the load of a shared machine weighs on both alike; the median of
    // the pairs' ratios is the figure that holds up when that load changes between pairs.
    std::vector<double> pairRatios;
    // The same from each side's processor time, which a busy machine disturbs far less.
    std::vector<double> pairCpuRatios;
    Run bareTotal;
    Run peerTotal;
    bool peerFirst = false;
    for (auto _ : state) {
        const Run first = peerFirst ? peer.stream(payloadSize) : bare.stream(payloadSize);
        const Run second = peerFirst ? bare.stream(payloadSize) : peer.stream(payloadSize);
        const Run& bareRun = peerFirst ? second : first;
        const Run& peerRun = peerFirst ? first : second;
        peerFirst = !peerFirst;
        if (!bareRun.complete || !peerRun.complete) {
            state.SkipWithError("a run stalled before every message arrived");
            return;
        }
        if (!bareRun.ordered || !peerRun.ordered) {
            state.SkipWithError("messages arrived out of order");
            return;
        }
        bareRates.push_back(MESSAGES / bareRun.seconds);
        peerRates.push_back(MESSAGES / peerRun.seconds);
        pairRatios.push_back(bareRun.seconds / peerRun.seconds);
        pairCpuRatios.push_back(bareRun.cpuSeconds / peerRun.cpuSeconds);
        for (auto [total, run] : {std::pair{&bareTotal, &bareRun}, std::pair{&peerTotal, &peerRun}}) {
            total->sendAllocations += run->sendAllocations;
            total->receiveAllocations += run->receiveAllocations;
        }
    }
    const double messages = static_cast<double>(state.iterations()) * MESSAGES;
    const double ratio = median(pairRatios);
    state.counters["bare_msg_per_s"] = median(bareRates);
    state.counters["peer_msg_per_s"] = median(peerRates);
    state.counters["ratio"] = ratio;
    state.counters["cpu_ratio"] = median(pairCpuRatios);
    state.counters["bare_send_allocs"] = static_cast<double>(bareTotal.sendAllocations) / messages;
    state.counters["peer_send_allocs"] = static_cast<double>(peerTotal.sendAllocations) / messages;
    state.counters["bare_recv_allocs"] = static_cast<double>(bareTotal.receiveAllocations) / messages;
    state.counters["peer_recv_allocs"] = static_cast<double>(peerTotal.receiveAllocations) / messages;
    std::printf("payload %5zu B: peer / bare ENet = %.2f (%.0f / %.0f messages/s), by processor time %.2f; "
                "allocations per message: send %.1f / %.1f, receive %.1f / %.1f\n",
        payloadSize, ratio, median(peerRates), median(bareRates), state.counters["cpu_ratio"].value,
        state.counters["peer_send_allocs"].value,
        state.counters["bare_send_allocs"].value, state.counters["peer_recv_allocs"].value,
        state.counters["bare_recv_allocs"].value);
}
BENCHMARK(BM_PeerVersusBareEnet)->Arg(16)->Arg(64)->Arg(512)->Arg(4096)->Iterations(15)->Unit(benchmark::kMillisecond);

// Round trips of a 16-byte message answered from the receiving side, one every millisecond or so.
void BM_PingPongRoundTrip(benchmark::State& state)
{
    BarePair bare;
    PeerPair peer;
    if (!bare.connected() || !peer.connected()) {
        state.SkipWithError("loopback connections did not come up");
        return;
    }
    std::vector<double> bareTimes;
    std::vector<double> peerTimes;
    for (auto _ : state) {
        const std::vector<double> b = bare.pingPong();
        const std::vector<double> p = peer.pingPong();
        if (b.size() < static_cast<std::size_t>(PINGS) || p.size() < static_cast<std::size_t>(PINGS)) {
            state.SkipWithError("a ping was not answered");
            return;
        }
        bareTimes.insert(bareTimes.end(), b.begin(), b.end());
        peerTimes.insert(peerTimes.end(), p.begin(), p.end());
    }
    state.counters["bare_rtt_median_us"] = median(bareTimes);
    state.counters["bare_rtt_p99_us"] = percentile99(bareTimes);
    state.counters["peer_rtt_median_us"] = median(peerTimes);
    state.counters["peer_rtt_p99_us"] = percentile99(peerTimes);
    std::printf("ping-pong round trip: peer median %.1f us, p99 %.1f us; bare ENet median %.1f us, p99 %.1f us\n",
        median(peerTimes), percentile99(peerTimes), median(bareTimes), percentile99(bareTimes));
}
BENCHMARK(BM_PingPongRoundTrip)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
