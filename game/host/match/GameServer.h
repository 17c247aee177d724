#pragma once

#include "engine/core/Signal.h"
#include "engine/network/SendMode.h"
#include "game/host/match/RelayAllowance.h"
#include "game/shared/ClientRequest.h"
#include "game/shared/GameNetBase.h"
#include "game/shared/GameSettingsRecord.h"
#include "game/shared/PlayerIdPayload.h"
#include "game/shared/ResourceKind.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tamsic::util {
class ConfigFile;
}

namespace tamsic::network {
class NetworkMessage;
}

namespace tamsic::session {
class SessionPlayer;
}

namespace qv {

class BaseGameModeServer;
class BotControllerFactory;
struct PlayerChangeCityRequestPayload;
struct PlayerChangeReadyRequestPayload;
class ServerPlayer;

// The host's side of one networked match. It hosts the session, keeps the server players, routes
// each client's board actions to that client's server player, takes the lobby requests (city, ready,
// kick), broadcasts every change of a player's values, and offers the sends the game mode, the game
// systems and the abilities use to talk to the clients. What a client makes it log is bounded per
// connection (the session's log limiter), and what a client's requests make it send to every player (chat
// lines, city and ready changes) per sender and kind of request (RelayAllowance).
class GameServer : public GameNetBase {
public:
    // Every message of the match goes reliable and ordered.
    static constexpr tamsic::network::SendMode SEND_MODE = tamsic::network::SendMode::ReliableOrdered;

    // What the front end hosts: the session's name and password, the port (0: any free one), the
    // player limit, and whether the game registers with the master servers.
    struct Settings {
        std::wstring gameName;
        std::wstring hostName;
        std::string password;
        std::int32_t port = 0;
        std::int32_t maxPlayers = MAX_PLAYERS;
        bool isPublic = false;
    };

    // Creates the session as host and hands this server to the game mode. Throws
    // tamsic::util::Exception "ServerStartFailed" when the session cannot be created. The
    // configuration must outlive the server.
    GameServer(
        const tamsic::util::ConfigFile& config, const Settings& settings, std::shared_ptr<BaseGameModeServer> gameMode);
    ~GameServer() override;

    // Takes one kind of message from the players. Every line the handler logs counts against the
    // sender's connection in the session's log limiter: a client cannot make the host log without bound.
    void addMessageHandler(std::uint32_t id, std::function<void(const tamsic::network::NetworkMessage&)> handler);
    // Takes one kind of request from the players, as addMessageHandler does, through the request's door:
    // a sender without the right is dropped with the right's line (ClientRequest.h), and take(sender,
    // message) gets the one who has it. The handler names the taker ("Class::method()").
    template <typename Take>
    void addRequestHandler(std::uint32_t id, RequestRight right, const char* handler, Take take)
    {
        addMessageHandler(id, [this, right, handler, take = std::move(take)](const tamsic::network::NetworkMessage& message) {
            if (ServerPlayer* const sender = requestSender(message, right, handler))
                take(*sender, message);
        });
    }
    // The same for a request with a payload, read as readClientRequest reads it: take(sender, request).
    template <typename Payload, typename Take>
    void addRequestHandler(RequestRight right, const char* handler, Take take)
    {
        addRequestHandler(Payload::ID, right, handler,
            [handler, take = std::move(take)](ServerPlayer& sender, const tamsic::network::NetworkMessage& message) {
                Payload request;
                if (readClientRequest(message, request, handler))
                    take(sender, request);
            });
    }

    // Whether the sender may make the host send one more request of the kind to every player: false,
    // with one Warning of the handler's ("Class::method()"), once his allowance of it is spent. Asked
    // just before the relay, so a request that changes nothing spends none of it.
    bool takeRelay(ServerPlayer& sender, Relay relay, const char* handler);

    // One fixed step: the session, a pending game start, then (unless paused) the players, the
    // server boards and the game mode.
    void update(float dt) override;

    // Takes the player into the match and announces him. A player whose id is already in the list is
    // refused (false, one Error line) and the server does not keep him.
    bool addPlayer(std::shared_ptr<ServerPlayer> player);
    // "Game_PlayerJoinAccepted" to a player who is not in the list yet: the settings, the player
    // limit, every player's record and his own last.
    void sendJoinAccepted(const ServerPlayer& player);

