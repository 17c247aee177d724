/*
 * Plays whole deathmatch games in process and measures how much faster than real time the host
 * runs them. Each game builds a fresh mode, server and six players, then starts before recording
 * the board scripts, because they need the seed of the round's board. The tick loop feeds the
 * recorded actions back as network messages, adds scripted hits, missile requests and challenge
 * entries, and steps the server until the game stops or the tick cap is reached.
 */
#include "bench/game/host/match/RecordedPlay.h"
#include "engine/core/ConfigFile.h"
#include "engine/network/NetworkMessage.h"
#include "game/host/abilities/ResourceAbilitySystemServer.h"
#include "game/shared/BaseGameModeStats.h"
#include "game/host/match/DPCMissionParser.h"
#include "game/host/match/GameServer.h"
#include "game/host/match/ServerPlayer.h"
#include "game/shared/GameMessages.h"
#include "game/shared/Player.h"
#include "game/host/modes/DeathmatchGameModeServer.h"
#include "game/puzzle/BoardActionMessage.h"
#include "game/puzzle/BoardActionQueue.h"

#include "support/TestPaths.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using tamsic::network::NetworkMessage;
using bench::STEP;
using Sent = bench::SentAction;

constexpr int PLAYERS = 6;
constexpr float MATCH_TIME = 55.0f;
// Round countdown, match, a possible sudden death, round record and post game, with room to spare.
constexpr int MAX_TICKS = static_cast<int>(200.0f / STEP);
// Every 2 s one scripted hit, every second a missile from whoever can pay for one.
constexpr int HIT_EVERY = 125;
constexpr int MISSILES_EVERY = 62;
constexpr std::int32_t HIT_DAMAGE = 25;
constexpr double TARGET_TIMES_REAL_TIME = 1000.0;

// Shared by playGame, which only adds to them, and the benchmark, which sets them to zero before
// its loop, so each run of the benchmark function reports its own games.
std::int64_t s_kills = 0;
std::int64_t s_cheaters = 0;
std::int64_t s_unfinished = 0;

NetworkMessage arrived(const Sent& sent)
{
    // A recorded action holds no message id, so each one is given the board action's id here.
    return NetworkMessage(qv::msg::Game_PlayerBoardAction, 0, 0, sent.bytes.data(), sent.bytes.size());
}

// The shipped rules with combos of four, so the scripted boards explode often.
const tamsic::util::ConfigFile& rules()
{
    static tamsic::util::ConfigFile config;
    // The initializer runs once, so later calls return the same config without reading the file.
    // If it throws, the next call tries again.
    static const bool loaded = [] {
        if (!config.load(std::string(QV_SOURCE_DIR) + "/data/gameRules.cfg"))
            throw std::runtime_error("the shipped game rules do not load");
        config.setValue("BoardNumElementsToCombo", 4);
        return true;
    }();
    (void)loaded;
    return config;
}

const std::vector<qv::DPCMissionDef>& missionGroup()
{
    static const std::vector<qv::DPCMissionDef> group = [] {
        std::vector<qv::DPCMissionDef> out;
        if (!qv::DPCMissionParser::parseDPCMissionDef(std::string(QV_SOURCE_DIR) + "/data/dpc/mp_mission_group.dpg", out))
            throw std::runtime_error("the shipped mission group does not parse");
        return out;
    }();
    return group;
}

// Searches one full circle from the given index, wrapping past the end: with six players and from
// = 7, index 1 is looked at first. Returns null when nobody is both alive and in the round.
qv::ServerPlayer* alivePlayer(const std::vector<std::shared_ptr<qv::ServerPlayer>>& players, std::size_t from)
{
    for (std::size_t i = 0; i < players.size(); ++i) {
        qv::ServerPlayer* const player = players[(from + i) % players.size()].get();
        if (!player->isDead() && (player->getStateFlags() & qv::PLAYER_STATE_IN_ROUND) != 0)
            return player;
    }
    return nullptr;
}

