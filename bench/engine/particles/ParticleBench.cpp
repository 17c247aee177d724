/*
 * Measures the particle system at full load: one simulation step under a set of affectors, and one
 * frame that fills and draws a full material. Both start from an emitter whose pool is filled by a
 * single update and then left alone, so the particle count stays constant while the clock runs.
 * Each benchmark first times a simpler baseline, then reports its own mean time both as a share of
 * the 16 ms step and as a ratio to that baseline.
 */
#include "engine/graphics/RenderSystem.h"
#include "engine/graphics/Shader.h"
#include "engine/particles/ColorAffector.h"
#include "engine/particles/ColorInterpolatorAffector.h"
#include "engine/particles/DirectionAffector.h"
#include "engine/particles/ForceAffector.h"
#include "engine/particles/ParticleMaterial.h"
#include "engine/particles/ParticleRenderer.h"
#include "engine/particles/PointEmitter.h"
#include "engine/particles/RotationAffector.h"
#include "engine/particles/ScaleAffector.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

using namespace tamsic;
using namespace tamsic::graphics;
using namespace tamsic::particles;

// Serves both as the simulated time step and as the budget that the percentages are taken from.
constexpr float STEP = 0.016f;

// An emitter whose pool is full of particles that outlive the run and that emits nothing more.
std::shared_ptr<PointEmitter> fullEmitter(std::int32_t count)
{
    EmitterSettings settings;
    settings.materialName = "spark";
    settings.maxNumParticles = count;
    // High enough to fill the pool in one update: 1.0e7 per second over 0.01 s asks for 100,000
    // particles, more than either 10,000 or 16,384.
    settings.emissionRate = 1.0e7f;
    settings.minDuration = settings.maxDuration = 1.0e9f;
    settings.direction = {0.0f, 1.0f, 0.0f};
    settings.angle = 30.0f;
    settings.particleMinTimeToLive = settings.particleMaxTimeToLive = 1.0e9f;
    settings.particleMinVelocity = 0.5f;
    settings.particleMaxVelocity = 2.0f;
    settings.particleMinSize = settings.particleMaxSize = 1.0f;
    settings.particleMinMass = settings.particleMaxMass = 1.0f;
    settings.particleMaxStartColor = {1.0f, 1.0f, 1.0f, 1.0f};
    auto emitter = std::make_shared<PointEmitter>(settings, ParticleParameters{});
    // This update has to come before the rate scale drops to zero, or the pool would stay empty.
    emitter->update(0.01f);
    emitter->setEmissionRateScale(0.0f);
    return emitter;
}

ParticleAffectorDef definition(ParticleParameters parameters)
{
    ParticleAffectorDef def;
    def.parameters = std::move(parameters);
    return def;
}

// Runs the given number of updates and returns their mean time in seconds. The emitter keeps the
// state it reaches, so a call whose result is dropped serves as a warm-up. The step count must not
// be zero, as it is the divisor.
double secondsPerStep(PointEmitter& emitter, int steps)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < steps; ++i)
        emitter.update(STEP);
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / steps;
}

