#pragma once

#include "engine/core/ConfigFile.h"
#include "engine/core/Log.h"
#include "engine/core/TextConversion.h"
#include "engine/gui/GUI.h"
#include "engine/network/NetworkMessage.h"
#include "engine/session/Session.h"
#include "game/shared/ResourceAbilityType.h"
#include "game/client/abilityvisuals/AbilityVisualPools.h"
#include "game/client/abilityvisuals/BlackHoleAbilityVisualizer.h"
#include "game/client/abilityvisuals/MissilePools.h"
#include "game/client/abilityvisuals/MissileReflectorAbilityVisualizer.h"
#include "game/client/abilityvisuals/PowerUpAbilityVisualizer.h"
#include "game/client/abilityvisuals/PuzzleLockAbilityVisualizer.h"
#include "game/client/abilityvisuals/RadarJamAbilityVisualizer.h"
#include "game/client/abilityvisuals/ResourceAbilitySystemClient.h"
#include "game/client/core/GameClient.h"
#include "game/client/modes/ClientModeResources.h"
#include "game/client/systems/FoeRepairVisualizer.h"
#include "game/client/modes/BaseGameModeClient.h"
#include "game/client/modes/InGameMenu.h"
#include "game/context/GameContext.h"
#include "game/context/UserSettings.h"
#include "game/host/match/DPCMission.h"
#include "game/host/match/DPCMissionDef.h"
#include "game/host/match/GameServer.h"
#include "game/shared/GameMessages.h"
#include "game/profile/PlayerProfile.h"
#include "game/puzzle/PuzzleModel.h"
#include "game/client/puzzleview/PuzzleView.h"
#include "game/client/world/GameView.h"
#include "game/board/Board.h"
#include "game/board/SlideDirection.h"
#include "platform/audio/MusicPlayer.h"
#include "platform/gui/MovieView.h"
#include "platform/gui/Value.h"
#include "support/BoardMoves.h"
#include "support/EngineStack.h"
#include "support/LogCapture.h"
#include "support/LoopbackMatch.h"
#include "support/Pump.h"
#include "support/StepUntil.h"
#include "support/GameGoodbyes.h"
#include "support/TempWorkspace.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

namespace clientmodetest {

inline constexpr float STEP = 0.016f;

// A workspace of the test's own (its home too, where profiles are saved) with the project's data
// folder copied in, where the engine looks, and the player's settings; made before the engine stack
// and gone after it.
class ClientHome {
public:
    ClientHome() : workspace(std::make_unique<testsupport::TempWorkspace>())
    {
        const std::filesystem::path source = std::filesystem::path(QV_SOURCE_DIR) / "data";
        std::filesystem::copy(source, "data", std::filesystem::copy_options::recursive);
    }

    std::unique_ptr<testsupport::TempWorkspace> workspace;
    qv::UserSettings userSettings;
};

// The engine stack a client's match runs on, over the shipped data in a workspace of the test's own:
// the shipped sound project with its music, the shipped rules, the game context, the game view with
// the precached cities, the local puzzle model and its view.
class ClientSystems : public ClientHome, public testsupport::EngineStack {
public:
    ClientSystems() : EngineStack(settings(userSettings))
    {
        gameView = std::make_unique<qv::GameView>(*context);
        gameView->precacheContent();
        puzzleModel = std::make_unique<qv::PuzzleModel>(
            [this]() -> qv::GameClientLink* { return context ? context->m_gameClient.get() : nullptr; });
        puzzleView = std::make_unique<qv::PuzzleView>(*puzzleModel, *context);
        pools = std::make_unique<qv::ClientModeResources>();
    }

    ~ClientSystems()
    {
        pools.reset();
        puzzleView.reset();
        puzzleModel.reset();
        gameView.reset();
    }

    ClientSystems(const ClientSystems&) = delete;
    ClientSystems& operator=(const ClientSystems&) = delete;

    std::vector<std::int32_t> playedCues() const { return music->getMusicPlayer()->getPlayedCues(); }

    // The run's pools, loaded as the play state loads them; no mode may be leasing from the old ones.
    void loadPools() { pools = std::make_unique<qv::ClientModeResources>(*context); }

