/*
 * Measures the two costs of missile flight curves: building one at launch, and sampling sixty of
 * them in a frame. Both benchmarks use one shared set of curves read from the source tree, seed
 * the random generator with a fixed value, and report manual times along with their share of the
 * step.
 */
#include "bench/game/client/abilityvisuals/BenchMatch.h"
#include "engine/core/Random.h"
#include "game/client/abilityvisuals/AttackCurves.h"

#include "support/TestPaths.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using abilitybench::MISSILES;
using abilitybench::STEP_SECONDS;

// The first call loads the curves and later calls return the same object. Both benchmarks call it
// before their loop, so file reading is never timed.
const qv::AttackCurves& shippedCurves()
{
    static qv::AttackCurves curves = [] {
        qv::AttackCurves loaded;
        loaded.loadCurves(std::string(QV_SOURCE_DIR) + "/data/curves/");
        return loaded;
    }();
    return curves;
}

// One missile's launch builds its own 101-node flight curve; against the 16 ms step it happens in.
void BM_FlightCurveOfOneLaunch(benchmark::State& state)
{
    const qv::AttackCurves& curves = shippedCurves();
    tamsic::util::seedRandom(1);
    std::int32_t launches = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        std::int32_t variant = -1;
        const auto start = std::chrono::steady_clock::now();
        // The second argument cycles through 1 to 5 and so never equals the first, 0. Launch 7
        // uses 3.
        auto flight = curves.buildFlightCurve(0, 1 + launches % 5, variant);
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(flight);
        state.SetIterationTime(elapsed);
        seconds += elapsed;
        ++launches;
    }
    state.counters["share_of_16ms_step"] = seconds / launches / STEP_SECONDS;
}
BENCHMARK(BM_FlightCurveOfOneLaunch)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The curve lookups of one client frame with 60 missiles in flight (a position each, moving along),
// against the 16 ms step.
void BM_CurveLookupsOfSixtyMissiles(benchmark::State& state)
{
    const qv::AttackCurves& curves = shippedCurves();
    tamsic::util::seedRandom(2);
    std::vector<std::shared_ptr<qv::Spline>> flights;
    for (std::int32_t i = 0; i < MISSILES; ++i) {
        std::int32_t variant = -1;
        // The added offset of 1 to 5 keeps the two ends different: i = 9 gives 3 and (9 + 1 + 4) %
        // 6 = 2.
        flights.push_back(curves.buildFlightCurve(i % 6, (i + 1 + i % 5) % 6, variant));
    }
    double progress = 0.0;
    double seconds = 0.0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (const auto& flight : flights)
            benchmark::DoNotOptimize(flight->getPositionAtDistance(progress * flight->getLength()));
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(elapsed);
        seconds += elapsed;
        ++frames;
        // Moves all flights from start to end in about 250 frames, then starts over, so the
        // lookups cover the whole curve.
        progress = progress >= 1.0 ? 0.0 : progress + 0.004;
    }
    state.counters["share_of_16ms_step"] = seconds / static_cast<double>(frames) / STEP_SECONDS;
}
BENCHMARK(BM_CurveLookupsOfSixtyMissiles)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
