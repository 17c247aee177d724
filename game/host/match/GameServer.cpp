/*
 * Runs the host's end of a match, between the network session, the player objects and the game
 * mode. Client messages come in through handlers registered in the constructor, pass a check of
 * the sender's right, and change a ServerPlayer. Most changes come back as that player's signals,
 * connected in addPlayer, and the handlers at the end of the file turn them into messages to the
 * clients. update drives one step in a fixed order: session, pending start, players, client
 * boards, game mode. The player list owns the players together with whoever else holds them, while
 * the host pointer and the connection map refer to them by raw address and must be cleared with
 * them.
 */
#include "game/host/match/GameServer.h"

#include "engine/core/ConfigFile.h"
#include "engine/core/Exception.h"
#include "engine/core/Log.h"
#include "engine/core/LogLimiter.h"
#include "engine/network/NetworkAddress.h"
#include "engine/network/NetworkMessage.h"
#include "engine/session/Session.h"
#include "engine/session/SessionPlayer.h"
#include "game/host/match/BaseGameModeServer.h"
#include "game/host/match/ServerPlayer.h"
#include "game/shared/ClientRequest.h"
#include "game/shared/GameMessages.h"
#include "game/shared/GamePorts.h"
#include "game/shared/MaxNumPlayersChangedPayload.h"
#include "game/shared/PlayerChangeCityRequestPayload.h"
#include "game/shared/PlayerChangeReadyRequestPayload.h"
#include "game/shared/PlayerChangedCityPayload.h"
#include "game/shared/PlayerChangedReadyPayload.h"
#include "game/shared/PlayerHealthUpdatePayload.h"
#include "game/shared/PlayerIdPayload.h"
#include "game/shared/PlayerJoinAcceptedPayload.h"
#include "game/shared/PlayerJoinedPayload.h"
#include "game/shared/PlayerLeftPayload.h"
#include "game/shared/PlayerLockBoardPayload.h"
#include "game/shared/PlayerResourceUpdatePayload.h"
#include "game/shared/PlayerShieldUpdatePayload.h"
#include "game/shared/PlayerStateUpdatePayload.h"
#include "game/shared/PlayerUnlockBoardPayload.h"
#include "game/puzzle/BoardActionMessage.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace qv {

using tamsic::network::NetworkAddress;
using tamsic::network::NetworkMessage;
using tamsic::session::SessionPlayer;
using tamsic::util::log;
using tamsic::util::LogLevel;

namespace {

// Configuration slots are numbered from 0, so the keys read end in 0 to 3.
constexpr std::int32_t MASTER_SERVER_SLOTS = 4;

// The cast is not checked at run time, so whatever is put into m_players has to be a ServerPlayer;
// addPlayer's parameter type sees to that.
ServerPlayer& asServerPlayer(Player& player)
{
    // Every player in a game server's list is one of its server players.
    return static_cast<ServerPlayer&>(player);
}

} // namespace

