#include "BenchGameRun.h"

#include "engine/app/Application.h"
#include "engine/core/Log.h"
#include "engine/gui/GUI.h"
#include "game/frontend/GameState.h"
#include "game/frontend/PlayState.h"
#include "game/frontend/QuarvelGame.h"
#include "platform/gui/MovieView.h"
#include "platform/os/Clock.h"
#include "platform/os/FileSystem.h"
#include "support/BenchClocks.h"
#include "support/TempWorkspace.h"
#include "support/TestPaths.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

namespace {

using testsupport::processCpuSeconds;

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

// The shipped game on its real main loop and clock, ended after the real time it is given.
class LoopGame : public qv::QuarvelGame {
public:
    using QuarvelGame::QuarvelGame;

    void step()
    {
        preUpdate();
        QuarvelGame::update(tamsic::app::Application::STEP_SECONDS);
        render(tamsic::app::Application::STEP_SECONDS, 0.5f);
    }

    // Runs the loop for the seconds given; returns the steps it ran.
    std::int64_t runFor(double seconds)
    {
        m_steps = 0;
        m_deadline = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(seconds));
        resetFrameTimer();
        run();
        return m_steps;
    }

protected:
    void update(float dt) override
    {
        QuarvelGame::update(dt);
        ++m_steps;
        if (SteadyClock::now() >= m_deadline)
            quit();
    }

private:
    std::int64_t m_steps = 0;
    SteadyClock::time_point m_deadline;
};

struct LoopRun {
    double cpuShare = 0.0; // CPU seconds per second of real time
    double stepsPerSecond = 0.0;
};

LoopRun measure(LoopGame& game, double seconds)
{
    const double cpuStart = processCpuSeconds();
    const auto start = SteadyClock::now();
    const std::int64_t steps = game.runFor(seconds);
    const double real = std::chrono::duration<double>(SteadyClock::now() - start).count();
    return {(processCpuSeconds() - cpuStart) / real, static_cast<double>(steps) / real};
}

// Every core kept busy while it lives.
class Load {
public:
    Load()
    {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < cores; ++i)
            m_threads.emplace_back([this] {
                std::uint64_t spin = 0;
                while (!m_stop.load(std::memory_order_relaxed))
                    benchmark::DoNotOptimize(++spin);
            });
    }
    ~Load()
    {
        m_stop = true;
        for (std::thread& thread : m_threads)
            thread.join();
    }
    Load(const Load&) = delete;
    Load& operator=(const Load&) = delete;

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

// The game at its first menu, headless, doing nothing: the processor time the main loop takes per
// second of real time, first with the loop running pass after pass (a clock without a wait, the way
// the loop ran before it waited) as the baseline, then with its wait for the next step; and the steps
// per second the waiting loop keeps, on its own and with every core busy.
void BM_IdleMenuLoop(benchmark::State& state)
{
    testsupport::TempWorkspace workspace;
    fs::create_directory_symlink(fs::path(QV_SOURCE_DIR) / "data", "data");
    fs::copy_file(fs::path(QV_SOURCE_DIR) / "data" / "gameRules.cfg", "gameRules.cfg");
    platform::os::createFolder("home/Documents");
    platform::os::createFolder(platform::os::userFolder());
    qv::QuarvelGame::StateFactory factory;
    factory.makePlayState = [](qv::GameContext& context) { return std::make_unique<qv::PlayState>(context); };
    factory.makeIntroState = [](qv::GameState& next, qv::GameContext&) { return std::make_unique<qvbench::HandOver>(next); };
    LoopGame game(factory);
    bool atMenu = game.initialize();
    for (int i = 0; atMenu && i < 3000 && !game.isLoadingScreenActive(); ++i)
        game.step();
    atMenu = atMenu && game.isLoadingScreenActive();
    if (!atMenu) {
        state.SkipWithError("the game did not reach its menus");
        return;
    }
    tamsic::util::setLogLevel(tamsic::util::LogLevel::Warning);
    game.getLoadingScreen()->getMovieView().sendCommand("LoadingSecuenseFadeStarted", "");
    game.getLoadingScreen()->getMovieView().sendCommand("LoadingSecuenseComplete", "");
    game.step();

    constexpr double SECONDS = 2.0;
    LoopRun busy;
    LoopRun waiting;
    LoopRun loaded;
    for (auto _ : state) {
        game.setClock([] { return platform::os::clockMilliseconds(); });
        busy = measure(game, SECONDS);
        game.setClock({});
        waiting = measure(game, SECONDS);
        const Load load;
        loaded = measure(game, SECONDS);
    }
    state.counters["busy_cpu_percent"] = busy.cpuShare * 100.0;
    state.counters["waiting_cpu_percent"] = waiting.cpuShare * 100.0;
    state.counters["cpu_ratio_waiting_to_busy"] = busy.cpuShare > 0.0 ? waiting.cpuShare / busy.cpuShare : 0.0;
    state.counters["steps_per_second_busy"] = busy.stepsPerSecond;
    state.counters["steps_per_second_waiting"] = waiting.stepsPerSecond;
    state.counters["steps_per_second_loaded"] = loaded.stepsPerSecond;
}
BENCHMARK(BM_IdleMenuLoop)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
