#include "BenchGameRun.h"

#include "engine/gui/GUI.h"
#include "game/client/modes/BaseGameModeClient.h"
#include "game/frontend/PlayState.h"
#include "support/BenchClocks.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using testsupport::median;

using qvbench::BenchGameRun;

constexpr std::size_t SHORT_LINE = 20;
constexpr std::size_t LONG_LINE = 10000;

// Three players' chat lines of the length; the chat shows the last three.
void addThreeLines(tamsic::gui::GUI& chat, std::size_t length)
{
    std::wstring line;
    while (line.size() < length)
        line += L"all work and no play ";
    line.resize(length);
    for (const wchar_t* name : {L"Anna", L"Bjorn", L"Chiara"})
        chat.invokeMethod("AddChatMessage", "%ls, %ls", std::wstring(name), line);
}

double secondsOfFrame(BenchGameRun& run)
{
    const auto start = std::chrono::steady_clock::now();
    run.frame();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A frame of the running six-player game with its chat showing three 10,000-character lines against
// one showing three 20-character lines, in turn in the same run: while the lines stay, the long ones
// cost about what the short ones do. The frame after each change, which sets the new lines, is not
// counted.
void BM_FrameWithLongChatLines(benchmark::State& state)
{
    BenchGameRun run;
    if (!run.live) {
        state.SkipWithError("the round did not go live");
        return;
    }
    const std::shared_ptr<tamsic::gui::GUI>& chat = run.game().getPlayState()->getGameMode()->getChatMovie();
    if (!chat) {
        state.SkipWithError("the game has no chat");
        return;
    }
    chat->show(); // as in a game with other players
    std::vector<double> shortFrames;
    std::vector<double> longFrames;
    for (auto _ : state) {
        addThreeLines(*chat, SHORT_LINE);
        run.frame();
        shortFrames.push_back(secondsOfFrame(run));
        addThreeLines(*chat, LONG_LINE);
        run.frame();
        longFrames.push_back(secondsOfFrame(run));
        state.SetIterationTime(longFrames.back());
    }
    const double shortLines = median(shortFrames) * 1000.0;
    const double longLines = median(longFrames) * 1000.0;
    const double ratio = shortLines > 0.0 ? longLines / shortLines : 0.0;
    state.counters["short_lines_ms"] = shortLines;
    state.counters["long_lines_ms"] = longLines;
    state.counters["long_per_short"] = ratio;
    std::printf("median frame with three %zu-character chat lines %.3f ms, with three %zu-character lines %.3f ms, "
                "ratio %.3f\n",
                LONG_LINE, longLines, SHORT_LINE, shortLines, ratio);
}
BENCHMARK(BM_FrameWithLongChatLines)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

} // namespace