// Handlers and session signals are connected before the session is created, and the game mode is
// stored only after that has worked. Until then m_gameMode is null, which the handlers that use it
// test for. If creation fails the exception leaves the constructor, so the destructor does not run
// and the mode has not yet been given this server.
GameServer::GameServer(
    const tamsic::util::ConfigFile& config, const Settings& settings, std::shared_ptr<BaseGameModeServer> gameMode)
    : GameNetBase(SESSION_VERSION),
      m_config(&config),
      m_hostName(settings.hostName),
      m_maxPlayers(settings.maxPlayers)
{
    // Registered with the raw message, not a payload type, because reading a board action needs
    // the sender's own board.
    addRequestHandler(msg::Game_PlayerBoardAction, RequestRight::AnyPlayer, "GameServer::onPlayerBoardAction()",
        [this](ServerPlayer& sender, const NetworkMessage& message) { onPlayerBoardAction(sender, message); });
    addRequestHandler<PlayerChangeCityRequestPayload>(RequestRight::PlayerInLobby,
        "GameServer::onPlayerChangeCityRequest()",
        [this](ServerPlayer& sender, const PlayerChangeCityRequestPayload& request) {
            onPlayerChangeCityRequest(sender, request);
        });
    addRequestHandler<PlayerChangeReadyRequestPayload>(RequestRight::PlayerInLobby,
        "GameServer::onPlayerChangeReadyRequest()",
        [this](ServerPlayer& sender, const PlayerChangeReadyRequestPayload& request) {
            onPlayerChangeReadyRequest(sender, request);
        });
    // A kick asked by a player who is not the host has a line of its own, a Trace, before the request is read.
    addRequestHandler(msg::Game_PlayerKickRequest, RequestRight::AnyPlayer, "GameServer::onPlayerKickRequest()",
        [this](ServerPlayer& sender, const NetworkMessage& message) {
            // Compared by address. While there is no host player the pointer is null, so every
            // kick request is refused.
            if (&sender != m_hostPlayer) {
                log(LogLevel::Trace,
                    "GameServer::onPlayerKickRequest() -  Invalid kick request, request from non host player.");
                return;
            }
            PlayerKickRequestPayload request;
            if (readClientRequest(message, request, "GameServer::onPlayerKickRequest()"))
                onPlayerKickRequest(request);
        });
    m_connections.push_back(m_session->playerLeft.connect(this, &GameServer::onSessionPlayerLeft));
    m_connections.push_back(m_session->gameStarted.connect(this, &GameServer::onSessionGameStarted));

    const std::int32_t facilitatorPort = readPunchthroughPort(config);
    if (!m_session->create({.sessionName = settings.gameName,
                            .password = settings.password,
                            .maxPlayers = m_maxPlayers,
                            .port = settings.port,
                            .facilitatorPort = facilitatorPort})) {
        log(LogLevel::Error, "GameServer::GameServer() - Unable to create server session");
        throw tamsic::util::Exception("ServerStartFailed");
    }
    if (settings.isPublic)
        registerMasterServers();

    // Without a game mode the server still hosts a session, but board actions and city changes are
    // dropped and start requests are ignored.
    m_gameMode = std::move(gameMode);
    if (!m_gameMode)
        return;
    m_gameMode->registerHandlers(*this);
    m_gameMode->createStats();
    // After the handlers and before any bot: the bots are given what the systems provide.
    m_gameMode->createGameSystems();
    // This copy is what sendJoinAccepted later gives to each joining player.
    m_gameMode->getGameSettings(m_gameSettings);
}

// Callers into the server are cut off first and the objects they use go last: the session
// callback, the game mode, the session itself, the signal connections, then the players.
GameServer::~GameServer()
{
    // Others may still hold the mode; the session must not call into it once the server is gone.
    m_session->setPropertiesCallback({});
    // Needed as well as the reset below: a mode held elsewhere lives on and has to let go of this
    // server.
    if (m_gameMode)
        m_gameMode->releaseServer();
    m_gameMode.reset();
    m_session->leave();
    // The players' connections go before the players and the session they point into.
    m_playerConnections.clear();
    // Points into m_players, so it is cleared before the list is.
    m_hostPlayer = nullptr;
    m_players.clear();
    m_session.reset();
}

// Slots with an empty address are skipped without ending the scan: with slots 0 and 2 filled, two
// servers are passed on. The port falls back to 0 when its key is absent.
void GameServer::registerMasterServers()
{
    std::vector<NetworkAddress> masterServers;
    for (std::int32_t i = 0; i < MASTER_SERVER_SLOTS; ++i) {
        const std::string number = std::to_string(i);
        std::string address = m_config->getValue("MasterServerAddress" + number, "");
        const auto port = m_config->getValue("MasterServerPort" + number, 0);
        if (!address.empty())
            masterServers.emplace_back(std::move(address), port);
    }
    m_session->registerPublicServer(masterServers);
}

// ---- update ----

void GameServer::addMessageHandler(
    std::uint32_t id, std::function<void(const tamsic::network::NetworkMessage&)> handler)
{
    m_session->addMessageHandler(id, std::move(handler));
}

