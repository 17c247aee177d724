#include "engine/app/Application.h"
#include "engine/media/InputSystem.h"
#include "engine/media/SoundSystem.h"
#include "engine/graphics/RenderMode.h"
#include "engine/graphics/RenderSystem.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// The engine's own share of a pass: one step (sound, input with its message pump) and one frame
// (begin, end, present) over the headless backends, with a game that does nothing itself.
class IdleGame : public tamsic::app::Application {
public:
    IdleGame()
    {
        setClock([this] { return m_now; });
    }

    bool onInitialize() override
    {
        tamsic::graphics::RenderMode mode;
        mode.width = 1280;
        mode.height = 1024;
        return createGraphicsSystem(mode) && createInputSystem() && createSoundSystem(tamsic::media::SoundMode::Enabled);
    }
    void preUpdate() override {}
    void update(float dt) override
    {
        getSoundSystem()->update(dt);
        getInputSystem()->update(dt);
    }
    void render(float, float) override {}

    // Each pass finds exactly one step banked.
    void onePass()
    {
        m_now += STEP_MILLISECONDS;
        runPass();
    }

private:
    std::uint32_t m_now = 0;
};

void mainLoopPass(benchmark::State& state)
{
    IdleGame game;
    if (!game.initialize()) {
        state.SkipWithError("the headless systems did not start");
        return;
    }
    game.resetFrameTimer();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        game.onePass();
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    // The cost of one pass as a percentage of the 16 ms step it has to fit in.
    const double perPass = spent.count() / static_cast<double>(state.iterations());
    state.counters["StepSharePercent"] = perPass / 0.016 * 100.0;
}
BENCHMARK(mainLoopPass);

} // namespace
