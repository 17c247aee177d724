/*
 * Measures what a host step costs in a six-player round by replaying the same recorded minutes of
 * play in two ways. One replay goes through a full GameServer with its players and a minimal mode,
 * the other through bare boards and action queues. Both feed each action in at the tick it was
 * recorded for and time only the tick loop, leaving their set-up out. The benchmark adds up the
 * two times over its iterations and reports them per step, with their ratio and counters that show
 * whether the round was really played.
 */
#include "bench/game/host/match/RecordedPlay.h"
#include "engine/core/ConfigFile.h"
#include "engine/network/NetworkMessage.h"
#include "game/host/match/BaseGameModeServer.h"
#include "game/host/match/GameServer.h"
#include "game/shared/GameSettingsRecord.h"
#include "game/host/match/ServerPlayer.h"
#include "game/shared/GameMessages.h"
#include "game/shared/Player.h"
#include "game/puzzle/BoardActionMessage.h"
#include "game/puzzle/BoardActionQueue.h"
#include "game/puzzle/GameClientLink.h"
#include "game/puzzle/PuzzleModel.h"
#include "game/board/Board.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {

using tamsic::network::NetworkMessage;

using bench::ROUND_SEED;
using bench::STEP;
using Sent = bench::SentAction;

constexpr int PLAYERS = 6;
constexpr int TICKS = bench::TICKS_PER_MINUTE;
// The recordings, both sets of boards and the mode's game settings share these rules, because a
// recorded action only makes sense on a board that plays as the recorded one did.
const qv::BoardSettings BOARD{.numElementsToCombo = 4};

// A minute of brisk play by one player, each player's script from its own seed.
std::vector<Sent> recordMinute(std::uint32_t scriptSeed)
{
    return bench::recordMinuteOfPlay(BOARD, scriptSeed, 1);
}

const std::vector<std::vector<Sent>>& recordedRound()
{
    // Recorded on the first call and then kept. Both replays fetch it before they start their
    // clocks, so recording never counts in their times.
    static const std::vector<std::vector<Sent>> round = [] {
        std::vector<std::vector<Sent>> players;
        // Script seeds 11 to 16, one for each player.
        for (int i = 0; i < PLAYERS; ++i)
            players.push_back(recordMinute(static_cast<std::uint32_t>(11 + i)));
        return players;
    }();
    return round;
}

// Both totals grow over all iterations of a run: hostMinute adds to them and the benchmark
// function zeroes them at its start.
int s_refusedPlayers = 0;
std::int64_t s_resourcesEarned = 0;

// Both replays build this message inside their timed loops, so its cost falls on both sides of the
// comparison.
NetworkMessage arrived(const Sent& sent)
{
    return NetworkMessage(qv::msg::Game_PlayerBoardAction, 0, 0, sent.bytes.data(), sent.bytes.size());
}

// A live, running round and nothing else: what the host's step costs without any mode rules.
class LiveRound : public qv::BaseGameModeServer {
public:
    LiveRound() : BaseGameModeServer(rules(), {}) {}
    static const tamsic::util::ConfigFile& rules()
    {
        static const tamsic::util::ConfigFile empty;
        return empty;
    }
    bool canStart() override { return true; }
    // The common round-cycle steps only: no countdowns, no round end, no lobby.
    void startGame() override { GameMode::startGame(); }
    // The qualified calls here go straight to GameMode and pass over any version in
    // BaseGameModeServer.
    void onRoundStarted() override { GameMode::onRoundStarted(); }
    void onRoundCountdownFinished() override { GameMode::onRoundCountdownFinished(); }
    void update(float dt) override { GameMode::update(dt); }
    qv::GameModeType getGameModeType() const override { return qv::GameModeType::Deathmatch; }
    void createStats() override {}
    void getGameSettings(qv::GameSettingsRecord& record) const override { record.board = BOARD; }
    void removePlayer(qv::ServerPlayer&) override {}
    void onPlayerLeft(const std::shared_ptr<tamsic::session::SessionPlayer>&, std::int32_t) override {}
    bool isSelectableCity(std::int32_t) const override { return true; }
};

