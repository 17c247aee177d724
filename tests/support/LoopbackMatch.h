#pragma once

#include "support/MatchHost.h"
#include "support/Pump.h"
#include "support/SessionGoodbyes.h"

#include "engine/core/ConfigFile.h"
#include "engine/core/Signal.h"
#include "engine/network/NetworkMessage.h"
#include "engine/session/Session.h"
#include "game/client/core/GameClient.h"
#include "game/host/match/BaseGameModeServer.h"
#include "game/shared/DefaultGameModeStats.h"
#include "game/host/match/GameServer.h"
#include "game/shared/GameSettingsRecord.h"
#include "game/host/match/ServerPlayer.h"
#include "game/shared/GameMessages.h"
#include "game/shared/Player.h"
#include "game/shared/ResourceAbilityType.h"
#include "game/puzzle/BoardActionQueue.h"
#include "game/puzzle/PuzzleModel.h"
#include "game/board/Board.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A whole match on loopback: a host's game server with the base rules of a game mode, and game
// clients that join it from 127.0.0.1, each with the local player's puzzle model kept in step with
// the round the way the client's game mode keeps it. Tests of anything that needs a running round
// on a client (controllers, views, abilities) build on it.
namespace testsupport {

inline constexpr float MATCH_STEP = 0.016f;

// The base rules of a host's game mode, with waits short enough for a test: one round, deathmatch
// statistics, the first eight cities.
class LoopbackGameMode : public qv::BaseGameModeServer {
public:
    explicit LoopbackGameMode(const tamsic::util::ConfigFile& rules) : BaseGameModeServer(rules, {})
    {
        Timing timing;
        timing.roundCountdown = 0.05f;
        timing.playerCountdown = 0.05f;
        timing.postGame = 1.0f;
        timing.roundRecord = 0.1f;
        setTiming(timing);
    }

    qv::GameModeType getGameModeType() const override { return qv::GameModeType::Deathmatch; }
    void createStats() override { setStats(std::make_shared<qv::DefaultGameModeStats>(*getServer(), getServer()->damaged)); }
    bool isSelectableCity(std::int32_t city) const override { return city >= 0 && city <= 7; }
};

// One joined player's side: his game client and his puzzle model. It does for the model what the
// client's game mode and ability system do: a board for the game's settings once the join is
// accepted, the client reported fully connected, the board filled with the round's seed when the
// countdown starts, and the ability messages handed to the model.
class LoopbackClient {
public:
    LoopbackClient(std::int32_t port, const std::wstring& name, bool isHostPlayer)
    {
        qv::GameClient::Settings settings;
        settings.host = "127.0.0.1";
        settings.port = port;
        settings.playerName = name;
        settings.isHostPlayer = isHostPlayer;
        m_client = std::make_unique<qv::GameClient>(settings);
        connect();
    }
    ~LoopbackClient()
    {
        // The model notices its client is gone on its next update; here it goes first.
        m_connections.clear();
    }

    LoopbackClient(const LoopbackClient&) = delete;
    LoopbackClient& operator=(const LoopbackClient&) = delete;

    void update(float dt)
    {
        if (m_client)
            m_client->update(dt);
        model.update(dt);
    }

    // The player leaves the match: the client and its session go.
    void leave() { m_client.reset(); }

    qv::GameClient* client() const { return m_client.get(); }
    qv::Player* localPlayer() const { return m_client ? m_client->getLocalPlayer() : nullptr; }
    std::shared_ptr<qv::Board> board() const { return model.getBoard(); }
    // The board is full and settled and the local player may play it.
    bool isPlayable() const
    {
        const auto b = board();
        return b && b->isFull() && !b->isActive() && !model.hasPendingActions() && !model.isBoardLocked();
    }

    void send(std::uint32_t id, const std::function<void(tamsic::network::NetworkMessage&)>& write = {})
    {
        tamsic::network::NetworkMessage message(id);
        if (write)
            write(message);
        m_client->send(message, qv::GameClient::SEND_MODE);
    }

    // The board's fill time the client uses for a round's fill, in seconds.
    float fillTime = 0.0f;
    std::uint32_t roundSeed = 0;
    // Every ability message that reached the model, in order.
    struct AbilityMessage {
        qv::ResourceAbilityType type;
        tamsic::network::NetworkMessage message;
    };
    std::vector<AbilityMessage> abilityMessages;

    // The last ability message of that id and ability type, or none.
    const tamsic::network::NetworkMessage* lastAbilityMessage(std::uint32_t id, qv::ResourceAbilityType type) const
    {
        for (auto it = abilityMessages.rbegin(); it != abilityMessages.rend(); ++it)
            if (it->message.getId() == id && it->type == type)
                return &it->message;
        return nullptr;
    }
    qv::PuzzleModel model{[this]() -> qv::GameClientLink* { return m_client.get(); }};

private:
    void connect()
    {
        using tamsic::network::NetworkMessage;
        m_connections.push_back(m_client->joinAccepted.connect([this](const qv::GameSettingsRecord& settings) {
            model.init(settings.board);
            send(qv::msg::Game_PlayerFullyConnected);
        }));
        m_client->addMessageHandler(qv::msg::Game_GameRoundStarted, [this](const NetworkMessage& message) {
            message.setReadPosition(0);
            roundSeed = static_cast<std::uint32_t>(message.readInt32());
            model.reset();
        });
        m_client->addMessageHandler(qv::msg::Game_GameRoundCountDownStarted,
            [this](const NetworkMessage&) { model.fillBoard(roundSeed, fillTime); });
        const auto ability = [this](std::uint32_t id, void (qv::PuzzleModel::*handler)(qv::ResourceAbilityType, std::int32_t,
                                                         const NetworkMessage&)) {
            m_client->addMessageHandler(id, [this, handler](const NetworkMessage& message) {
                message.setReadPosition(0);
                const std::optional<qv::ResourceAbilityType> type =
                    qv::toResourceAbilityType(static_cast<std::uint8_t>(message.readInt8()));
                message.readInt8(); // the resource kind
                const std::int32_t instance = message.readInt32();
                if (!type)
                    return;
                abilityMessages.push_back({*type, message});
                (model.*handler)(*type, instance, message);
            });
        };
        ability(qv::msg::Game_PlayerResourceAbilityStarted, &qv::PuzzleModel::onAbilityStarted);
        ability(qv::msg::Game_PlayerResourceAbilityUpdate, &qv::PuzzleModel::onAbilityUpdated);
        ability(qv::msg::Game_PlayerResourceAbilityEnded, &qv::PuzzleModel::onAbilityEnded);
    }

