/*
 * Keeps a client's copy of the match in step with its host. The constructor hooks up the session's
 * signals and a handler per message id, then starts the join; from there update() drives the
 * session. A handler reads its payload, gives up if that fails, finds the player by id and sets
 * the new values, ignoring ids it does not know. The join accept has to come first, since it fills
 * the list and sets the local player. After that, joins and departures change the list and are
 * passed on as signals.
 */
#include "game/client/core/GameClient.h"

#include "engine/core/Log.h"
#include "engine/network/NetworkMessage.h"
#include "engine/session/Session.h"
#include "game/client/core/HostPayload.h"
#include "game/shared/GameMessages.h"
#include "game/shared/MaxNumPlayersChangedPayload.h"
#include "game/shared/Player.h"
#include "game/shared/PlayerChangedCityPayload.h"
#include "game/shared/PlayerChangedReadyPayload.h"
#include "game/shared/PlayerHealthUpdatePayload.h"
#include "game/shared/PlayerJoinAcceptedPayload.h"
#include "game/shared/PlayerJoinedPayload.h"
#include "game/shared/PlayerKickRequestPayload.h"
#include "game/shared/PlayerKickedPayload.h"
#include "game/shared/PlayerLeftPayload.h"
#include "game/shared/PlayerLockBoardPayload.h"
#include "game/shared/PlayerResourceUpdatePayload.h"
#include "game/shared/PlayerShieldUpdatePayload.h"
#include "game/shared/PlayerStateUpdatePayload.h"
#include "game/shared/PlayerUnlockBoardPayload.h"
#include "game/shared/RecordStream.h"

#include <algorithm>