void GameServer::update(float dt)
{
    // Advanced before the session is updated and before the pause test, so relay allowances are
    // measured against the current step even while the match is paused.
    m_time += dt;
    m_session->update(dt);
    // onSessionGameStarted only sets this flag; the start happens here, after the session's update
    // has returned. It is cleared before startGame, so one request gives one start. Being ahead of
    // the pause test, it also works in a paused match.
    if (m_pendingStart) {
        m_pendingStart = false;
        if (m_gameMode)
            m_gameMode->startGame();
    }
    if (m_paused)
        return;

    // A step may take players out of the list; the copy keeps the walk and each player valid.
    const std::vector<std::shared_ptr<Player>> players = m_players;
    // The round's state is read once, before the walk, so a round that ends halfway through still
    // updates the remaining players in this step.
    if (m_gameMode && m_gameMode->isRoundLive() && m_gameMode->isRoundRunning())
        for (const auto& player : players)
            asServerPlayer(*player).update(dt);
    // Not tied to the round's state, unlike the walk above. Bots are skipped because they have no
    // client whose actions would need running.
    for (const auto& player : players) {
        if (player->isBot())
            continue;
        // The board actions a client sent are run here: what they make the host log counts against him.
        ServerPlayer& client = asServerPlayer(*player);
        // Locked once per client. If the connection is gone there is no address to count against,
        // and the lines logged for his board stay unattributed.
        const auto connection = client.getConnection().lock();
        // Lives until the end of the loop body, so it covers this client's board and ends before
        // the next player's turn.
        const auto scope = connection ? m_session->countAgainst(connection->getAddress())
                                      : tamsic::util::LogLimiter::unattributed();
        client.updateServerBoard(dt);
    }
    // The mode comes last, so it sees the players and boards as this step left them.
    if (m_gameMode)
        m_gameMode->update(dt);
}

// ---- players ----

bool GameServer::addPlayer(std::shared_ptr<ServerPlayer> player)
{
    // Tested before anything is connected or stored, so a refused player leaves no trace in the
    // server.
    if (getPlayerById(player->getId()) != nullptr) {
        log(LogLevel::Error, "GameServer::addPlayer() - Player ", player->getName(), " already exists!");
        return false;
    }
    // The first player flagged as host keeps the place; a later one does not replace him. Once
    // removeFromList has cleared the pointer, the next host to be added can take it.
    if (m_hostPlayer == nullptr && player->isHost())
        m_hostPlayer = player.get();

    // Keyed by the player's address, so removeFromList and a kick can drop his connections on
    // their own.
    tamsic::util::ConnectionList& connections = m_playerConnections[player.get()];
    connections.push_back(player->resourceChanged.connect(this, &GameServer::onPlayerResourceChanged));
    connections.push_back(player->healthChanged.connect(this, &GameServer::onPlayerHealthChanged));
    connections.push_back(player->shieldChanged.connect(this, &GameServer::onPlayerShieldChanged));
    // Passed on through the server's own signal, so a listener connects once and hears the damage
    // of every player in the match.
    connections.push_back(player->damaged.connect(
        [this](std::uint8_t attacker, std::uint8_t target, std::int32_t healthDamage, std::int32_t health,
            std::int32_t shieldDamage,
            std::int32_t shield) { damaged.emit(attacker, target, healthDamage, health, shieldDamage, shield); }));
    connections.push_back(player->boardLockChanged.connect(this, &GameServer::onPlayerBoardLockChanged));
    connections.push_back(player->stateChanged.connect(this, &GameServer::onPlayerStateChanged));
    connections.push_back(player->readyChanged.connect(this, &GameServer::onPlayerReadyChanged));

    // The pointer is empty after the move into the list, so the player is reached through this
    // reference from here on.
    ServerPlayer& added = *player;
    m_players.push_back(std::move(player));
    // A bot has no session player, so the session is told of him separately; the kick of a bot
    // undoes this with removeBot.
    if (added.isBot())
        m_session->addBot();

    // The handlers are called directly to broadcast his starting health and shield. They ignore
    // the amount of the change, so 0 serves.
    onPlayerHealthChanged(added, 0);
    onPlayerShieldChanged(added, 0);
    send(makeMessage(PlayerJoinedPayload{.player = PlayerFields::of(added)}), SEND_MODE);
    return true;
}