// The host's whole step over a minute of a six-player round: each player's recorded actions read
// and checked by his server player, then the server's step (session, players, server boards, mode).
double hostMinute()
{
    const auto& round = recordedRound();
    tamsic::util::ConfigFile config;
    qv::GameServer::Settings settings;
    settings.gameName = L"Bench";
    settings.hostName = L"Host";
    auto mode = std::make_shared<LiveRound>();
    qv::GameServer server(config, settings, mode);
    std::vector<std::shared_ptr<qv::ServerPlayer>> players;
    for (int i = 0; i < PLAYERS; ++i) {
        auto player =
            std::make_shared<qv::ServerPlayer>(server, config, nullptr, L"P", qv::Player::Seat::Guest, i, BOARD);
        player->getBoard()->setSeed(ROUND_SEED);
        player->resetForRound(10, qv::DEFAULT_ACTIVE_PLAYER_STATE_FLAGS);
        server.addPlayer(player);
        players.push_back(std::move(player));
    }
    // The round is brought live by hand, in this order and before the clock starts, so the timed
    // ticks hold play only.
    mode->startGame();
    mode->onRoundStarted();
    mode->onRoundCountdownFinished();

    // One cursor per player into his recording. It only moves forward, so the recording must be in
    // tick order: an entry whose tick had already passed would hold back all that follow it.
    std::vector<std::size_t> next(PLAYERS, 0);
    const auto start = std::chrono::steady_clock::now();
    for (int tick = 0; tick < TICKS; ++tick) {
        // With actions at ticks 5, 5 and 9, tick 5 hands over two and leaves the cursor at 2,
        // where it waits until tick 9.
        for (std::size_t p = 0; p < PLAYERS; ++p)
            for (; next[p] < round[p].size() && round[p][next[p]].tick == tick; ++next[p])
                if (auto action = qv::BoardActionMessage::read(arrived(round[p][next[p]]), *players[p]->getBoard()))
                    players[p]->receiveBoardAction(std::move(action));
        // One step for the whole server, after the actions of all six players for this tick are
        // in.
        server.update(STEP);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (const auto& player : players) {
        // The round must really have been played: every action taken, none refused as cheating.
        if (player->isCheater() || !player->getActionQueue()->isEmpty())
            ++s_refusedPlayers;
        // Summed over every player and kind after the clock has stopped. The total shows that the
        // replay earned something.
        for (const qv::ResourceKind kind : qv::RESOURCE_KINDS)
            s_resourcesEarned += player->getResource(kind);
    }
    return seconds;
}

// The baseline: the same six recordings replayed on bare boards and queues, with no server around.
double bareMinute()
{
    const auto& round = recordedRound();
    std::vector<std::unique_ptr<qv::Board>> boards;
    std::vector<std::unique_ptr<qv::BoardActionQueue>> queues;
    qv::Player player(L"Bench", 1, 0, qv::Player::Seat::Guest, qv::Player::Kind::Human);
    for (int i = 0; i < PLAYERS; ++i) {
        qv::BoardSettings settings = BOARD;
        // The recording's rules are copied so that only this flag differs.
        settings.isServer = true;
        // The queue below is built on the board itself, so the board lives on the heap, where
        // growth of the vector does not move it.
        boards.push_back(std::make_unique<qv::Board>(settings));
        boards.back()->setSeed(ROUND_SEED);
        queues.push_back(std::make_unique<qv::BoardActionQueue>(*boards.back(), nullptr, &player));
    }
    std::vector<std::size_t> next(PLAYERS, 0);
    const auto start = std::chrono::steady_clock::now();
    for (int tick = 0; tick < TICKS; ++tick) {
        for (std::size_t p = 0; p < PLAYERS; ++p) {
            for (; next[p] < round[p].size() && round[p][next[p]].tick == tick; ++next[p])
                if (auto action = qv::BoardActionMessage::read(arrived(round[p][next[p]]), *boards[p]))
                    queues[p]->push(std::move(action));
            // Here each board is stepped and its queue run before the next player's turn comes.
            boards[p]->update(STEP);
            queues[p]->run();
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The result is used so that the compiler cannot drop the replay as dead work.
    benchmark::DoNotOptimize(boards[0]->getSeed());
    return seconds;
}

// The host's cost of one step of a six-player round, as a share of the 16 ms step, beside the same
// replays on bare boards.
void BM_HostStepOfSixPlayerRound(benchmark::State& state)
{
    double host = 0.0;
    double bare = 0.0;
    // The library may call this function several times while it settles the iteration count, so
    // each call must start from zero.
    s_refusedPlayers = 0;
    s_resourcesEarned = 0;
    for (auto _ : state) {
        host += hostMinute();
        bare += bareMinute();
    }
    // Total seconds over iterations and ticks. With 3750 ticks, 0.75 s per iteration gives 200 us
    // per step, which is 1.25 percent of 16 ms.
    const double hostPerStep = host / static_cast<double>(state.iterations()) / TICKS;
    const double barePerStep = bare / static_cast<double>(state.iterations()) / TICKS;
    std::size_t actions = 0;
    for (const auto& player : recordedRound())
        actions += player.size();
    state.counters["actions"] = static_cast<double>(actions);
    // A sum over the iterations, unlike the resources below: one such player in each of three
    // iterations shows as 3.
    state.counters["refused_players"] = s_refusedPlayers;
    state.counters["resources_per_round"] =
        static_cast<double>(s_resourcesEarned) / static_cast<double>(state.iterations());
    state.counters["host_us_per_step"] = hostPerStep * 1e6;
    state.counters["bare_us_per_step"] = barePerStep * 1e6;
    // The server's overhead as a factor: 200 us against 160 us gives 1.25.
    state.counters["host_to_bare"] = hostPerStep / barePerStep;
    state.counters["percent_of_16ms_step"] = hostPerStep / STEP * 100.0;
}
// Without manual time, the time reported for an iteration covers both replays and their set-up, so
// the cost of a step is read from the counters.
BENCHMARK(BM_HostStepOfSixPlayerRound)->Unit(benchmark::kMillisecond);

} // namespace