    std::unique_ptr<qv::GameView> gameView;
    std::unique_ptr<qv::PuzzleModel> puzzleModel;
    std::unique_ptr<qv::PuzzleView> puzzleView;
    // The pools the modes lease from: empty until a test loads the shipped ones. Every mode goes
    // before them, and they go before the engine systems.
    std::unique_ptr<qv::ClientModeResources> pools;

private:
    static Settings settings(qv::UserSettings& userSettings)
    {
        Settings s;
        s.width = 1280;
        s.height = 1024;
        s.soundProject = "master/QuarvelSoundProject.fev";
        s.music = true;
        s.scene = Scene::ShippedMaterials;
        s.rulesFile = "data/gameRules.cfg";
        s.userSettings = &userSettings;
        s.perspective = true;
        return s;
    }
};

// One shared pool of the client modes' systems: what it holds now and what it holds when nothing
// is lent out.
struct SharedPool {
    std::string name;
    std::size_t available = 0;
    std::size_t full = 0;
};

// Every pool the client modes' systems lend from, as the run's resources load them.
inline std::vector<SharedPool> sharedPools(const qv::ClientModeResources& resources)
{
    using qv::MissilePools;
    const qv::AbilityVisualPools& visuals = resources.getAbilityVisuals();
    const MissilePools& missiles = visuals.missiles();
    const auto missile = [&](const char* name, qv::ResourceAbilityType type, std::int32_t part) {
        return SharedPool{name, missiles.available(type, part), MissilePools::SETS_PER_POOL};
    };
    return {
        missile("missile", qv::ResourceAbilityType::Missile, 0),
        missile("triple missile 1", qv::ResourceAbilityType::TripleMissile, 0),
        missile("triple missile 2", qv::ResourceAbilityType::TripleMissile, 1),
        missile("triple missile 3", qv::ResourceAbilityType::TripleMissile, 2),
        missile("monster missile", qv::ResourceAbilityType::MonsterMissile, 0),
        missile("missile defense", qv::ResourceAbilityType::MissileDefense, 0),
        {"puzzle lock", visuals.models(qv::ResourceAbilityType::PuzzleLock).size(), qv::PuzzleLockAbilityVisualizer::POOL_SIZE},
        {"reflector", visuals.effects(qv::ResourceAbilityType::MissileReflector).size(), qv::MissileReflectorAbilityVisualizer::POOL_SIZE},
        {"black hole", visuals.models(qv::ResourceAbilityType::BlackHole).size(), qv::BlackHoleAbilityVisualizer::POOL_SIZE},
        {"radar jam", visuals.models(qv::ResourceAbilityType::RadarJam).size(), qv::RadarJamAbilityVisualizer::POOL_SIZE},
        {"power up", visuals.models(qv::ResourceAbilityType::PowerUp).size(), qv::PowerUpAbilityVisualizer::POOL_SIZE},
        {"disrupt thunder", visuals.disruptThunders().size(), qv::ResourceAbilitySystemClient::DISRUPT_POOL_SIZE},
        {"foe repair", resources.getFoeRepairs().getPoolSize(), qv::FoeRepairVisualizer::POOL_SIZE},
    };
}

// A movie argument as the tests write it: numbers plainly, texts as UTF-8.
inline std::string valueText(const platform::gui::Value& value)
{
    struct Visitor {
        std::string operator()(bool flag) const { return flag ? "true" : "false"; }
        std::string operator()(std::int32_t number) const { return std::to_string(number); }
        std::string operator()(std::uint32_t number) const { return std::to_string(number); }
        std::string operator()(double number) const
        {
            std::ostringstream out;
            out << number;
            return out.str();
        }
        std::string operator()(const std::string& text) const { return text; }
        std::string operator()(const std::u16string& text) const
        {
            return tamsic::util::toNarrow(tamsic::util::fromUtf16(text));
        }
    };
    return std::visit(Visitor{}, value);
}

// The names of the movie's calls so far, each with its arguments as text, in order.
inline std::vector<std::string> callsOf(const tamsic::gui::GUI& movie)
{
    std::vector<std::string> calls;
    for (const auto& call : movie.getMovieView().methodCalls()) {
        std::string text = call.method;
        for (std::size_t i = 0; i < call.arguments.size(); ++i)
            text += (i == 0 ? " " : ", ") + valueText(call.arguments[i]);
        calls.push_back(text);
    }
    return calls;
}

inline void clearCalls(const tamsic::gui::GUI& movie) { movie.getMovieView().clearRecords(); }

// A mission any one combo completes.
inline qv::DPCMissionDef oneComboMission()
{
    qv::DPCMissionDef combo;
    combo.name = "one_combo";
    combo.missionType = qv::DPCMT_RANDOM_COMBO;
    combo.weight = 1.0f;
    combo.parameters = {{"minValue", "1"}, {"maxValue", "1"}, {"fillBoardChance", "0"}};
    return combo;
}

// The local board is full, settled and free to play.
inline bool boardPlayable(const qv::PuzzleModel& model)
{
    const auto board = model.getBoard();
    return board && board->isFull() && !board->isActive() && !model.hasPendingActions() && !model.isBoardLocked();
}

// One slide of a line on the local board as the player drags it, played until the board is at rest.
inline bool playSlide(qv::PuzzleModel& model, const testsupport::LineSlide& slide,
    const std::function<bool(const std::function<bool()>&)>& stepUntil)
{
    if (!model.beginMove())
        return false;
    const std::int32_t steps = std::abs(slide.amount);
    for (std::int32_t i = 0; i < steps; ++i) {
        if (slide.isRow)
            model.moveRow(slide.index, slide.amount > 0 ? qv::SlideDirection::Right : qv::SlideDirection::Left);
        else
            model.moveColumn(slide.index, slide.amount > 0 ? qv::SlideDirection::Down : qv::SlideDirection::Up);
    }
    return model.endMove() && stepUntil([&] { return boardPlayable(model); });
}

// A combo played on the local board as the player would: the slides that make one (one, or two where
// the board holds none a slide away), then the explosion. stepUntil runs the match until its condition
// holds, false when it never does.
inline bool playCombo(qv::PuzzleModel& model, const std::function<bool(const std::function<bool()>&)>& stepUntil)
{
    const auto board = model.getBoard();
    const auto slides = testsupport::findComboSlides(*board);
    if (!slides)
        return false;
    for (const testsupport::LineSlide& slide : *slides)
        if (!playSlide(model, slide, stepUntil))
            return false;
    if (!board->hasCombo())
        return false;
    model.explode();
    return model.hasPendingActions();
}

// A game client of the host on 127.0.0.1 joined into the match, with the client mode the play
// state would make for it once the join is accepted.
template <typename Mode>
class JoinedClient {
public:
    using ModeFactory = std::function<std::unique_ptr<Mode>(const qv::GameSettingsRecord&)>;

