#include "game/client/core/GameClient.h"

#include "engine/core/Log.h"
#include "engine/network/NetworkMessage.h"
#include "engine/session/PayloadReader.h"
#include "engine/session/Session.h"
#include "game/shared/GameMessages.h"
#include "game/shared/Player.h"

#include <algorithm>
#include <array>
#include <bit>

namespace qv {

using tamsic::network::NetworkAddress;
using tamsic::network::NetworkMessage;
using tamsic::session::PayloadReader;
using tamsic::util::log;
using tamsic::util::LogLevel;

namespace {

constexpr std::size_t BOARD_BLOCK_BYTES = 24;

std::uint32_t getLittleEndian(const std::array<std::uint8_t, BOARD_BLOCK_BYTES>& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(bytes[at + i]) << (8 * i);
    return value;
}

// The settings record of a join; false when it is cut short or its location count does not fit.
bool readGameSettings(PayloadReader& reader, GameSettingsRecord& record)
{
    std::int32_t count = 0;
    if (!reader.readUInt8(record.gameModeType) || !reader.readInt32(record.modifiers)
        || !reader.readBool(record.singlePlayerGame) || !reader.readBool(record.hasBots)
        || !reader.readInt32(record.settingValue) || !reader.readInt32(count))
        return false;
    if (count < 0 || static_cast<std::size_t>(count) > reader.getBitsLeft() / 32)
        return false;
    record.settingList.resize(static_cast<std::size_t>(count));
    for (std::int32_t& location : record.settingList)
        if (!reader.readInt32(location))
            return false;

    std::array<std::uint8_t, BOARD_BLOCK_BYTES> block{};
    if (!reader.readBytes(block.data(), block.size()))
        return false;
    record.board.width = static_cast<std::int32_t>(getLittleEndian(block, 0));
    record.board.height = static_cast<std::int32_t>(getLittleEndian(block, 4));
    record.board.numElementsToCombo = static_cast<std::int32_t>(getLittleEndian(block, 8));
    record.board.fallSpeed = std::bit_cast<float>(getLittleEndian(block, 12));
    record.board.starElementDuration = std::bit_cast<float>(getLittleEndian(block, 16));
    record.board.chainsEnabled = block[20] != 0;
    return true;
}

bool isValidCity(std::int32_t city)
{
    return city >= -1 && city <= GameClient::MAX_CITY;
}

} // namespace

GameClient::GameClient(const Settings& settings)
{
    m_connections.push_back(m_session->joinFailed.connect(this, &GameClient::onJoinFailed));
    m_connections.push_back(m_session->sessionClosed.connect(this, &GameClient::onDisconnected));
    m_connections.push_back(m_session->gameStarted.connect([this](const NetworkMessage&) { gameStarted.emit(); }));

    const auto handle = [this](std::uint32_t id, void (GameClient::*handler)(const NetworkMessage&)) {
        m_session->addMessageHandler(id, [this, handler](const NetworkMessage& message) { (this->*handler)(message); });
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
    if (!m_session->join({.host = host,
                          .password = settings.password,
                          .playerName = settings.playerName,
                          .isHostPlayer = settings.isHostPlayer,
                          .facilitator = settings.facilitator})) {
        log(LogLevel::Error, "GameClient::GameClient() - Unable to join network address: ", host);
        m_joinFailedPending = true;
    }
}

GameClient::~GameClient()
{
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
        m_joinFailedPending = false;
        joinFailed.emit(JOIN_FAILED_CONNECTION);
    }
    m_session->update(dt);
}

void GameClient::send(const NetworkMessage& message, tamsic::network::SendMode mode)
{
    m_session->sendGameMessageToHost(message, mode);
}

void GameClient::addMessageHandler(std::uint32_t id, MessageHandler handler)
{
    m_session->addMessageHandler(id, std::move(handler));
}

void GameClient::sendKickRequest(std::uint8_t playerId)
{
    NetworkMessage message(msg::Game_PlayerKickRequest);
    message.writeInt8(static_cast<std::int8_t>(playerId));
    send(message, SEND_MODE);
}

void GameClient::requestGameStart()
{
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
    const auto clashes = [&player](const std::shared_ptr<Player>& other) {
        return other->getId() == player.getId() || other->getGlobeSlot() == player.getGlobeSlot();
    };
    const char* problem = nullptr;
    if (player.getGlobeSlot() < 0 || player.getGlobeSlot() >= MAX_PLAYERS)
        problem = "globe slot out of range";
    else if (!isValidCity(player.getCity()))
        problem = "city out of range";
    else if (std::any_of(m_players.begin(), m_players.end(), clashes) || std::any_of(pending.begin(), pending.end(), clashes))
        problem = "id or globe slot already taken";
    if (problem == nullptr)
        return true;
    log(LogLevel::Warning, "GameClient::", handler, "() - player ", player.getName(), " dropped: ", problem);
    return false;
}

void GameClient::onPlayerJoinAccepted(const NetworkMessage& message)
{
    if (m_localRecord) {
        log(LogLevel::Warning, "GameClient::onPlayerJoinAccepted() - already joined, second accept dropped");
        return;
    }
    PayloadReader reader(message);
    GameSettingsRecord settings;
    std::int32_t limit = 0;
    std::int32_t count = 0;
    if (!readGameSettings(reader, settings) || !reader.readInt32(limit) || !reader.readInt32(count)) {
        log(LogLevel::Warning, "GameClient::onPlayerJoinAccepted() - short message dropped");
        return;
    }
    if (limit < 1 || limit > MAX_PLAYERS || count < 1 || count > limit) {
        log(LogLevel::Warning, "GameClient::onPlayerJoinAccepted() - player limit ", limit, " or count ", count,
            " out of range, message dropped");
        return;
    }
    std::vector<std::shared_ptr<Player>> players;
    for (std::int32_t i = 0; i < count; ++i) {
        std::shared_ptr<Player> player = readPlayer(reader);
        if (!player) {
            log(LogLevel::Warning, "GameClient::onPlayerJoinAccepted() - short message dropped");
            return;
        }
        if (!isPlayerAcceptable(*player, players, "onPlayerJoinAccepted"))
            return;
        players.push_back(std::move(player));
    }

    m_maxNumPlayers = limit;
    m_players.insert(m_players.end(), players.begin(), players.end());
    m_localRecord = m_players.back();
    m_localPlayer = m_localRecord.get();
    joinAccepted.emit(settings);
    // A slot may take players out of the list; the copy keeps the walk valid.
    for (auto it = players.rbegin(); it != players.rend(); ++it)
        playerAdded.emit(**it);
}

void GameClient::onPlayerJoined(const NetworkMessage& message)
{
    if (!m_localRecord)
        return;
    PayloadReader reader(message);
    std::shared_ptr<Player> player = readPlayer(reader);
    if (!player) {
        log(LogLevel::Warning, "GameClient::onPlayerJoined() - short message dropped");
        return;
    }
    // The host announces a player to everyone, the player himself included, who already has him.
    if (getPlayerById(player->getId()) != nullptr)
        return;
    if (!isPlayerAcceptable(*player, {}, "onPlayerJoined"))
        return;
    m_players.push_back(player);
    playerAdded.emit(*player);
}

Player* GameClient::readListedPlayer(PayloadReader& reader, const char* handler) const
{
    std::uint8_t id = 0;
    if (!reader.readUInt8(id)) {
        log(LogLevel::Warning, "GameClient::", handler, "() - short message dropped");
        return nullptr;
    }
    return getPlayerById(id);
}

void GameClient::removePlayer(Player& player, PlayerDeparture departure)
{
    // The record lives until the end of this call, whoever else lets go of it in a slot.
    const auto it = std::find_if(
        m_players.begin(), m_players.end(), [&player](const std::shared_ptr<Player>& p) { return p.get() == &player; });
    const std::shared_ptr<Player> held = *it;
    playerRemoved.emit(player, departure);
    m_playerConnections.erase(&player);
    std::erase(m_players, held);
    if (m_localPlayer == &player)
        m_localPlayer = nullptr;
}

void GameClient::onPlayerLeft(const NetworkMessage& message)
{
    PayloadReader reader(message);
    Player* const player = readListedPlayer(reader, "onPlayerLeft");
    bool connectionLost = false;
    if (player == nullptr)
        return;
    if (!reader.readBool(connectionLost)) {
        log(LogLevel::Warning, "GameClient::onPlayerLeft() - short message dropped");
        return;
    }
    removePlayer(*player, connectionLost ? PlayerDeparture::ConnectionLost : PlayerDeparture::Left);
}

void GameClient::onPlayerKicked(const NetworkMessage& message)
{
    PayloadReader reader(message);
    if (Player* const player = readListedPlayer(reader, "onPlayerKicked"))
        removePlayer(*player, PlayerDeparture::Kicked);
}

void GameClient::onPlayerChangedCity(const NetworkMessage& message)
{
    PayloadReader reader(message);
    Player* const player = readListedPlayer(reader, "onPlayerChangedCity");
    std::int32_t city = 0;
    if (player == nullptr)
        return;
    if (!reader.readInt32(city)) {
        log(LogLevel::Warning, "GameClient::onPlayerChangedCity() - short message dropped");
        return;
    }
    if (!isValidCity(city)) {
        log(LogLevel::Warning, "GameClient::onPlayerChangedCity() - city ", city, " out of range, message dropped");
        return;
    }
    player->setCity(city);
}

void GameClient::onPlayerChangedReady(const NetworkMessage& message)
{
    PayloadReader reader(message);
    Player* const player = readListedPlayer(reader, "onPlayerChangedReady");
    bool ready = false;
    if (player == nullptr)
        return;
    if (!reader.readBool(ready)) {
        log(LogLevel::Warning, "GameClient::onPlayerChangedReady() - short message dropped");
        return;
    }
    player->setReady(ready);
}

void GameClient::onPlayerResourceUpdate(const NetworkMessage& message)
{
    PayloadReader reader(message);
    Player* const player = readListedPlayer(reader, "onPlayerResourceUpdate");
    std::int32_t attack = 0;
    std::int32_t boost = 0;
    std::int32_t defense = 0;
    std::int32_t disrupt = 0;
    if (player == nullptr)
        return;
    if (!reader.readInt32(attack) || !reader.readInt32(boost) || !reader.readInt32(defense)
        || !reader.readInt32(disrupt)) {
        log(LogLevel::Warning, "GameClient::onPlayerResourceUpdate() - short message dropped");
        return;
    }
    player->setResource(ResourceKind::Attack, attack);
    player->setResource(ResourceKind::Boost, boost);
    player->setResource(ResourceKind::Defense, defense);
    player->setResource(ResourceKind::Disrupt, disrupt);
}

void GameClient::onPlayerHealthUpdate(const NetworkMessage& message)
{
    PayloadReader reader(message);
    Player* const player = readListedPlayer(reader, "onPlayerHealthUpdate");
    std::int32_t health = 0;
    if (player == nullptr)
        return;
    if (!reader.readInt32(health)) {
        log(LogLevel::Warning, "GameClient::onPlayerHealthUpdate() - short message dropped");
        return;
    }
    player->setHealth(health);
}

void GameClient::onPlayerShieldUpdate(const NetworkMessage& message)
{
    PayloadReader reader(message);
    Player* const player = readListedPlayer(reader, "onPlayerShieldUpdate");
    std::int32_t maxShield = 0;
    std::int32_t shield = 0;
    if (player == nullptr)
        return;
    if (!reader.readInt32(maxShield) || !reader.readInt32(shield)) {
        log(LogLevel::Warning, "GameClient::onPlayerShieldUpdate() - short message dropped");
        return;
    }
    if (maxShield < 0) {
        log(LogLevel::Warning, "GameClient::onPlayerShieldUpdate() - maximum shield ", maxShield,
            " out of range, message dropped");
        return;
    }
    player->setMaxShield(maxShield);
    player->setShield(shield);
}

void GameClient::onPlayerStateUpdate(const NetworkMessage& message)
{
    PayloadReader reader(message);
    Player* const player = readListedPlayer(reader, "onPlayerStateUpdate");
    std::int32_t flags = 0;
    if (player == nullptr)
        return;
    if (!reader.readInt32(flags)) {
        log(LogLevel::Warning, "GameClient::onPlayerStateUpdate() - short message dropped");
        return;
    }
    player->setStateFlags(flags);
}

void GameClient::onPlayerLockBoard(const NetworkMessage& message)
{
    PayloadReader reader(message);
    bool axis = false;
    if (!reader.readBool(axis)) {
        log(LogLevel::Warning, "GameClient::onPlayerLockBoard() - short message dropped");
        return;
    }
    if (m_localPlayer != nullptr)
        m_localPlayer->setBoardLock(true, axis ? 1 : 0);
}

void GameClient::onPlayerUnlockBoard(const NetworkMessage&)
{
    if (m_localPlayer != nullptr)
        m_localPlayer->setBoardLock(false, 0);
}

void GameClient::onMaxNumPlayersChanged(const NetworkMessage& message)
{
    PayloadReader reader(message);
    std::int32_t limit = 0;
    if (!reader.readInt32(limit)) {
        log(LogLevel::Warning, "GameClient::onMaxNumPlayersChanged() - short message dropped");
        return;
    }
    if (limit < 1 || limit > MAX_PLAYERS) {
        log(LogLevel::Warning, "GameClient::onMaxNumPlayersChanged() - limit ", limit, " out of range, message dropped");
        return;
    }
    m_maxNumPlayers = limit;
}

} // namespace qv
