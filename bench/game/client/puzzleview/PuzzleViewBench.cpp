// The puzzle view's cost: one fixed step and one frame during a drag, with bursts in flight and the
// three movies, as a share of the 16 ms step; and building the view, which runs inside the loading
// frame, in milliseconds against the same 16 ms.
#include "tests/game/client/puzzleview/ViewTestSupport.h"

#include "game/shared/Player.h"
#include "game/puzzle/RecordingGameClient.h"
#include "game/board/Board.h"
#include "game/client/puzzleview/PuzzleContentSet.h"
#include "game/client/puzzleview/PuzzleView.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr double STEP_SECONDS = 0.016;

// Gives the scripted controller the rules, input and camera matrices of the view systems, with
// game input reported as enabled throughout. It keeps a plain pointer, so the systems must outlive
// it.
class BenchControls : public qv::PuzzleControlContext {
public:
    explicit BenchControls(viewtest::ViewSystems& systems) : m_systems(&systems) {}
    const tamsic::util::ConfigFile& getRules() const override { return m_systems->rules; }
    tamsic::media::InputSystem& getInputSystem() const override { return *m_systems->input; }
    bool isGameInputEnabled() const override { return true; }
    tamsic::util::Matrix4 getViewMatrix() const override { return m_systems->context->m_viewMatrix; }
    tamsic::util::Matrix4 getProjectionMatrix() const override { return m_systems->context->m_projectionMatrix; }

private:
    viewtest::ViewSystems* m_systems;
};

void BM_PuzzleViewStepAndFrameDuringDrag(benchmark::State& state)
{
    viewtest::ViewSystems systems;
    BenchControls controls(systems);
    qv::Player player{L"Me", 1, 0, qv::Player::Seat::Guest, qv::Player::Kind::Human};
    player.setCity(0);
    qv::RecordingGameClient client;
    client.localPlayer = &player;
    // The model reaches the client through this lambda, which captures it by reference, so the
    // client is declared first and lives longer.
    qv::PuzzleModel model([&client]() -> qv::GameClientLink* { return &client; });
    qv::PuzzleView view(model, *systems.context);
    viewtest::ScriptedController controller(controls, model, qv::PuzzleController::TYPE_MOUSE);
    view.setController(&controller);
    model.init(qv::BoardSettings{});
    // The view was built before the model was initialised, so the board is attached to it as a
    // separate step after init.
    view.attachBoard();
    view.onRoundStarted();
    view.setVisible(true);
    model.fillBoard(21, 0.0f);
    model.update(0.016f);
    controller.drag(qv::Board::Axis::Row, 0.4f);
    // The selection is signalled by hand, because no real mouse input drives this drag.
    controller.lineSelected.emit(2, qv::Board::Axis::Row);

    const std::shared_ptr<qv::Board> board = model.getBoard();
    qv::BoardCombo combo;
    // A hand-made combo of the six elements at x 0 to 5. It is built once, and the loop announces
    // it again and again through the board's signal.
    combo.size = 6;
    for (std::int32_t x = 0; x < 6; ++x)
        combo.elements.push_back(board->getElement(x, 5));
    double seconds = 0.0;
    std::int64_t frames = 0;
    // With a new wave every 60 frames and a life of 125 steps, the waves of frames 0, 60 and 120
    // overlap until about frame 125; then two remain, 12 elements' worth, until frame 180.
    for (auto _ : state) {
        // Keep a steady dozen bursts in flight: each lives 2 s, 125 steps.
        if (frames % 60 == 0)
            board->combosExploded.emit(qv::Board::ComboList{combo}, 0);
        // The offset grows by 0.01 a frame, from 0.40 at frame 0 to 0.89 at frame 49, and drops
        // back to 0.40 at frame 50, so the view has a moved line to follow in nearly every frame.
        controller.drag(qv::Board::Axis::Row, 0.4f + 0.01f * static_cast<float>(frames % 50));
        const auto start = std::chrono::steady_clock::now();
        view.preUpdate();
        view.update(0.016f);
        view.render(0.016f, 0.5f);
        view.renderHud();
        // Only the four view calls are summed here. The benchmark's own reported time also holds
        // the drag and the burst signals, so read the counters for the view's cost.
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++frames;
    }
    const double perFrame = seconds / static_cast<double>(state.iterations());
    state.counters["frame_us"] = perFrame * 1e6;
    state.counters["share_of_16ms_step"] = perFrame / STEP_SECONDS;
    // A single reading after the last frame, not an average; it shows whether the timed frames
    // really had bursts to draw.
    state.counters["bursts_in_flight"] = static_cast<double>(view.getCurrentSet()->particlesInFlight.size());
}
BENCHMARK(BM_PuzzleViewStepAndFrameDuringDrag)->Unit(benchmark::kMicrosecond);

// Each iteration builds a fresh view on a model that was never initialised, so no board is
// attached. The view is destroyed at the end of the iteration, after the clock has been read, and
// its teardown is not part of build_ms.
void BM_PuzzleViewBuild(benchmark::State& state)
{
    viewtest::ViewSystems systems;
    qv::RecordingGameClient client;
    qv::PuzzleModel model([&client]() -> qv::GameClientLink* { return &client; });
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        qv::PuzzleView view(model, *systems.context);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(view.getPoolSize(qv::BlockKind::Attack));
    }
    const double perBuild = seconds / static_cast<double>(state.iterations());
    state.counters["build_ms"] = perBuild * 1e3;
    state.counters["share_of_16ms_step"] = perBuild / STEP_SECONDS;
}
BENCHMARK(BM_PuzzleViewBuild)->Unit(benchmark::kMillisecond);

} // namespace
