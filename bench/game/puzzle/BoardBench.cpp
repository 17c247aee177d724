/*
 * Times filling one board kept across iterations, its seed counting up from 1 before each fill.
 */
#include "game/puzzle/Board.h"

#include <benchmark/benchmark.h>

namespace {

void BM_Fill(benchmark::State& state)
{
    qv::Board board(6, 6, 6, 0.0f, 0.15f, 10.0f, true, true);
    std::uint32_t seed = 1;
    for (auto _ : state) {
        board.setSeed(seed++);
        board.fill(0.0f);
    }
}
BENCHMARK(BM_Fill);

} // namespace
