#include "game/shared/GameNetBase.h"

#include "engine/core/SafeText.h"
#include "engine/network/NetworkMessage.h"
#include "engine/session/PayloadReader.h"
#include "engine/session/Session.h"
#include "game/shared/Player.h"

namespace qv {

using tamsic::network::NetworkMessage;

GameNetBase::GameNetBase(std::uint32_t sessionVersion)
    : m_session(std::make_shared<tamsic::session::Session>(sessionVersion))
{
}

GameNetBase::~GameNetBase()
{
    // The connections to the players go before the players they point into.
    m_playerConnections.clear();
    m_connections.clear();
    m_players.clear();
    m_session.reset();
}

void GameNetBase::update(float dt)
{
    m_session->update(dt);
}

Player* GameNetBase::getPlayerById(std::uint8_t id) const
{
    for (const auto& player : m_players)
        if (player->getId() == id)
            return player.get();
    return nullptr;
}

Player* GameNetBase::getPlayerByGlobeSlot(std::int32_t globeSlot) const
{
    for (const auto& player : m_players)
        if (player->getGlobeSlot() == globeSlot)
            return player.get();
    return nullptr;
}

Player* GameNetBase::getPlayerByName(const std::wstring& name) const
{
    for (const auto& player : m_players)
        if (player->getName() == name)
            return player.get();
    return nullptr;
}

void GameNetBase::writePlayer(const Player& player, NetworkMessage& message)
{
    message.writeWString(player.getName());
    message.writeInt8(player.getId());
    message.writeInt32(player.getGlobeSlot());
    message.writeInt32(player.getCity());
    message.writeBool(player.isReady());
    message.writeInt32(player.getHealth());
    message.writeInt32(player.getShield());
    message.writeInt32(player.getResource(ResourceKind::Attack));
    message.writeInt32(player.getResource(ResourceKind::Boost));
    message.writeInt32(player.getResource(ResourceKind::Defense));
    message.writeInt32(player.getResource(ResourceKind::Disrupt));
    message.writeBool(player.isHost());
    message.writeBool(player.isBot());
    message.writeInt32(player.getStateFlags());
}

namespace {

// One player record as it travels, before it becomes a player.
struct PlayerFields {
    std::wstring name;
    std::uint8_t id = 0;
    std::int32_t globeSlot = 0;
    std::int32_t city = 0;
    bool ready = false;
    std::int32_t health = 0;
    std::int32_t shield = 0;
    std::int32_t attack = 0;
    std::int32_t boost = 0;
    std::int32_t defense = 0;
    std::int32_t disrupt = 0;
    bool isHost = false;
    bool isBot = false;
    std::int32_t stateFlags = 0;
};

std::unique_ptr<Player> makePlayer(const PlayerFields& fields)
{
    // The host cleans the names it admits; a host that did not is held to the same rule here.
    auto player = std::make_unique<Player>(tamsic::util::cleanPeerText(fields.name), fields.id, fields.globeSlot,
        fields.isHost ? Player::Seat::Host : Player::Seat::Guest,
        fields.isBot ? Player::Kind::Bot : Player::Kind::Human);
    player->setCity(fields.city);
    player->setHealth(fields.health);
    player->setShield(fields.shield);
    player->setReady(fields.ready);
    player->setStateFlags(fields.stateFlags);
    player->setResource(ResourceKind::Attack, fields.attack);
    player->setResource(ResourceKind::Boost, fields.boost);
    player->setResource(ResourceKind::Defense, fields.defense);
    player->setResource(ResourceKind::Disrupt, fields.disrupt);
    return player;
}

} // namespace

std::unique_ptr<Player> GameNetBase::readPlayer(const NetworkMessage& message)
{
    PlayerFields fields;
    fields.name = message.readWString();
    fields.id = static_cast<std::uint8_t>(message.readInt8());
    fields.globeSlot = message.readInt32();
    fields.city = message.readInt32();
    fields.ready = message.readBool();
    fields.health = message.readInt32();
    fields.shield = message.readInt32();
    fields.attack = message.readInt32();
    fields.boost = message.readInt32();
    fields.defense = message.readInt32();
    fields.disrupt = message.readInt32();
    fields.isHost = message.readBool();
    fields.isBot = message.readBool();
    fields.stateFlags = message.readInt32();
    return makePlayer(fields);
}

std::unique_ptr<Player> GameNetBase::readPlayer(tamsic::session::PayloadReader& reader)
{
    PlayerFields f;
    const bool complete = reader.readWString(f.name, MAX_RECORD_NAME_UNITS) && reader.readUInt8(f.id)
        && reader.readInt32(f.globeSlot) && reader.readInt32(f.city) && reader.readBool(f.ready)
        && reader.readInt32(f.health) && reader.readInt32(f.shield) && reader.readInt32(f.attack)
        && reader.readInt32(f.boost) && reader.readInt32(f.defense) && reader.readInt32(f.disrupt)
        && reader.readBool(f.isHost) && reader.readBool(f.isBot) && reader.readInt32(f.stateFlags);
    if (!complete)
        return nullptr;
    return makePlayer(f);
}

} // namespace qv