namespace qv {

using tamsic::network::NetworkAddress;
using tamsic::network::NetworkMessage;
using tamsic::util::log;
using tamsic::util::LogLevel;

GameClient::GameClient(const Settings& settings) : m_logLimiter(settings.logClock, LogLevel::Warning)
{
    m_connections.push_back(m_session->joinFailed.connect(this, &GameClient::onJoinFailed));
    m_connections.push_back(m_session->sessionClosed.connect(this, &GameClient::onDisconnected));
    // The start message itself is not passed on; listeners learn only that the game has started.
    m_connections.push_back(m_session->gameStarted.connect([this](const NetworkMessage&) { gameStarted.emit(); }));

    // Goes through addMessageHandler() rather than straight to the session, so the client's own
    // handlers also run inside the log limiter's scope.
    const auto handle = [this](std::uint32_t id, void (GameClient::*handler)(const NetworkMessage&)) {
        addMessageHandler(id, [this, handler](const NetworkMessage& message) { (this->*handler)(message); });
    };
    handle(msg::Game_PlayerJoinAccepted, &GameClient::onPlayerJoinAccepted);
    handle(msg::Game_PlayerJoined, &GameClient::onPlayerJoined);
    handle(msg::Game_PlayerLeft, &GameClient::onPlayerLeft);
    handle(msg::Game_PlayerKicked, &GameClient::onPlayerKicked);
    handle(msg::Game_PlayerChangedCity, &GameClient::onPlayerChangedCity);
    handle(msg::Game_PlayerChangedReady, &GameClient::onPlayerChangedReady);
    handle(msg::Game_PlayerResourceUpdate, &GameClient::onPlayerResourceUpdate);
    handle(msg::Game_PlayerHealthUpdate, &GameClient::onPlayerHealthUpdate);
    handle(msg::Game_PlayerShieldUpdate, &GameClient::onPlayerShieldUpdate);
    handle(msg::Game_PlayerStateUpdate, &GameClient::onPlayerStateUpdate);
    handle(msg::Game_PlayerLockBoard, &GameClient::onPlayerLockBoard);
    handle(msg::Game_PlayerUnlockBoard, &GameClient::onPlayerUnlockBoard);
    handle(msg::Game_MaxNumPlayersChanged, &GameClient::onMaxNumPlayersChanged);

    const NetworkAddress host(settings.host, settings.port);
    log(LogLevel::Info, "GameClient::GameClient() - host address: ", host, ", facilitator address:", settings.facilitator);
    // Comes after the handlers and connections above, so nothing the join brings in can find them
    // missing.
    if (!m_session->join({.host = host,
                          .password = settings.password,
                          .playerName = settings.playerName,
                          .isHostPlayer = settings.isHostPlayer,
                          .facilitator = settings.facilitator})) {
        log(LogLevel::Error, "GameClient::GameClient() - Unable to join network address: ", host);
        // Nobody can be connected to joinFailed while the constructor still runs, so the failure
        // waits for the first update().
        m_joinFailedPending = true;
    }
}

GameClient::~GameClient()
{
    // The session's signals are cut before leave(), so closing the session cannot raise joinFailed
    // or disconnected from a half-destroyed client. The players go only after the session has been
    // let go, and their connections, which are keyed by player address, go before them.
    m_connections.clear();
    m_session->leave();
    m_session.reset();
    m_playerConnections.clear();
    m_localPlayer = nullptr;
    m_players.clear();
    m_localRecord.reset();
}

void GameClient::update(float dt)
{
    if (m_joinFailedPending) {
        // Cleared before the signal, so a slot that calls update() again does not report the same
        // failure twice.
        m_joinFailedPending = false;
        joinFailed.emit(JOIN_FAILED_CONNECTION);
    }
    m_session->update(dt);
    m_logLimiter.flushDue();
}

void GameClient::send(const NetworkMessage& message, tamsic::network::SendMode mode)
{
    m_session->sendGameMessageToHost(message, mode);
}

void GameClient::addMessageHandler(std::uint32_t id, MessageHandler handler)
{
    m_session->addMessageHandler(id, [this, handler = std::move(handler)](const NetworkMessage& message) {
        // The scope lasts as long as the handler call, so whatever the handler logs is counted
        // under the host's name.
        const auto scope = m_logLimiter.scope(HOST_SOURCE);
        handler(message);
    });
}

void GameClient::sendKickRequest(std::uint8_t playerId)
{
    // This only asks. The player stays in the list until the host's kicked message reaches
    // onPlayerKicked().
    const NetworkMessage message = makeMessage(PlayerKickRequestPayload{.id = playerId});
    send(message, SEND_MODE);
}

void GameClient::requestGameStart()
{
    // The gameStarted signal is not raised here but when the session reports the start.
    m_session->requestGameStart();
}

void GameClient::onJoinFailed(std::int32_t reason)
{
    joinFailed.emit(reason);
}

void GameClient::onDisconnected(std::int32_t reason)
{
    disconnected.emit(reason);
}

// ---- the player list ----

bool GameClient::isPlayerAcceptable(
    const Player& player, const std::vector<std::shared_ptr<Player>>& pending, const char* handler) const
{
    // Either match is enough: with id 2 in slot 1 already listed, a new id 3 in slot 1 is refused,
    // and so is a new id 2 in slot 4.
    const auto clashes = [&player](const std::shared_ptr<Player>& other) {
        return other->getId() == player.getId() || other->getGlobeSlot() == player.getGlobeSlot();
    };
    if (std::none_of(m_players.begin(), m_players.end(), clashes) && std::none_of(pending.begin(), pending.end(), clashes))
        return true;
    log(LogLevel::Warning, "GameClient::", handler, "() - player ", player.getName(),
        " dropped: id or globe slot already taken");
    return false;
}

void GameClient::onPlayerJoinAccepted(const NetworkMessage& message)
{
    // Tests the record and not m_localPlayer, because the record outlives the local player's
    // removal; a second accept is refused even then.
    if (m_localRecord) {
        log(LogLevel::Warning, "GameClient::onPlayerJoinAccepted() - already joined, second accept dropped");
        return;
    }
    PlayerJoinAcceptedPayload accepted;
    if (!readHostPayload(message, accepted, "GameClient::onPlayerJoinAccepted()", LogLevel::Warning))
        return;
    // Players are gathered here first, so one clash drops the whole accept and leaves the list,
    // the limit and the local player as they were.
    std::vector<std::shared_ptr<Player>> players;
    for (const PlayerFields& fields : accepted.players) {
        std::shared_ptr<Player> player = fields.makePlayer();
        if (!isPlayerAcceptable(*player, players, "onPlayerJoinAccepted"))
            return;
        players.push_back(std::move(player));
    }

    m_maxNumPlayers = accepted.limit;
    m_players.insert(m_players.end(), players.begin(), players.end());
    // The last player of the accept is the local one. With ids 4, 7, 2 the local player is 2, and
    // the walk below announces 2, 7, 4, so he comes first.
    m_localRecord = m_players.back();
    m_localPlayer = m_localRecord.get();
    // Raised once the list, limit and local player are all set, so a slot sees the complete match,
    // and before any playerAdded.
    joinAccepted.emit(accepted.settings);
    // A slot may take players out of the list; the copy keeps the walk valid.
    for (auto it = players.rbegin(); it != players.rend(); ++it)
        playerAdded.emit(**it);
}

void GameClient::onPlayerJoined(const NetworkMessage& message)
{
    // Joins that come before the accept are dropped, as there is no list yet to add them to.
    if (!m_localRecord)
        return;
    PlayerJoinedPayload joined;
    if (!readHostPayload(message, joined, "GameClient::onPlayerJoined()", LogLevel::Warning))
        return;
    // The host announces a player to everyone, the player himself included, who already has him.
    if (getPlayerById(joined.player.id) != nullptr)
        return;
    std::shared_ptr<Player> player = joined.player.makePlayer();
    if (!isPlayerAcceptable(*player, {}, "onPlayerJoined"))
        return;
    // Listed before the signal, so slots already find the new player in the list.
    m_players.push_back(player);
    playerAdded.emit(*player);
}

void GameClient::removePlayer(Player& player, PlayerDeparture departure)
{
    // The record lives until the end of this call, whoever else lets go of it in a slot.
    const auto it = std::find_if(
        m_players.begin(), m_players.end(), [&player](const std::shared_ptr<Player>& p) { return p.get() == &player; });
    // The player must be in the list, since the search result is used without a check; callers
    // pass one they have just looked up by id.
    const std::shared_ptr<Player> held = *it;
    // During the signal the player is still listed and, if he is the local one, still returned by
    // getLocalPlayer(), so slots can tell who is leaving.
    playerRemoved.emit(player, departure);
    m_playerConnections.erase(&player);
    // Erases by value because a slot may have changed the list, which would leave the iterator
    // from the search invalid.
    std::erase(m_players, held);
    if (m_localPlayer == &player)
        m_localPlayer = nullptr;
}

void GameClient::onPlayerLeft(const NetworkMessage& message)
{
    PlayerLeftPayload left;
    if (!readHostPayload(message, left, "GameClient::onPlayerLeft()", LogLevel::Warning))
        return;
    // An unknown id, such as a player already removed, is ignored without a log line.
    if (Player* const player = getPlayerById(left.id))
        removePlayer(*player, left.connectionLost ? PlayerDeparture::ConnectionLost : PlayerDeparture::Left);
}

void GameClient::onPlayerKicked(const NetworkMessage& message)
{
    PlayerKickedPayload kicked;
    if (!readHostPayload(message, kicked, "GameClient::onPlayerKicked()", LogLevel::Warning))
        return;
    if (Player* const player = getPlayerById(kicked.id))
        removePlayer(*player, PlayerDeparture::Kicked);
}

void GameClient::onPlayerChangedCity(const NetworkMessage& message)
{
    PlayerChangedCityPayload changed;
    if (!readHostPayload(message, changed, "GameClient::onPlayerChangedCity()", LogLevel::Warning))
        return;
    if (Player* const player = getPlayerById(changed.id))
        player->setCity(changed.city);
}

void GameClient::onPlayerChangedReady(const NetworkMessage& message)
{
    PlayerChangedReadyPayload changed;
    if (!readHostPayload(message, changed, "GameClient::onPlayerChangedReady()", LogLevel::Warning))
        return;
    if (Player* const player = getPlayerById(changed.id))
        player->setReady(changed.ready);
}

void GameClient::onPlayerResourceUpdate(const NetworkMessage& message)
{
    PlayerResourceUpdatePayload update;
    if (!readHostPayload(message, update, "GameClient::onPlayerResourceUpdate()", LogLevel::Warning))
        return;
    Player* const player = getPlayerById(update.id);
    if (player == nullptr)
        return;
    // The kinds are set one after another, so code that reacts to the first call still sees the
    // old amounts of the other three.
    player->setResource(ResourceKind::Attack, update.attack);
    player->setResource(ResourceKind::Boost, update.boost);
    player->setResource(ResourceKind::Defense, update.defense);
    player->setResource(ResourceKind::Disrupt, update.disrupt);
}

void GameClient::onPlayerHealthUpdate(const NetworkMessage& message)
{
    PlayerHealthUpdatePayload update;
    if (!readHostPayload(message, update, "GameClient::onPlayerHealthUpdate()", LogLevel::Warning))
        return;
    if (Player* const player = getPlayerById(update.id))
        player->setHealth(update.health);
}

void GameClient::onPlayerShieldUpdate(const NetworkMessage& message)
{
    PlayerShieldUpdatePayload update;
    if (!readHostPayload(message, update, "GameClient::onPlayerShieldUpdate()", LogLevel::Warning))
        return;
    Player* const player = getPlayerById(update.id);
    if (player == nullptr)
        return;
    // The maximum goes first so that a growing shield fits under it: from 50 of 50 to 80 of 100,
    // the step between is 50 of 100 and not 80 of 50.
    player->setMaxShield(update.maxShield);
    player->setShield(update.shield);
}

void GameClient::onPlayerStateUpdate(const NetworkMessage& message)
{
    PlayerStateUpdatePayload update;
    if (!readHostPayload(message, update, "GameClient::onPlayerStateUpdate()", LogLevel::Warning))
        return;
    // The message carries the flags as one value, which is handed over whole rather than flag by
    // flag.
    if (Player* const player = getPlayerById(update.id))
        player->setStateFlags(update.flags);
}

void GameClient::onPlayerLockBoard(const NetworkMessage& message)
{
    PlayerLockBoardPayload lock;
    if (!readHostPayload(message, lock, "GameClient::onPlayerLockBoard()", LogLevel::Warning))
        return;
    // Board locks name no player and apply to the local one. He is null before the accept and
    // after his removal, and the lock is then dropped.
    if (m_localPlayer != nullptr)
        m_localPlayer->setBoardLock(true, lock.axis ? 1 : 0);
}

void GameClient::onPlayerUnlockBoard(const NetworkMessage& message)
{
    PlayerUnlockBoardPayload unlock;
    // The payload is read before the local player is tested, so an unreadable message is refused
    // in either case. Unlocking also puts the axis back to 0.
    if (readHostPayload(message, unlock, "GameClient::onPlayerUnlockBoard()", LogLevel::Warning) && m_localPlayer != nullptr)
        m_localPlayer->setBoardLock(false, 0);
}

void GameClient::onMaxNumPlayersChanged(const NetworkMessage& message)
{
    MaxNumPlayersChangedPayload changed;
    // The limit changes only after a successful read, and no signal follows; whoever needs it asks
    // getMaxNumPlayers().
    if (readHostPayload(message, changed, "GameClient::onMaxNumPlayersChanged()", LogLevel::Warning))
        m_maxNumPlayers = changed.limit;
}

} // namespace qv