// One fixed step of 10,000 live particles under all six affectors, as a share of the 16 ms step, and
// as a ratio to the same step with no affector (integration only).
void particleStepUnderAllAffectors(benchmark::State& state)
{
    constexpr std::int32_t PARTICLES = 10000;
    const std::shared_ptr<PointEmitter> bare = fullEmitter(PARTICLES);
    secondsPerStep(*bare, 5); // warm-up
    // Measured before any affector exists, and outside the benchmark loop, so it adds nothing to
    // the reported time.
    const double baseline = secondsPerStep(*bare, 50);

    // A second emitter with the same settings, so both measurements start from a newly filled pool
    // of the same size.
    const std::shared_ptr<PointEmitter> emitter = fullEmitter(PARTICLES);
    emitter->addAffector(std::make_shared<ScaleAffector>(definition({{"changeRate", "0.1"}})));
    emitter->addAffector(std::make_shared<ForceAffector>(definition({{"forceY", "-9.8"}})));
    emitter->addAffector(std::make_shared<ColorAffector>(definition({{"colorA", "-0.1"}})));
    emitter->addAffector(std::make_shared<DirectionAffector>(definition({{"randomness", "0.5"}, {"keepVelocity", "1"}})));
    emitter->addAffector(std::make_shared<RotationAffector>(definition({{"speed", "1"}})));
    ParticleAffectorDef keys;
    // Three keys, at 0, 0.5 and 1, each naming only some of the colour channels.
    keys.intervals = {{0.0f, {{"colorR", "1"}, {"colorA", "1"}}}, {0.5f, {{"colorG", "1"}}}, {1.0f, {{"colorB", "1"}}}};
    emitter->addAffector(std::make_shared<ColorInterpolatorAffector>(keys));
    // The item count and both counters assume a full pool, so a partly filled one ends the
    // benchmark before timing starts.
    if (emitter->getLiveCount() != PARTICLES) {
        state.SkipWithError("the pool is not full");
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        emitter->update(STEP);
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    const double perStep = spent.count() / static_cast<double>(state.iterations());
    // For example, 0.8 ms per step is 0.0008 / 0.016 * 100 = 5 percent; against a baseline of 0.2
    // ms the ratio below would be 4.
    state.counters["StepSharePercent"] = perStep / STEP * 100.0;
    state.counters["RatioToBareStep"] = perStep / baseline;
    state.SetItemsProcessed(state.iterations() * PARTICLES);
}
BENCHMARK(particleStepUnderAllAffectors);

// Filling and drawing one full 16,384-particle material per frame on the headless device, as a share
// of a 16 ms frame and as a ratio to filling the vertices alone.
void fullMaterialFrame(benchmark::State& state)
{
    constexpr std::int32_t CAPACITY = 16384;
    RenderMode mode;
    mode.width = 1280;
    mode.height = 1024;
    RenderSystem renderSystem(mode);
    ParticleMaterialDef def;
    def.name = "spark";
    def.capacity = CAPACITY;
    const std::string text = "technique Main { pass P0 { } }";
    const std::shared_ptr<Shader> effect =
        renderSystem.createShader(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    // Renderer, material and emitter all get the same capacity, so one full emitter is enough to
    // fill the material.
    ParticleRenderer renderer(renderSystem, std::make_shared<ParticleMaterial>(def, effect, std::weak_ptr<Texture2D>{},
                                                                               CAPACITY),
                              CAPACITY);
    renderer.addEmitter(fullEmitter(CAPACITY));

    constexpr int BASELINE_FILLS = 50;
    for (int i = 0; i < 5; ++i) // the first fills touch the buffer's pages for the first time
        renderer.fillVertices(0.5f);
    const auto baselineStart = std::chrono::steady_clock::now();
    // The same 0.5 is passed to render below, so the baseline and the full frame are given the
    // same argument.
    for (int i = 0; i < BASELINE_FILLS; ++i)
        renderer.fillVertices(0.5f);
    const std::chrono::duration<double> baseline = std::chrono::steady_clock::now() - baselineStart;

    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        renderSystem.beginScene();
        renderer.render(0.5f, util::Matrix4{}, util::Matrix4{});
        renderSystem.endScene();
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    const double perFrame = spent.count() / static_cast<double>(state.iterations());
    // The expected count is one below the capacity: 16,383 for a material of 16,384. It is read
    // once after the loop, so it checks the state the rendering left behind.
    if (renderer.getDrawnCount() != CAPACITY - 1)
        state.SkipWithError("the material was not full");
    state.counters["FrameSharePercent"] = perFrame / STEP * 100.0;
    // If 50 fills take 10 ms, one costs 0.2 ms; a frame of 0.3 ms then gives 1.5, the extra half
    // being what scene handling and drawing add to the fill.
    state.counters["RatioToFillOnly"] = perFrame / (baseline.count() / BASELINE_FILLS);
    state.SetItemsProcessed(state.iterations() * CAPACITY);
}
BENCHMARK(fullMaterialFrame);

} // namespace
