/*
 * Times the host's ability system on its own, stepped by hand without the server's own update. One
 * server and its six players are built once and shared by the iterations. Each iteration makes a
 * new system, activates it, sets it running, loads it with 40 abilities and then steps it 1000
 * times. Only the stepping is on the clock, and its seconds go both to the benchmark as manual
 * time and into the totals behind the counters.
 */
#include "engine/core/ConfigFile.h"
#include "game/host/abilities/ResourceAbilitySystemServer.h"
#include "game/host/match/BaseGameModeServer.h"
#include "game/shared/GameMode.h"
#include "game/host/match/GameServer.h"
#include "game/shared/GameSettingsRecord.h"
#include "game/host/match/ServerPlayer.h"
#include "game/shared/Player.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr float STEP = 0.016f;
constexpr int PLAYERS = 6;
constexpr int SINGLE_MISSILES = 30;
constexpr int TRIPLE_MISSILES = 10; // 40 abilities, 60 missiles
constexpr int STEPS = 1000;         // 16 s: nothing lands within the default 25 s flights

// A mode that only holds the players: the ability system is driven by hand.
class BareMode : public qv::BaseGameModeServer {
public:
    BareMode() : BaseGameModeServer(rules(), {}) {}
    static const tamsic::util::ConfigFile& rules()
    {
        // Static storage keeps the reference given to the base constructor valid until the program
        // ends.
        static const tamsic::util::ConfigFile empty;
        return empty;
    }
    bool canStart() override { return true; }
    void startGame() override { qv::GameMode::startGame(); }
    void update(float dt) override { qv::GameMode::update(dt); }
    qv::GameModeType getGameModeType() const override { return qv::GameModeType::Deathmatch; }
    void createStats() override {}
    void getGameSettings(qv::GameSettingsRecord&) const override {}
    void removePlayer(qv::ServerPlayer&) override {}
    void onPlayerLeft(const std::shared_ptr<tamsic::session::SessionPlayer>&, std::int32_t) override {}
    bool isSelectableCity(std::int32_t) const override { return true; }
};

// One ability-system step with six players and 40 abilities in flight, messages included, against
// the 16 ms the whole host step may take.
void BM_AbilitySystemStep(benchmark::State& state)
{
    tamsic::util::ConfigFile config;
    qv::GameServer::Settings settings;
    settings.gameName = L"Bench";
    settings.hostName = L"Host";
    qv::GameServer server(config, settings, std::make_shared<BareMode>());
    std::vector<std::shared_ptr<qv::ServerPlayer>> players;
    for (int i = 0; i < PLAYERS; ++i) {
        auto player = std::make_shared<qv::ServerPlayer>(
            server, config, nullptr, L"P", qv::Player::Seat::Guest, i, qv::BoardSettings{});
        player->resetForRound(10, qv::DEFAULT_ACTIVE_PLAYER_STATE_FLAGS);
        server.addPlayer(player);
        players.push_back(player);
    }
    double stepSeconds = 0.0;
    std::int64_t steps = 0;
    for (auto _ : state) {
        // A new system gives each iteration the same load; missiles still flying after 16 s would
        // otherwise carry over into the next timing.
        qv::ResourceAbilitySystemServer system(server, config, 1.0f, false);
        system.activate();
        system.setRunning();
        for (int i = 0; i < SINGLE_MISSILES + TRIPLE_MISSILES; ++i) {
            // Each player fires at the next and the last at the first, so nobody targets himself:
            // i = 5 sends from player 5 to player 0.
            auto& sender = *players[static_cast<std::size_t>(i % PLAYERS)];
            const auto& target = *players[static_cast<std::size_t>((i + 1) % PLAYERS)];
            // Set before each use, so the amount does not depend on what the sender's last shot
            // left. 30 uses at 2000 and 10 at 4000 make 30 + 10 * 3 = 60 missiles.
            sender.setResource(qv::ResourceKind::Attack, i < SINGLE_MISSILES ? 2000 : 4000);
            system.useAbility(sender.getId(), target.getId(), qv::ResourceKind::Attack);
        }
        const auto start = std::chrono::steady_clock::now();
        for (int s = 0; s < STEPS; ++s)
            system.update(STEP);
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(elapsed);
        stepSeconds += elapsed;
        steps += STEPS;
    }
    const double perStep = stepSeconds / static_cast<double>(steps);
    state.counters["us_per_step"] = perStep * 1e6;
    // Seconds over seconds, a fraction and not a percentage: 80 us per step gives 0.00008 / 0.016
    // = 0.005.
    state.counters["share_of_16ms_step"] = perStep / STEP;
}
BENCHMARK(BM_AbilitySystemStep)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