    JoinedClient(ClientSystems& systems, qv::GameServer& server, const std::wstring& name, bool isHostPlayer,
                 ModeFactory factory)
        : m_systems(systems)
    {
        qv::GameClient::Settings settings;
        settings.host = "127.0.0.1";
        settings.port = server.getSession()->getLocalAddress().port;
        settings.playerName = name;
        settings.isHostPlayer = isHostPlayer;
        settings.logClock = [time = logTime] { return *time; };
        systems.context->m_gameClient = std::make_shared<qv::GameClient>(settings);
        client = systems.context->m_gameClient.get();
        if (isHostPlayer)
            server.getSession()->setOwnClientAddress(client->getSession()->getLocalAddress());
        m_connections.push_back(client->joinAccepted.connect([this, factory](const qv::GameSettingsRecord& record) {
            mode = factory(record);
            mode->onJoined(record);
        }));
    }
    ~JoinedClient() { m_connections.clear(); }

    JoinedClient(const JoinedClient&) = delete;
    JoinedClient& operator=(const JoinedClient&) = delete;

    // One client step as the play state runs it.
    void step(float dt = STEP)
    {
        if (mode)
            mode->preTick();
        client->update(dt);
        if (mode) {
            leaving = mode->updateClient(dt) || leaving;
            mode->render(0.5f, dt);
            mode->renderHud(0.5f);
        }
        // The HUD's queued movies are drawn at the frame's end, as the play state draws them.
        m_systems.gui->renderQueued(dt);
    }

    qv::GameClient* client = nullptr;
    std::unique_ptr<Mode> mode;
    // The client's log limiter's clock, in milliseconds: it moves only when a test moves it. Shared,
    // since the context holds the client beyond this object.
    std::shared_ptr<std::uint32_t> logTime = std::make_shared<std::uint32_t>(0);
    bool leaving = false;

private:
    ClientSystems& m_systems;
    tamsic::util::ConnectionList m_connections;
};

// The play state's game client and the game clients of a loopback match's other players.
inline std::vector<qv::GameClient*> gameClients(
    qv::GameClient* own, const std::vector<std::unique_ptr<testsupport::LoopbackClient>>& others)
{
    std::vector<qv::GameClient*> clients{own};
    for (const auto& other : others)
        clients.push_back(other->client());
    return clients;
}

// A host of the test's own mode on 127.0.0.1 and the play state's client joined into it, as the host
// player or beside the clients of other players: the fixture of a client mode's tests. SetUp makes the
// mode, the server and the clients; TearDown closes them as the play state does, the clients first,
// the host once its goodbyes are done, the engine last.
template <typename ServerMode, typename ClientMode, typename Base = ::testing::Test>
class HostedMatchTest : public Base {
protected:
    void TearDown() override
    {
        m_own.reset();
        EXPECT_TRUE(testsupport::closeAndFinishGoodbyes(
            *m_server, gameClients(m_systems->context->m_gameClient.get(), m_others), STEP));
        m_systems->context->m_gameClient.reset();
        m_others.clear();
        m_server.reset();
        m_mode.reset();
        m_systems.reset();
    }