// One whole deathmatch game of six scripted players on the host, from its start to its restart;
// returns the wall seconds and adds the game seconds played.
double playGame(double& gameSeconds)
{
    auto mode = std::make_shared<qv::DeathmatchGameModeServer>(
        rules(), qv::DeathmatchGameModeServer::MatchSetup{.matchTime = MATCH_TIME});
    // A clock that moves, as the host's does, from a fixed start: the same seeds every run.
    mode->setSeedClock([next = bench::ROUND_SEED]() mutable { return next++; });
    mode->setMissionGroup(missionGroup());
    qv::GameServer::Settings settings;
    settings.gameName = L"Bench";
    settings.hostName = L"P0";
    qv::GameServer server(rules(), settings, mode);
    const qv::BoardSettings board = server.getGameSettings().board;

    std::vector<std::shared_ptr<qv::ServerPlayer>> players;
    for (int i = 0; i < PLAYERS; ++i) {
        const qv::Player::Seat seat = i == 0 ? qv::Player::Seat::Host : qv::Player::Seat::Guest;
        auto player = std::make_shared<qv::ServerPlayer>(server, rules(), nullptr, L"P", seat, i, board);
        player->setStateFlags(qv::PLAYER_STATE_IN_LOBBY);
        server.addPlayer(player);
        mode->getStats()->addPlayer(*player);
        players.push_back(std::move(player));
    }
    auto connection = server.playerKilled.connect([](qv::ServerPlayer&) { ++s_kills; });

    const auto start = std::chrono::steady_clock::now();
    mode->startGame();
    // Each client plays its own script on the round's board.
    std::vector<std::vector<Sent>> scripts;
    // Script seeds 31 to 36 give each player different gestures on the same board, with one slide
    // per move.
    for (int i = 0; i < PLAYERS; ++i)
        scripts.push_back(bench::recordMinuteOfPlay(board, static_cast<std::uint32_t>(31 + i), 1, mode->getBoardSeed()));
    // The returned time counts from here: the two differences at the end reduce to end minus
    // recorded, which leaves out startGame as well as the recording.
    const auto recorded = std::chrono::steady_clock::now();

    // Index of each player's first action not yet delivered. Scripts are in ascending tick order,
    // so checking only that entry is enough, and several actions of one tick keep their recorded
    // order.
    std::vector<std::size_t> next(PLAYERS, 0);
    int tick = 0;
    for (; tick < MAX_TICKS && mode->isGameStarted(); ++tick) {
        for (std::size_t p = 0; p < PLAYERS; ++p)
            for (; next[p] < scripts[p].size() && scripts[p][next[p]].tick == tick; ++next[p])
                if (auto action = qv::BoardActionMessage::read(arrived(scripts[p][next[p]]), *players[p]->getBoard()))
                    players[p]->receiveBoardAction(std::move(action));
        if (mode->isRoundLive() && mode->isRoundRunning()) {
            if (tick % HIT_EVERY == 0) {
                // The starting index moves on by one with each hit: tick 250 searches from index
                // 2. A lone survivor is found as both attacker and target, and then no hit is
                // made.
                qv::ServerPlayer* const attacker = alivePlayer(players, static_cast<std::size_t>(tick / HIT_EVERY));
                qv::ServerPlayer* const target =
                    attacker ? alivePlayer(players, static_cast<std::size_t>(attacker->getGlobeSlot() + 1)) : nullptr;
                if (attacker && target && target != attacker)
                    target->applyDamage(attacker->getId(), HIT_DAMAGE);
            }
            if (tick % MISSILES_EVERY == 0)
                for (std::size_t p = 0; p < PLAYERS; ++p) {
                    // The search starts after the sender, so with everyone alive player 5 aims at
                    // player 0.
                    qv::ServerPlayer* const target = alivePlayer(players, p + 1);
                    if (target && target != players[p].get())
                        mode->getAbilitySystem()->requestAbility(
                            players[p]->getId(), target->getId(), qv::ResourceKind::Attack);
                }
            // The dead answer the challenge at once.
            for (const auto& player : players)
                if (player->isDead() && !player->isInDPC())
                    mode->enterDPC(*player);
        }
        server.update(STEP);
    }
    const auto end = std::chrono::steady_clock::now();
    // Still started here means the tick cap ended the loop, not the game.
    if (mode->isGameStarted())
        ++s_unfinished;
    for (const auto& player : players)
        if (player->isCheater())
            ++s_cheaters;
    gameSeconds += static_cast<double>(tick) * STEP;
    // The scripts' recording is the clients' work, not the host's.
    return std::chrono::duration<double>(end - start).count() - std::chrono::duration<double>(recorded - start).count();
}

// A whole six-player deathmatch on the host, as a multiple of real time, beside the target.
void BM_HeadlessDeathmatchOfSixScriptedPlayers(benchmark::State& state)
{
    double wall = 0.0;
    double game = 0.0;
    s_kills = 0;
    s_cheaters = 0;
    s_unfinished = 0;
    for (auto _ : state)
        wall += playGame(game);
    const double iterations = static_cast<double>(state.iterations());
    // Wall time is what playGame returned, not the benchmark's own timing, which also covers
    // building the server and recording the scripts: 100 game seconds in 0.05 wall seconds give
    // 2000.
    const double timesRealTime = game / wall;
    state.counters["game_seconds_per_game"] = game / iterations;
    state.counters["kills_per_game"] = static_cast<double>(s_kills) / iterations;
    state.counters["cheaters"] = static_cast<double>(s_cheaters);
    state.counters["unfinished_games"] = static_cast<double>(s_unfinished);
    state.counters["times_real_time"] = timesRealTime;
    state.counters["target_times_real_time"] = TARGET_TIMES_REAL_TIME;
    state.counters["ratio_to_target"] = timesRealTime / TARGET_TIMES_REAL_TIME;
}
BENCHMARK(BM_HeadlessDeathmatchOfSixScriptedPlayers)->Unit(benchmark::kMillisecond);

} // namespace
