#include "BenchGameRun.h"
#include "support/StepBench.h"

#include <benchmark/benchmark.h>

namespace {

using qvbench::BenchGameRun;
using qvbench::STEP;

// One pass of the running six-player game as the application makes it (the play state's update with
// the game client and the host, the world, the mode's HUD and the menus' layer composited) as a
// share of the 16 ms step it must fit in.
void BM_PlayStateFrame(benchmark::State& state)
{
    BenchGameRun run;
    if (!run.live) {
        state.SkipWithError("the round did not go live");
        return;
    }
    testsupport::timeSteps(state, STEP, [&run] { run.step(); });
}
BENCHMARK(BM_PlayStateFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

} // namespace