    ServerPlayer* getPlayer(std::uint8_t id) const;
    // The index must be below getNumPlayers().
    ServerPlayer* getPlayerAt(std::size_t index) const;
    // The players in list order.
    std::vector<ServerPlayer*> getPlayers() const;
    ServerPlayer* getHostPlayer() const { return m_hostPlayer; }
    std::wstring getServerName() const { return m_hostName; }
    const std::shared_ptr<BaseGameModeServer>& getGameMode() const { return m_gameMode; }
    const GameSettingsRecord& getGameSettings() const { return m_gameSettings; }
    std::int32_t getMaxNumPlayers() const { return m_maxPlayers; }
    bool isPaused() const { return m_paused; }
    // The maker of the bots' drivers; bots that join before it is installed keep none.
    void setBotControllerFactory(std::shared_ptr<BotControllerFactory> factory) { m_botControllers = std::move(factory); }
    const std::shared_ptr<BotControllerFactory>& getBotControllerFactory() const { return m_botControllers; }
    // The player who plays from that session player; bots never match.
    ServerPlayer* getPlayerByConnection(const tamsic::session::SessionPlayer* connection) const;

    // One more place, up to six; the limit is broadcast either way.
    void increaseMaxNumPlayers();
    void setPaused(bool paused);

    // To every client at once, or to each player of the game in turn (bots and players whose
    // connection is gone get nothing).
    enum class Delivery : std::uint8_t { Broadcast, EachPlayer };
    void send(const tamsic::network::NetworkMessage& message, tamsic::network::SendMode mode,
        Delivery delivery = Delivery::Broadcast);
    // Nothing for a bot or a player whose connection is gone.
    void sendToPlayer(const ServerPlayer& player, const tamsic::network::NetworkMessage& message,
        tamsic::network::SendMode mode);

    // attacker id, target id, health damage, health, shield damage, shield
    tamsic::util::Signal<std::uint8_t, std::uint8_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t> damaged;
    tamsic::util::Signal<ServerPlayer&> playerKilled;
    tamsic::util::Signal<ServerPlayer&> playerReadyChanged;
    tamsic::util::Signal<bool> pausedChanged;

private:
    void registerMasterServers();

    // The player who sent the message, or none for a sender who is not a player of the game.
    ServerPlayer* getPlayerBySender(const tamsic::network::NetworkMessage& message) const;
    // The door of every request: its sender, when he has the right, else none with the right's line.
    ServerPlayer* requestSender(
        const tamsic::network::NetworkMessage& message, RequestRight right, const char* handler) const;

    void onPlayerBoardAction(ServerPlayer& sender, const tamsic::network::NetworkMessage& message);
    void onPlayerChangeReadyRequest(ServerPlayer& sender, const PlayerChangeReadyRequestPayload& request);
    void onPlayerChangeCityRequest(ServerPlayer& sender, const PlayerChangeCityRequestPayload& request);
    void onPlayerKickRequest(const PlayerKickRequestPayload& request);
    void onSessionPlayerLeft(const std::shared_ptr<tamsic::session::SessionPlayer>& player, std::int32_t reason);
    void onSessionGameStarted(const tamsic::network::NetworkMessage& message);

    void onPlayerResourceChanged(Player& player, ResourceKind kind, std::int32_t delta);
    void onPlayerHealthChanged(Player& player, std::int32_t delta);
    void onPlayerShieldChanged(Player& player, std::int32_t delta);
    void onPlayerBoardLockChanged(Player& player, bool locked, std::uint8_t axis);
    void onPlayerStateChanged(Player& player, std::int32_t flags);
    void onPlayerReadyChanged(Player& player, bool ready);

    // Takes the player out of the list, his signal connections first.
    void removeFromList(const ServerPlayer& player);

    const tamsic::util::ConfigFile* m_config;
    std::shared_ptr<BaseGameModeServer> m_gameMode;
    std::wstring m_hostName;
    std::int32_t m_maxPlayers;
    GameSettingsRecord m_gameSettings;
    bool m_pendingStart = false;
    bool m_paused = false;
    ServerPlayer* m_hostPlayer = nullptr;
    std::shared_ptr<BotControllerFactory> m_botControllers;
    // Seconds of the steps so far, paused ones included: the time of the relay allowances.
    double m_time = 0.0;
};

} // namespace qv
