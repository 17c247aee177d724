/*
 * Owns the network session and the list of players, finds players by scanning that list, and turns
 * one player into message fields and back. The lookups return borrowed pointers, good only while
 * the player stays in the list. writePlayer and readPlayer form one format without field tags, so
 * a change to one needs the same change in the other.
 */
#include "game/match/GameNetBase.h"

#include "engine/network/NetworkMessage.h"
#include "engine/session/Session.h"
#include "game/match/common/Player.h"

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
    // Drops only this object's reference; the session itself lives on while another shared pointer
    // holds it.
    m_session.reset();
}

void GameNetBase::update(float dt)
{
    m_session->update(dt);
}

// Null when no player has the id, so callers must check before using the result.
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

// The match is exact; if two players share a name, the one earlier in the list is returned.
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
    // The id travels as one byte. Read back as signed, 200 becomes -56, and the cast in readPlayer
    // restores 200.
    message.writeInt8(player.getId());
    message.writeInt32(player.getGlobeSlot());
    message.writeInt32(player.getCity());
    message.writeBool(player.isReady());
    message.writeInt32(player.getHealth());
    message.writeInt32(player.getShield());
    message.writeInt32(player.getResource(RESOURCE_ATTACK));
    message.writeInt32(player.getResource(RESOURCE_BOOST));
    message.writeInt32(player.getResource(RESOURCE_DEFENSE));
    message.writeInt32(player.getResource(RESOURCE_DISRUPT));
    message.writeBool(player.isHost());
    message.writeBool(player.isBot());
    message.writeInt32(player.getStateFlags());
}

std::unique_ptr<Player> GameNetBase::readPlayer(const NetworkMessage& message)
{
    // Each value is read in its own statement because the order in which function arguments are
    // evaluated is not fixed; reads placed inside the constructor call could take the fields in
    // the wrong order.
    std::wstring name = message.readWString();
    const auto id = static_cast<std::uint8_t>(message.readInt8());
    const std::int32_t globeSlot = message.readInt32();
    const std::int32_t city = message.readInt32();
    const bool ready = message.readBool();
    const std::int32_t health = message.readInt32();
    const std::int32_t shield = message.readInt32();
    const std::int32_t attack = message.readInt32();
    const std::int32_t boost = message.readInt32();
    const std::int32_t defense = message.readInt32();
    const std::int32_t disrupt = message.readInt32();
    const bool isHost = message.readBool();
    const bool isBot = message.readBool();
    const std::int32_t stateFlags = message.readInt32();

    // The host and bot flags come late in the message but are constructor arguments, so the player
    // is built after the reads.
    auto player = std::make_unique<Player>(std::move(name), id, globeSlot, isHost, isBot);
    player->setCity(city);
    player->setHealth(health);
    player->setShield(shield);
    player->setReady(ready);
    player->setStateFlags(stateFlags);
    player->setResource(RESOURCE_ATTACK, attack);
    player->setResource(RESOURCE_BOOST, boost);
    player->setResource(RESOURCE_DEFENSE, defense);
    player->setResource(RESOURCE_DISRUPT, disrupt);
    return player;
}

} // namespace qv
