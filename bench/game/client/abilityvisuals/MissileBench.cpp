#include "bench/game/client/abilityvisuals/BenchMatch.h"
#include "engine/core/Random.h"
#include "game/client/abilityvisuals/AbilityVisualPools.h"
#include "game/client/abilityvisuals/MissileVisualizer.h"
#include "game/client/abilityvisuals/MissileVisualizerManager.h"
#include "game/client/abilityvisuals/TargetingSystem.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using abilitybench::BenchMatch;
using abilitybench::MISSILES;
using abilitybench::STEP_SECONDS;

// One client frame with 60 missiles flying at the local player: the missiles' visuals and their
// manager stepped and drawn, and the radar; against the 16 ms step.
void BM_ClientFrameWithSixtyMissiles(benchmark::State& state)
{
    BenchMatch match;
    // The shipped curves and pools for as long as the benchmark runs.
    qv::AbilityVisualPools pools(match);
    qv::MissileVisualizerManager missiles(match, pools.missiles());
    qv::TargetingSystem radar(match);
    radar.show();
    for (std::int32_t i = 0; i < MISSILES; ++i) {
        const tamsic::network::NetworkMessage message = BenchMatch::launchMessage(i);
        qv::AbilityMessageReader reader(message);
        missiles.onAbilityUpdate(reader);
        radar.onAbilityUpdate(reader);
    }
    if (missiles.getVisuals().size() != static_cast<std::size_t>(MISSILES))
        state.SkipWithError("not every missile is shown");
    double seconds = 0.0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        missiles.preUpdate();
        missiles.update(static_cast<float>(STEP_SECONDS));
        radar.update(static_cast<float>(STEP_SECONDS), 0.0f);
        missiles.render(static_cast<float>(STEP_SECONDS), 1.0f);
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(elapsed);
        seconds += elapsed;
        ++frames;
    }
    state.counters["share_of_16ms_step"] = seconds / static_cast<double>(frames) / STEP_SECONDS;
}
BENCHMARK(BM_ClientFrameWithSixtyMissiles)->UseManualTime()->Unit(benchmark::kMicrosecond);

// One missile's launch on screen (its set from the pool, its 101-node flight curve, its sound and
// clips) and its return; against the 16 ms step it happens in.
void BM_LaunchOfOneMissileVisual(benchmark::State& state)
{
    BenchMatch match;
    qv::AbilityVisualPools pools(match);
    tamsic::util::seedRandom(1);
    qv::MissileStateBlock flight;
    flight.travelTime = 10.0f;
    flight.curveScale = 1.0f;
    flight.curveExponent = 1.0f;
    const qv::Player* const foe = match.getPlayerById(2);
    const qv::Player* const local = match.getPlayerById(1);
    double seconds = 0.0;
    std::int64_t launches = 0;
    for (auto _ : state) {
        qv::MissileVisualizer visual(match, pools.missiles(), qv::ResourceAbilityType::Missile, 2, 1, 40,
                                     qv::MissileVisualizer::LocalPlayer::Involved);
        const auto start = std::chrono::steady_clock::now();
        visual.launch(flight, foe->getGlobeSlot(), local->getGlobeSlot(), qv::MissileVisualizer::Course::ToTarget, foe,
                      local, -1);
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(elapsed);
        seconds += elapsed;
        ++launches;
    }
    state.counters["share_of_16ms_step"] = seconds / static_cast<double>(launches) / STEP_SECONDS;
}
BENCHMARK(BM_LaunchOfOneMissileVisual)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