// Has to be called before addPlayer. The player's record is appended after those in the list, so
// with two players in the match the message holds three records; once he is listed he would appear
// twice.
void GameServer::sendJoinAccepted(const ServerPlayer& player)
{
    const auto connection = player.getConnection().lock();
    if (!connection)
        return;
    PlayerJoinAcceptedPayload accepted{.settings = m_gameSettings, .limit = m_maxPlayers, .players = {}};
    for (const auto& other : m_players)
        accepted.players.push_back(PlayerFields::of(*other));
    accepted.players.push_back(PlayerFields::of(player));
    m_session->sendGameMessageToPlayer(*connection, makeMessage(std::move(accepted)), SEND_MODE);
}

ServerPlayer* GameServer::getPlayer(std::uint8_t id) const
{
    Player* const player = getPlayerById(id);
    return player != nullptr ? &asServerPlayer(*player) : nullptr;
}

ServerPlayer* GameServer::getPlayerAt(std::size_t index) const
{
    return &asServerPlayer(*GameNetBase::getPlayerAt(index));
}

// The pointers are valid only as long as the players stay in the match, so the result is for
// immediate use.
std::vector<ServerPlayer*> GameServer::getPlayers() const
{
    std::vector<ServerPlayer*> out;
    out.reserve(m_players.size());
    for (const auto& player : m_players)
        out.push_back(&asServerPlayer(*player));
    return out;
}

ServerPlayer* GameServer::getPlayerByConnection(const SessionPlayer* connection) const
{
    // This test keeps bots and disconnected players from matching: their connection locks to null,
    // which would equal a null argument.
    if (connection == nullptr)
        return nullptr;
    for (const auto& player : m_players) {
        ServerPlayer& serverPlayer = asServerPlayer(*player);
        if (serverPlayer.getConnection().lock().get() == connection)
            return &serverPlayer;
    }
    return nullptr;
}

// Goes from the sender's address to the session player and from there to the match player. Either
// step may find nothing, and the result is then null.
ServerPlayer* GameServer::getPlayerBySender(const NetworkMessage& message) const
{
    const auto sessionPlayer = m_session->findPlayerByAddress(message.getSender());
    return getPlayerByConnection(sessionPlayer.get());
}

// At MAX_PLAYERS the limit stays as it is. The new limit also goes into the records sent to
// players who join later.
void GameServer::increaseMaxNumPlayers()
{
    if (m_maxPlayers < MAX_PLAYERS)
        ++m_maxPlayers;
    send(makeMessage(MaxNumPlayersChangedPayload{.limit = m_maxPlayers}), SEND_MODE);
}

// Setting the present state again emits nothing, so listeners hear real changes only. The pause
// takes effect in update, after the session has been served.
void GameServer::setPaused(bool paused)
{
    if (paused == m_paused)
        return;
    m_paused = paused;
    pausedChanged.emit(paused);
}

// The list may hold the last reference, so the player can be destroyed here. A caller that still
// needs him afterwards must hold a shared pointer, as update and the kick do.
void GameServer::removeFromList(const ServerPlayer& player)
{
    m_playerConnections.erase(&player);
    if (m_hostPlayer == &player)
        m_hostPlayer = nullptr;
    std::erase_if(m_players, [&player](const std::shared_ptr<Player>& p) { return p.get() == &player; });
}

// ---- sending ----

void GameServer::send(const NetworkMessage& message, tamsic::network::SendMode mode, Delivery delivery)
{
    if (delivery == Delivery::Broadcast) {
        m_session->broadcastGameMessage(message, mode);
        return;
    }
    for (const auto& player : m_players)
        sendToPlayer(asServerPlayer(*player), message, mode);
}

void GameServer::sendToPlayer(const ServerPlayer& player, const NetworkMessage& message, tamsic::network::SendMode mode)
{
    // The locked pointer keeps the session player alive for the length of the send.
    if (const auto connection = player.getConnection().lock())
        m_session->sendGameMessageToPlayer(*connection, message, mode);
}

// ---- client requests ----

ServerPlayer* GameServer::requestSender(const NetworkMessage& message, RequestRight right, const char* handler) const
{
    // The sender may be null here; acceptClientSender judges that case together with the right.
    ServerPlayer* const sender = getPlayerBySender(message);
    return acceptClientSender(sender, m_hostPlayer, right, handler) ? sender : nullptr;
}

