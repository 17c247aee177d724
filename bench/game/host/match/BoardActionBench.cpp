#include "bench/game/host/match/RecordedPlay.h"
#include "engine/core/Log.h"
#include "engine/core/LogTarget.h"
#include "engine/network/NetworkMessage.h"
#include "game/puzzle/GameClientLink.h"
#include "game/shared/GameMessages.h"
#include "game/shared/Player.h"
#include "game/board/Board.h"
#include "game/puzzle/BoardAction.h"
#include "game/puzzle/BoardActionMessage.h"
#include "game/puzzle/BoardActionQueue.h"
#include "game/puzzle/BoardFillAction.h"
#include "game/puzzle/BoardMoveAction.h"
#include "game/puzzle/PuzzleModel.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using qv::Board;
using qv::SlideDirection;
using tamsic::network::NetworkMessage;

using bench::ActionRecorder;
using bench::ROUND_SEED;
using bench::SentAction;
using bench::STEP;
using bench::TICKS_PER_MINUTE;

// A minute of brisk play on a 6 x 6 board.
const std::vector<SentAction>& recordedMinute()
{
    static const std::vector<SentAction> minute = bench::recordMinuteOfPlay({.numElementsToCombo = 4}, 7, 3);
    return minute;
}

NetworkMessage arrived(const NetworkMessage& sent)
{
    return NetworkMessage(sent.getId(), 0, 0, sent.getData(), sent.getDataSize());
}

void BM_EncodeBoardAction(benchmark::State& state)
{
    const qv::BoardMoveAction action(Board::Axis::Row, -2, 3);
    const qv::BoardChecksum checksum{};
    for (auto _ : state) {
        NetworkMessage message = qv::BoardActionMessage::write(action, checksum);
        benchmark::DoNotOptimize(message.getData());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EncodeBoardAction);

void BM_DecodeBoardAction(benchmark::State& state)
{
    const Board board({.isServer = true});
    const NetworkMessage sent =
        qv::BoardActionMessage::write(qv::BoardMoveAction(Board::Axis::Row, -2, 3), qv::BoardChecksum{});
    const NetworkMessage message = arrived(sent);
    for (auto _ : state) {
        auto action = qv::BoardActionMessage::read(message, board);
        benchmark::DoNotOptimize(action.get());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeBoardAction);

// Counts the Error lines logged while it lives: a replay whose checksums disagree logs one per field.
class ErrorLineCounter : public tamsic::util::LogTarget {
public:
    ErrorLineCounter() { tamsic::util::addLogTarget(this); }
    ~ErrorLineCounter() override { tamsic::util::removeLogTarget(this); }
    ErrorLineCounter(const ErrorLineCounter&) = delete;
    ErrorLineCounter& operator=(const ErrorLineCounter&) = delete;
    void write(const std::wstring&, tamsic::util::LogLevel level) override { count += level == tamsic::util::LogLevel::Error ? 1 : 0; }
    std::int64_t count = 0;
};

// One slide replayed on the host: decoded, queued, run, settled and compared with the checksum the
// client sent, beside the same slide made straight on a board; the ratio is the action path's cost
// over the bare slide. Six slides of a 6-wide row by one cell bring it back, so the client's six
// messages, each with the checksum its board had after the slide, replay in a cycle.
void BM_ReplayMoveAction(benchmark::State& state)
{
    constexpr std::int32_t ROW = 2;
    qv::Player player(L"Bench", 1, 0, qv::Player::Seat::Guest, qv::Player::Kind::Human);
    ActionRecorder client;
    client.player = &player;
    Board clientBoard(qv::BoardSettings{});
    clientBoard.setSeed(ROUND_SEED);
    clientBoard.fill(0.0f);
    for (std::int32_t i = 0; i < clientBoard.getWidth(); ++i)
        qv::BoardMoveAction(Board::Axis::Row, 1, ROW).execute(clientBoard, &client, &player, nullptr);
    std::vector<NetworkMessage> messages;
    for (const SentAction& sent : client.sent)
        messages.emplace_back(qv::msg::Game_PlayerBoardAction, 0, 0, sent.bytes.data(), sent.bytes.size());

    Board board({.isServer = true});
    Board bare({.isServer = true});
    for (Board* host : {&board, &bare}) {
        host->setSeed(ROUND_SEED);
        host->fill(0.0f);
    }
    qv::BoardActionQueue queue(board, nullptr, &player);
    const ErrorLineCounter errors;
    double replaySeconds = 0.0;
    double bareSeconds = 0.0;
    std::size_t next = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        queue.push(qv::BoardActionMessage::read(messages[next], board));
        queue.run();
        const auto replayed = std::chrono::steady_clock::now();
        bare.slideRow(ROW, SlideDirection::Right, 1);
        while (bare.isActive())
            bare.update(0.001f);
        const auto slid = std::chrono::steady_clock::now();
        replaySeconds += std::chrono::duration<double>(replayed - start).count();
        bareSeconds += std::chrono::duration<double>(slid - replayed).count();
        state.SetIterationTime(std::chrono::duration<double>(replayed - start).count());
        next = (next + 1) % messages.size();
    }
    if (errors.count != 0)
        state.SkipWithError("the replayed checksums disagree with the client's");
    state.SetItemsProcessed(state.iterations());
    const double iterations = static_cast<double>(state.iterations());
    state.counters["bare_slide_ns"] = bareSeconds / iterations * 1e9;
    state.counters["ratio_to_bare_slide"] = bareSeconds > 0.0 ? replaySeconds / bareSeconds : 0.0;
}
BENCHMARK(BM_ReplayMoveAction)->UseManualTime();

// The host's whole cost for one player over a minute of play: every action he sent decoded, queued
// and replayed, and his board stepped 3750 times. The step share is that cost spread over the
// minute's steps, as a fraction of one 16 ms step.
void BM_HostReplayOfOneMinute(benchmark::State& state)
{
    const auto& minute = recordedMinute();
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Board board({.numElementsToCombo = 4, .isServer = true});
        board.setSeed(ROUND_SEED);
        qv::Player player(L"Bench", 1, 0, qv::Player::Seat::Guest, qv::Player::Kind::Human);
        qv::BoardActionQueue queue(board, nullptr, &player);
        std::size_t next = 0;
        for (int tick = 0; tick < TICKS_PER_MINUTE; ++tick) {
            for (; next < minute.size() && minute[next].tick == tick; ++next)
                if (auto action = qv::BoardActionMessage::read(
                        NetworkMessage(qv::msg::Game_PlayerBoardAction, 0, 0, minute[next].bytes.data(),
                                       minute[next].bytes.size()),
                        board))
                    queue.push(std::move(action));
            board.update(STEP);
            queue.run();
        }
        benchmark::DoNotOptimize(board.getSeed());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double perStep = seconds / static_cast<double>(state.iterations()) / TICKS_PER_MINUTE;
    state.counters["actions"] = static_cast<double>(minute.size());
    state.counters["us_per_step"] = perStep * 1e6;
    state.counters["percent_of_16ms_step"] = perStep / STEP * 100.0;
}
BENCHMARK(BM_HostReplayOfOneMinute)->Unit(benchmark::kMillisecond);

} // namespace
