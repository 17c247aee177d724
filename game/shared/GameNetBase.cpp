/*
 * Builds and tears down the session and player list that host and client share, and finds players
 * by scanning that list from the front.
 */
#include "game/shared/GameNetBase.h"

#include "engine/session/Session.h"
#include "game/shared/Player.h"

namespace qv {

GameNetBase::GameNetBase(std::uint32_t sessionVersion)
    : m_session(std::make_shared<tamsic::session::Session>(sessionVersion))
{
}

GameNetBase::~GameNetBase()
{
    // The connections to the players go before the players they point into.
    m_playerConnections.clear();
    m_connections.clear();
    // Clearing drops only this list's share: a player also held elsewhere lives on, by now without
    // the connections released above.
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
    // The match is exact, so case and spaces count.
    for (const auto& player : m_players)
        if (player->getName() == name)
            return player.get();
    return nullptr;
}

} // namespace qv