// Each sender has a separate allowance for each kind of relay, so spending the one for city
// changes leaves the one for ready changes untouched.
bool GameServer::takeRelay(ServerPlayer& sender, Relay relay, const char* handler)
{
    if (sender.getRelayAllowance(relay).take(m_time))
        return true;
    log(LogLevel::Warning, handler, " - request beyond the sender's allowance dropped: ", sender.getName());
    return false;
}

void GameServer::onPlayerBoardAction(ServerPlayer& sender, const NetworkMessage& message)
{
    // Tested before the message is read, so an action that arrives late, after the round has
    // stopped, is not parsed at all.
    if (!m_gameMode || !m_gameMode->isRoundRunning()) {
        log(LogLevel::Warning, "GameServer::onPlayerBoardAction() - board action outside a running round dropped: ",
            sender.getName());
        return;
    }
    Board* const board = sender.getBoard();
    if (board == nullptr) {
        log(LogLevel::Warning, "GameServer::onPlayerBoardAction() - board action for a player without a board dropped: ",
            sender.getName());
        return;
    }
    // The reader refuses what the board cannot take, with its own line; the server player applies
    // the match's rules to what it accepts.
    std::shared_ptr<BoardAction> action = BoardActionMessage::read(message, *board);
    if (!action)
        return;
    sender.receiveBoardAction(std::move(action));
}

// Nothing is sent here: the change of state raises readyChanged, and onPlayerReadyChanged does the
// broadcast.
void GameServer::onPlayerChangeReadyRequest(ServerPlayer& sender, const PlayerChangeReadyRequestPayload& request)
{
    if (request.ready == sender.isReady())
        return;
    if (!takeRelay(sender, Relay::Ready, "GameServer::onPlayerChangeReadyRequest()"))
        return;
    sender.setReady(request.ready);
}

void GameServer::onPlayerChangeCityRequest(ServerPlayer& sender, const PlayerChangeCityRequestPayload& request)
{
    const std::int32_t city = request.city;
    // The value -1 is refused outright and does not reach the game mode, which decides about the
    // rest.
    if (city == -1 || !m_gameMode || !m_gameMode->isSelectableCity(city)) {
        log(LogLevel::Warning, "GameServer::onPlayerChangeCityRequest() - city that cannot be picked dropped: ", city,
            ", player: ", sender.getName());
        return;
    }
    // The order matters: picking the present city again stops at the first test, so takeRelay is
    // not asked and no allowance is spent.
    if (city == sender.getCity() || !takeRelay(sender, Relay::City, "GameServer::onPlayerChangeCityRequest()"))
        return;
    sender.setCity(city);
    // Sent from here because addPlayer connects no signal for city changes, unlike the ready
    // state.
    send(makeMessage(PlayerChangedCityPayload{.id = sender.getId(), .city = city}), SEND_MODE);
}

// The host's right is not tested here but in the handler registered by the constructor, so another
// caller would have to test it first.
void GameServer::onPlayerKickRequest(const PlayerKickRequestPayload& request)
{
    ServerPlayer* const target = getPlayer(request.id);
    if (target == nullptr) {
        log(LogLevel::Warning, "GameServer::onPlayerKickRequest() - kick of a player who is not in the game dropped: ",
            static_cast<int>(request.id));
        return;
    }
    // Held until the player is out of every list.
    const std::shared_ptr<Player> keep = *std::find_if(
        m_players.begin(), m_players.end(), [target](const std::shared_ptr<Player>& p) { return p.get() == target; });
    // Cut before the removal starts, so changes to his values on the way out are no longer
    // broadcast.
    m_playerConnections.erase(target);

    const NetworkMessage kicked = makeMessage(PlayerKickedPayload{.id = target->getId()});
    const int id = target->getId();
    // A bot has no connection to close, so he is taken from the game mode, the list and the
    // session's bot count directly.
    if (target->isBot()) {
        send(kicked, SEND_MODE);
        if (m_gameMode)
            m_gameMode->removePlayer(*target);
        removeFromList(*target);
        m_session->removeBot();
        return;
    }

    log(LogLevel::Info, "GameServer::onPlayerKickRequest() - kick: ", target->getName(), ", id: ", id);
    // Sent while he is still connected, so that he can be told as well.
    send(kicked, SEND_MODE);
    // His own connection, not a name lookup: it names exactly the session player he plays from.
    if (const auto connection = target->getConnection().lock()) {
        log(LogLevel::Info, "GameServer::onPlayerKickRequest() - disconnecting: ", target->getName(), ", id: ", id);
        // The mode is told before the session drops him, while the connection can still be matched
        // to his player. The reason given is 0, unlike the 1 that onSessionPlayerLeft reads as a
        // lost connection.
        if (m_gameMode)
            m_gameMode->onPlayerLeft(connection, 0);
        m_session->removePlayer(connection);
    }
    // Does nothing if the session's playerLeft signal has already had him removed; the pointer
    // held above keeps the target valid in that case.
    removeFromList(*target);
}