    std::unique_ptr<qv::GameClient> m_client;
    tamsic::util::ConnectionList m_connections;
};

// The rules of a loopback match, made before its host and gone after it.
struct MatchRules {
    tamsic::util::ConfigFile rules;
};

// The host with its game mode (LoopbackGameMode or a mode derived from it that adds game systems)
// on a free loopback port, and the clients that joined it. The rules are the test's: it fills them
// before the mode reads them.
template <typename Mode = LoopbackGameMode>
class LoopbackMatch : public MatchRules, public MatchHost<Mode> {
public:
    using RulesSetup = std::function<void(tamsic::util::ConfigFile&)>;
    using MatchHost<Mode>::mode;
    using MatchHost<Mode>::server;
    using MatchHost<Mode>::port;
    using MatchHost<Mode>::player;

    explicit LoopbackMatch(const RulesSetup& setup = {})
        : MatchHost<Mode>(rules, std::make_shared<Mode>(prepare(rules, setup)),
                          MatchHost<Mode>::named(L"Loopback", L"Host"))
    {
    }
    ~LoopbackMatch()
    {
        // The host closes while every client still answers, and all goodbyes are done before anybody goes.
        std::vector<tamsic::session::Session*> sessions;
        for (const auto& client : clients)
            if (client->client() != nullptr)
                sessions.push_back(client->client()->getSession().get());
        closeAndFinishGoodbyes(*server.getSession(), sessions, steps());
        clients.clear();
    }

    LoopbackMatch(const LoopbackMatch&) = delete;
    LoopbackMatch& operator=(const LoopbackMatch&) = delete;

    // A client joins and enters the match; none when the host never takes him in. The first to
    // join as host player may start the game.
    LoopbackClient* join(const std::wstring& name, bool isHostPlayer = false)
    {
        clients.push_back(std::make_unique<LoopbackClient>(port(), name, isHostPlayer));
        LoopbackClient& client = *clients.back();
        if (isHostPlayer)
            server.getSession()->setOwnClientAddress(client.client()->getSession()->getLocalAddress());
        const bool joined = pumpUntil([&] { return player(name) != nullptr && client.localPlayer() != nullptr; });
        return joined ? &client : nullptr;
    }

    // The host player readies and starts the game; true once the round is live and every client
    // may play his filled board.
    bool startRound(LoopbackClient& hostPlayer)
    {
        hostPlayer.send(qv::msg::Game_PlayerChangeReadyRequest,
            [](tamsic::network::NetworkMessage& m) { m.writeBool(true); });
        if (!pumpUntil([&] { return server.getHostPlayer() && server.getHostPlayer()->isReady(); }))
            return false;
        hostPlayer.client()->requestGameStart();
        return pumpUntil([&] {
            if (!mode->isRoundLive() || !mode->isRoundRunning())
                return false;
            for (const auto& client : clients)
                if (!client->isPlayable())
                    return false;
            return true;
        });
    }

    // The host's step, then each client's; more steps (input, controllers) may follow.
    PumpSteps steps(PumpSteps extra = {})
    {
        PumpSteps out{[this] { server.update(MATCH_STEP); }};
        for (auto& client : clients)
            out.emplace_back([c = client.get()] { c->update(MATCH_STEP); });
        out.insert(out.end(), extra.begin(), extra.end());
        return out;
    }
    bool pumpUntil(const std::function<bool()>& done, PumpSteps extra = {})
    {
        return testsupport::pumpUntil(steps(std::move(extra)), done);
    }

    // The host has replayed everything the client sent: the client's board is settled with nothing
    // queued, the host's copy has caught up and both hold the same grid.
    bool settle(LoopbackClient& client)
    {
        qv::ServerPlayer* const host = player(client.localPlayer() ? client.localPlayer()->getName() : L"");
        if (host == nullptr)
            return false;
        return pumpUntil([&] {
            const auto board = client.board();
            if (!board || board->isActive() || client.model.hasPendingActions() || host->getBoard() == nullptr
                || host->getBoard()->isActive() || !host->getActionQueue()->isEmpty())
                return false;
            qv::BoardChecksum ours{};
            qv::BoardChecksum theirs{};
            board->computeChecksum(ours);
            host->getBoard()->computeChecksum(theirs);
            return ours == theirs;
        });
    }

    std::vector<std::unique_ptr<LoopbackClient>> clients;

private:
    static const tamsic::util::ConfigFile& prepare(tamsic::util::ConfigFile& rules, const RulesSetup& setup)
    {
        if (setup)
            setup(rules);
        return rules;
    }
};

} // namespace testsupport