    // One frame of the play state's client; a fixture whose frame does more (input, a clock) says so here.
    virtual void stepClient()
    {
        if (m_own)
            m_own->step();
    }

    // The host's step, the other players' clients', then the play state's frame.
    bool pumpUntil(const std::function<bool()>& done)
    {
        return testsupport::pumpUntil(
            {[this] { m_server->update(STEP); }, [this] { stepOthers(); }, [this] { stepClient(); }}, done);
    }
    void stepOthers()
    {
        for (const auto& other : m_others)
            other->update(STEP);
    }
    // Another player's client joins from 127.0.0.1, the game's host player when asked; none when the
    // host never takes him in.
    testsupport::LoopbackClient* joinOther(const std::wstring& name, bool isHostPlayer)
    {
        m_others.push_back(
            std::make_unique<testsupport::LoopbackClient>(m_server->getSession()->getLocalAddress().port, name, isHostPlayer));
        testsupport::LoopbackClient& other = *m_others.back();
        if (isHostPlayer)
            m_server->getSession()->setOwnClientAddress(other.client()->getSession()->getLocalAddress());
        return pumpUntil([&] { return other.localPlayer() != nullptr; }) ? &other : nullptr;
    }
    // The same steps of the host and every client until the condition holds, at most the given seconds
    // of match time: a wait for the match's own timers (a missile's flight, an ability's end), which a
    // busy machine neither stretches nor cuts short.
    bool stepUntil(float seconds, const std::function<bool()>& done)
    {
        const auto steps = static_cast<int>(seconds / STEP);
        return testsupport::stepUntil(steps, [this] {
            m_server->update(STEP);
            stepOthers();
            stepClient();
        }, done).has_value();
    }

    void waitForTheJoin()
    {
        ASSERT_TRUE(pumpUntil([&] { return m_own->mode && m_own->client->getLocalPlayer() && m_server->getHostPlayer(); }));
    }

    // Every human player says he is ready and the host player asks for the round, as the lobby's
    // buttons do; the round starts some steps later.
    void askForTheRound()
    {
        std::vector<qv::GameClient*> clients = gameClients(m_own->client, m_others);
        for (qv::GameClient* const client : clients) {
            tamsic::network::NetworkMessage ready(qv::msg::Game_PlayerChangeReadyRequest);
            ready.writeBool(true);
            client->send(ready, qv::GameClient::SEND_MODE);
        }
        ASSERT_TRUE(pumpUntil([&] {
            return std::all_of(clients.begin(), clients.end(), [this](qv::GameClient* client) {
                const qv::Player* const local = client->getLocalPlayer();
                const qv::ServerPlayer* const player = local ? m_server->getPlayer(local->getId()) : nullptr;
                return player != nullptr && player->isReady();
            });
        }));
        const qv::ServerPlayer* const host = m_server->getHostPlayer();
        for (qv::GameClient* const client : clients)
            if (client->getLocalPlayer()->getId() == host->getId())
                client->requestGameStart();
    }

    tamsic::util::ConfigFile m_rules;
    std::unique_ptr<ClientSystems> m_systems;
    std::shared_ptr<ServerMode> m_mode;
    std::unique_ptr<qv::GameServer> m_server;
    std::unique_ptr<JoinedClient<ClientMode>> m_own;
    // The clients of the other human players, without a screen.
    std::vector<std::unique_ptr<testsupport::LoopbackClient>> m_others;
};

// An in-game menu that opens and closes as it is told.
class ScriptedMenu : public qv::InGameMenu {
public:
    void show() override { m_open = true; }
    void hide() override { m_open = false; }
    void back() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    bool isMenuVisible() const override { return m_open; }
    bool isOptionsVisible() const override { return false; }
    void update(float) override { ++updates; }
    void render(float) override {}
    void setAddAIEnabled(bool enabled) override { addAIEnabled = enabled; }

    int updates = 0;
    bool addAIEnabled = false;

private:
    bool m_open = false;
};

} // namespace clientmodetest