// ---- session signals ----

void GameServer::onSessionPlayerLeft(const std::shared_ptr<SessionPlayer>& sessionPlayer, std::int32_t reason)
{
    // Null for a session player who is not in the match, such as one who leaves before he was
    // added; there is then nothing to announce.
    ServerPlayer* const player = getPlayerByConnection(sessionPlayer.get());
    if (player == nullptr)
        return;
    // Sent before the removal, which may destroy the player whose id it carries.
    send(makeMessage(PlayerLeftPayload{.id = player->getId(), .connectionLost = reason == 1}), SEND_MODE);
    removeFromList(*player);
}

// Only notes the request for the next pass through update. The conditions are tested here and not
// again there, and a second signal before that pass changes nothing.
void GameServer::onSessionGameStarted(const NetworkMessage&)
{
    if (!m_pendingStart && m_gameMode && m_gameMode->canStart() && !m_gameMode->isGameStarted())
        m_pendingStart = true;
}

// ---- player signals ----

void GameServer::onPlayerResourceChanged(Player& player, ResourceKind, std::int32_t)
{
    // All four amounts are sent whichever one changed, so a client can replace its values without
    // adding up differences.
    send(makeMessage(PlayerResourceUpdatePayload{.id = player.getId(),
             .attack = player.getResource(ResourceKind::Attack),
             .boost = player.getResource(ResourceKind::Boost),
             .defense = player.getResource(ResourceKind::Defense),
             .disrupt = player.getResource(ResourceKind::Disrupt)}),
        SEND_MODE);
}

// The clients get the new health before the server's own listeners hear of a death. playerKilled
// needs the in-round flag, so a player without health outside a round raises nothing; inside one,
// it is raised for each health change that leaves him dead.
void GameServer::onPlayerHealthChanged(Player& player, std::int32_t)
{
    send(makeMessage(PlayerHealthUpdatePayload{.id = player.getId(), .health = player.getHealth()}), SEND_MODE);
    if (player.isDead() && (player.getStateFlags() & PLAYER_STATE_IN_ROUND) != 0)
        playerKilled.emit(asServerPlayer(player));
}

// The maximum travels with the current shield, so one message covers a change of either.
void GameServer::onPlayerShieldChanged(Player& player, std::int32_t)
{
    send(makeMessage(PlayerShieldUpdatePayload{
             .id = player.getId(), .maxShield = player.getMaxShield(), .shield = player.getShield()}),
        SEND_MODE);
}

// Goes to the player himself and not to the others. Any axis other than 0 is sent as true, and the
// unlock message carries no axis.
void GameServer::onPlayerBoardLockChanged(Player& player, bool locked, std::uint8_t axis)
{
    const NetworkMessage message = locked ? makeMessage(PlayerLockBoardPayload{.axis = axis != 0})
                                          : makeMessage(PlayerUnlockBoardPayload{});
    sendToPlayer(asServerPlayer(player), message, SEND_MODE);
}

// Carries the complete set of flags, not the difference, so the latest message is enough to know
// the state.
void GameServer::onPlayerStateChanged(Player& player, std::int32_t flags)
{
    send(makeMessage(PlayerStateUpdatePayload{.id = player.getId(), .flags = flags}), SEND_MODE);
}

void GameServer::onPlayerReadyChanged(Player& player, bool ready)
{
    // The broadcast goes out first, so whatever a listener sends in answer to playerReadyChanged
    // follows it.
    send(makeMessage(PlayerChangedReadyPayload{.id = player.getId(), .ready = ready}), SEND_MODE);
    playerReadyChanged.emit(asServerPlayer(player));
}

} // namespace qv
