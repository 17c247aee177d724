#include "BenchGameRun.h"

#include "engine/graphics/RenderSystem.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/NativeDisplay.h"
#include "platform/gl/GlBackend.h"
#include "platform/gl/SdlDisplay.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace {

using qvbench::BenchGameRun;
namespace fs = std::filesystem;

constexpr int BASELINE_FRAMES = 60;

// Milliseconds a frame of the running game takes to draw and present, the same state every frame.
double timeFrames(BenchGameRun& run, int frames)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i)
        run.frame();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / frames;
}

// The GL display the games of a benchmark draw into, installed while the scope lasts. A display that
// cannot open skips the benchmark.
class GlDisplayScope {
public:
    explicit GlDisplayScope(benchmark::State& state)
    {
        platform::gl::SdlDisplay::Outcome outcome{};
        std::string reason;
        m_display = platform::gl::SdlDisplay::open(outcome, reason);
        if (!m_display) {
            const std::string why = "no GL display (SDL_VIDEODRIVER=offscreen draws without a screen): " + reason;
            state.SkipWithError(why.c_str());
            return;
        }
        platform::gfx::NativeDisplay::install(m_display);
    }
    ~GlDisplayScope()
    {
        if (m_display)
            platform::gfx::NativeDisplay::install(nullptr);
    }
    GlDisplayScope(const GlDisplayScope&) = delete;
    GlDisplayScope& operator=(const GlDisplayScope&) = delete;

    bool isOpen() const { return m_display != nullptr; }

private:
    std::shared_ptr<platform::gl::SdlDisplay> m_display;
};

// The GL side's counts of the run's last frame; none when it draws on the headless device.
platform::gl::GlFrameStats lastFrameStats(BenchGameRun& run)
{
    platform::gfx::Device* device = run.game().getRenderSystem()->getDevice();
    const auto* backend = device == nullptr ? nullptr : dynamic_cast<const platform::gl::GlBackend*>(device->backend());
    return backend == nullptr ? platform::gl::GlFrameStats{} : backend->lastFrameStats();
}

// One frame of a live six-player single-player deathmatch drawn through OpenGL (Mesa's software
// renderer under SDL's offscreen driver in CI) against the same frame on the headless device, which
// records the calls and draws nothing: both times, their ratio, and the GL side's draw calls and state
// changes per frame.
void BM_GlFrameAgainstHeadless(benchmark::State& state)
{
    double headless = 0.0;
    {
        BenchGameRun run;
        if (!run.live) {
            state.SkipWithError("the headless round did not go live");
            return;
        }
        headless = timeFrames(run, BASELINE_FRAMES);
    }

    double gl = 0.0;
    platform::gl::GlFrameStats stats;
    {
        const GlDisplayScope display(state);
        if (!display.isOpen())
            return;
        BenchGameRun run;
        if (!run.live) {
            state.SkipWithError("the GL round did not go live");
            return;
        }
        double total = 0.0;
        int frames = 0;
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            run.frame();
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            state.SetIterationTime(seconds);
            total += seconds * 1000.0;
            ++frames;
        }
        gl = frames > 0 ? total / frames : 0.0;
        stats = lastFrameStats(run);
    }

    const double ratio = headless > 0.0 ? gl / headless : 0.0;
    state.counters["headless_ms"] = headless;
    state.counters["gl_ms"] = gl;
    state.counters["gl_per_headless"] = ratio;
    state.counters["draw_calls"] = stats.drawCalls;
    state.counters["state_changes"] = stats.stateChanges;
    std::printf("GL frame %.2f ms, headless frame %.2f ms, ratio %.2f; %u draw calls and %u state changes a frame\n",
                gl, headless, ratio, stats.drawCalls, stats.stateChanges);
}
BENCHMARK(BM_GlFrameAgainstHeadless)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

struct GlFrame {
    double milliseconds = 0.0;
    platform::gl::GlFrameStats stats;
};

// A live match's frame drawn through GL with the data folder given: its time and its draw counts.
std::optional<GlFrame> measureGlFrame(const fs::path& data, int frames)
{
    BenchGameRun run(data);
    if (!run.live)
        return std::nullopt;
    GlFrame frame;
    frame.milliseconds = timeFrames(run, frames);
    frame.stats = lastFrameStats(run);
    return frame;
}

// The same match frame drawn through GL with the shipped data against the data folder named by
// QV_BENCH_DATA (an earlier look's, such as the placeholder boxes and quads before the generated
// shapes): both frames' times and draw calls and the ratios, shipped over baseline. Skipped when
// the variable is not set.
void BM_GlFrameAgainstAnotherLook(benchmark::State& state)
{
    const char* baselineFolder = std::getenv("QV_BENCH_DATA");
    if (baselineFolder == nullptr || *baselineFolder == '\0') {
        state.SkipWithError("QV_BENCH_DATA names no baseline data folder");
        return;
    }
    std::optional<GlFrame> baseline;
    std::optional<GlFrame> shipped;
    {
        const GlDisplayScope display(state);
        if (!display.isOpen())
            return;
        baseline = measureGlFrame(baselineFolder, BASELINE_FRAMES);
        for (auto _ : state) {
            shipped = measureGlFrame(BenchGameRun::shippedData(), BASELINE_FRAMES);
            state.SetIterationTime(shipped ? shipped->milliseconds / 1000.0 : 0.0);
        }
    }
    if (!baseline || !shipped) {
        state.SkipWithError("a GL round did not go live");
        return;
    }
    const double timeRatio = baseline->milliseconds > 0.0 ? shipped->milliseconds / baseline->milliseconds : 0.0;
    const double drawRatio = baseline->stats.drawCalls > 0
        ? static_cast<double>(shipped->stats.drawCalls) / static_cast<double>(baseline->stats.drawCalls) : 0.0;
    state.counters["shipped_ms"] = shipped->milliseconds;
    state.counters["baseline_ms"] = baseline->milliseconds;
    state.counters["time_ratio"] = timeRatio;
    state.counters["shipped_draw_calls"] = shipped->stats.drawCalls;
    state.counters["baseline_draw_calls"] = baseline->stats.drawCalls;
    state.counters["draw_call_ratio"] = drawRatio;
    std::printf("shipped look %.2f ms and %u draw calls a frame, baseline %.2f ms and %u draw calls; "
                "time ratio %.2f, draw-call ratio %.2f\n",
                shipped->milliseconds, shipped->stats.drawCalls, baseline->milliseconds, baseline->stats.drawCalls,
                timeRatio, drawRatio);
}
BENCHMARK(BM_GlFrameAgainstAnotherLook)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
