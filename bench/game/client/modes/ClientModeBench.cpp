/*
 * Plays a real hosted round inside one process and times only the client's side of it.
 * BenchRound's constructor takes server and client through joining, adding bots, readying and
 * starting, and pumps both sides between these stages because each needs the one before it to have
 * arrived. The benchmark then alternates timed client steps with untimed host steps, and is
 * skipped when the round did not go live.
 */
#include "tests/game/client/modes/ClientModeFixture.h"

#include "game/host/ai/AIBotControllerFactory.h"
#include "game/client/modes/DeathmatchGameModeClient.h"
#include "game/host/match/ServerPlayer.h"
#include "game/shared/GameMessages.h"
#include "game/host/modes/DeathmatchGameModeServer.h"
#include "support/StepBench.h"

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

using clientmodetest::ClientSystems;
using clientmodetest::JoinedClient;
using clientmodetest::STEP;
using qv::DeathmatchGameModeClient;

// A live six-player deathmatch round on 127.0.0.1: the host with five bots of the shipped settings,
// and the host's own client with its mode, systems, HUD and view on the headless device.
class BenchRound {
public:
    BenchRound()
    {
        tamsic::util::setLogLevel(tamsic::util::LogLevel::Warning);
        m_systems = std::make_unique<ClientSystems>();
        if (!m_rules.load("data/gameRules.cfg"))
            throw std::runtime_error("the shipped game rules do not load");
        m_mode = std::make_shared<qv::DeathmatchGameModeServer>(
            m_rules, qv::DeathmatchGameModeServer::MatchSetup{.matchTime = 600.0f});
        qv::GameServer::Settings settings;
        settings.gameName = L"Bench";
        settings.hostName = L"Own";
        m_server = std::make_unique<qv::GameServer>(m_rules, settings, m_mode);
        qv::installBotControllers(*m_server);
        m_own = std::make_unique<JoinedClient<DeathmatchGameModeClient>>(*m_systems, *m_server, L"Own", true,
            [this](const qv::GameSettingsRecord& record) {
                return std::make_unique<DeathmatchGameModeClient>(*m_systems->context, *m_systems->pools,
                    *m_systems->gameView, *m_systems->puzzleModel, nullptr, *m_systems->puzzleView,
                    record, nullptr);
            });
        // The later stages dereference the client's mode and the server's host player, so this
        // wait covers both ends of the join.
        pumpUntil([&] { return m_own->mode && m_own->client->getLocalPlayer() && m_server->getHostPlayer(); });
        m_mode->addBots(5, 0);
        // Six is the own player plus the five bots, counted on the client, so the bots must have
        // reached it over the connection.
        pumpUntil([&] { return m_own->client->getNumPlayers() == 6; });
        tamsic::network::NetworkMessage ready(qv::msg::Game_PlayerChangeReadyRequest);
        ready.writeBool(true);
        m_own->client->send(ready, qv::GameClient::SEND_MODE);
        // Readiness is checked on the server rather than the client, so the start request below is
        // sent after the host has taken in the ready message.
        pumpUntil([&] { return m_server->getHostPlayer()->isReady(); });
        m_own->client->requestGameStart();
        live = pumpUntil([&] { return m_own->mode->isRoundLive() && m_own->mode->isRoundRunning(); });
    }
    ~BenchRound()
    {
        // The client goes first, since its mode was built on references into the systems; the
        // context's own hold on the client is dropped next, before the server goes. The systems
        // outlast everything built on them.
        m_own.reset();
        m_systems->context->m_gameClient.reset();
        m_server.reset();
        m_mode.reset();
        m_systems.reset();
    }
    BenchRound(const BenchRound&) = delete;
    BenchRound& operator=(const BenchRound&) = delete;

    void hostStep() { m_server->update(STEP); }
    void clientStep() { m_own->step(); }

    bool live = false;

private:
    bool pumpUntil(const std::function<bool()>& done)
    {
        return testsupport::pumpUntil({[this] { hostStep(); }, [this] { clientStep(); }}, done);
    }

    tamsic::util::ConfigFile m_rules;
    std::unique_ptr<ClientSystems> m_systems;
    std::shared_ptr<qv::DeathmatchGameModeServer> m_mode;
    std::unique_ptr<qv::GameServer> m_server;
    std::unique_ptr<JoinedClient<DeathmatchGameModeClient>> m_own;
};

// One client step of the round (mode, its systems, the HUD movies and the puzzle view, drawn) as a
// share of the 16 ms step it must fit in; the host steps between, untimed.
void BM_ClientModeStep(benchmark::State& state)
{
    BenchRound round;
    if (!round.live) {
        state.SkipWithError("the round did not go live");
        return;
    }
    testsupport::timeSteps(state, STEP, [&round] { round.clientStep(); }, [&round] { round.hostStep(); });
}
// The count is fixed so that runs cover the same length of play: 300 steps of 16 ms are 4.8 s of
// the round.
BENCHMARK(BM_ClientModeStep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

} // namespace

