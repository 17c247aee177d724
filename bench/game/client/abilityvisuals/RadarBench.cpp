/*
 * Measures the radar on its own, without the missile visuals or any drawing. The launch messages
 * are read into it once before the loop, and each iteration then times a single update by hand, so
 * set-up stays out of the figure.
 */
#include "bench/game/client/abilityvisuals/BenchMatch.h"
#include "game/client/abilityvisuals/TargetingSystem.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using abilitybench::BenchMatch;
using abilitybench::MISSILES;
using abilitybench::STEP_SECONDS;

// The radar's share of one client frame with 60 missiles flying at the local player, against the
// 16 ms step.
void BM_RadarFrameWithSixtyMissiles(benchmark::State& state)
{
    BenchMatch match;
    qv::TargetingSystem radar(match);
    radar.show();
    for (std::int32_t i = 0; i < MISSILES; ++i) {
        const tamsic::network::NetworkMessage message = BenchMatch::launchMessage(i);
        qv::AbilityMessageReader reader(message);
        radar.onAbilityUpdate(reader);
    }
    double seconds = 0.0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        radar.update(0.016f, 0.0f);
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(elapsed);
        seconds += elapsed;
        ++frames;
    }
    // The mean update time over the step length: an average of 80 microseconds is 0.00008 s, and
    // 0.00008 / 0.016 gives a share of 0.005.
    state.counters["share_of_16ms_step"] = seconds / static_cast<double>(frames) / STEP_SECONDS;
}
BENCHMARK(BM_RadarFrameWithSixtyMissiles)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
