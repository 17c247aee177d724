#include "engine/core/ConfigFile.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "game/host/abilities/ResourceAbilitySystemServer.h"
#include "game/host/ai/AIBotControllerFactory.h"
#include "game/host/match/BaseGameModeServer.h"
#include "game/host/match/BotServerPlayer.h"
#include "game/shared/GameMode.h"
#include "game/host/match/GameServer.h"
#include "game/shared/GameSettingsRecord.h"
#include "game/shared/Player.h"

#include "support/TestPaths.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr float STEP = 0.016f;
constexpr int BOTS = 6;
constexpr int WARM_UP_STEPS = 2000; // half a minute of play: every bot is deep in its plans
constexpr int STEPS = 1000;

// A mode that keeps one round live for ever; the game systems run as in a match.
class EndlessRound : public qv::BaseGameModeServer {
public:
    EndlessRound() : BaseGameModeServer(rules(), {}) {}
    static const tamsic::util::ConfigFile& rules()
    {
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
    void goLive()
    {
        qv::GameMode::onRoundStarted();
        qv::GameMode::onRoundCountdownFinished();
    }
};

// A host with six bots of the shipped settings in a live round; a bot that dies is healed, so the
// six keep fighting.
struct BotMatch {
    BotMatch() : mode(std::make_shared<EndlessRound>()), server(config, settings(), mode)
    {
        tamsic::util::setLogLevel(tamsic::util::LogLevel::Info);
        tamsic::util::seedRandom(5);
        system = std::make_shared<qv::ResourceAbilitySystemServer>(server, config, 1.0f, false);
        mode->addGameSystem(system);
        qv::installBotControllers(server);
        for (int i = 0; i < BOTS; ++i) {
            auto bot = std::make_shared<qv::BotServerPlayer>(server, config, ai, L"Bot", i, 0,
                qv::BotServerPlayer::Role::Ordinary);
            bot->setStateFlags(qv::DEFAULT_ACTIVE_PLAYER_STATE_FLAGS);
            server.addPlayer(bot);
            bots.push_back(bot);
        }
        system->activate();
        system->setRunning();
        mode->goLive();
    }

    static qv::GameServer::Settings settings()
    {
        qv::GameServer::Settings s;
        s.gameName = L"Bench";
        s.hostName = L"Host";
        return s;
    }

    void step()
    {
        server.update(STEP);
        for (const auto& bot : bots)
            if (bot->isDead())
                bot->setHealth(qv::PLAYER_MAX_HEALTH);
    }

    tamsic::util::ConfigFile config;
    tamsic::util::ConfigFile ai{std::string(QV_SOURCE_DIR) + "/data/ai/dm_easy.ai"};
    std::shared_ptr<EndlessRound> mode;
    qv::GameServer server;
    std::shared_ptr<qv::ResourceAbilitySystemServer> system;
    std::vector<std::shared_ptr<qv::BotServerPlayer>> bots;
};

double secondsOf(BotMatch& match, int steps)
{
    const auto start = std::chrono::steady_clock::now();
    for (int s = 0; s < steps; ++s)
        match.step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One host step of a six-bot round, bots, abilities and session, against the 16 ms the step may take.
void BM_SixBotRoundStep(benchmark::State& state)
{
    BotMatch match;
    secondsOf(match, WARM_UP_STEPS);
    double total = 0.0;
    std::int64_t steps = 0;
    for (auto _ : state) {
        const double elapsed = secondsOf(match, STEPS);
        state.SetIterationTime(elapsed);
        total += elapsed;
        steps += STEPS;
    }
    const double perStep = total / static_cast<double>(steps);
    state.counters["us_per_step"] = perStep * 1e6;
    state.counters["share_of_16ms_step"] = perStep / static_cast<double>(STEP);
}
BENCHMARK(BM_SixBotRoundStep)->UseManualTime()->Unit(benchmark::kMillisecond);

// A headless six-bot match run flat out on this thread: match seconds per real second, against
// the one match second per second that real time plays.
void BM_HeadlessSixBotMatch(benchmark::State& state)
{
    double real = 0.0;
    double played = 0.0;
    for (auto _ : state) {
        BotMatch match;
        const double elapsed = secondsOf(match, WARM_UP_STEPS + STEPS);
        state.SetIterationTime(elapsed);
        real += elapsed;
        played += static_cast<double>(WARM_UP_STEPS + STEPS) * static_cast<double>(STEP);
    }
    state.counters["match_seconds_per_second"] = played / real;
}
BENCHMARK(BM_HeadlessSixBotMatch)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
