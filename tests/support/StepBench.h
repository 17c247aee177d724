#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <functional>

namespace testsupport {

// Runs the benchmark's iterations, timing only `timed` (after `untimed` when given), and reports the
// mean step in microseconds and as a share of the step it must fit in.
inline void timeSteps(benchmark::State& state, double stepSeconds, const std::function<void()>& timed,
                      const std::function<void()>& untimed = {})
{
    double total = 0.0;
    std::int64_t steps = 0;
    for (auto _ : state) {
        if (untimed)
            untimed();
        const auto start = std::chrono::steady_clock::now();
        timed();
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(elapsed);
        total += elapsed;
        ++steps;
    }
    const double perStep = steps > 0 ? total / static_cast<double>(steps) : 0.0;
    state.counters["us_per_step"] = perStep * 1e6;
    state.counters["share_of_16ms_step"] = perStep / stepSeconds;
}

} // namespace testsupport
