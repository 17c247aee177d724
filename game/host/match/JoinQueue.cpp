/*
 * Keeps admitted players waiting until they enter the match or leave. Expired entries are dropped
 * at the start of each admission, and then a player is refused, removed from the session as
 * surplus, or queued with a slot. The map compares keys by ownership, so an entry can still be
 * ordered and erased after its session player is gone.
 */
#include "game/host/match/JoinQueue.h"

#include "engine/core/Log.h"
#include "engine/session/Session.h"
#include "engine/session/SessionPlayer.h"
#include "game/host/match/GameServer.h"
#include "game/host/match/ServerPlayer.h"
#include "game/shared/GlobeSlots.h"

#include <algorithm>

namespace qv {

using tamsic::session::SessionPlayer;
using tamsic::util::log;
using tamsic::util::LogLevel;

std::int32_t JoinQueue::findFreeGlobeSlot(std::int32_t maxPlayers, const std::vector<ServerPlayer*>& players) const
{
    // A slot is taken if a match player or a queued one holds it, so both groups are searched.
    const auto taken = [this, &players](std::int32_t slot) {
        for (const ServerPlayer* player : players)
            if (player->getGlobeSlot() == slot)
                return true;
        return std::any_of(m_players.begin(), m_players.end(),
            [slot](const auto& entry) { return entry.second->getGlobeSlot() == slot; });
    };
    for (const std::int32_t slot : globeSlotsFor(maxPlayers))
        if (!taken(slot))
            return slot;
    return -1;
}

void JoinQueue::admit(GameServer& server, const std::shared_ptr<SessionPlayer>& player, const PlayerMaking& making)
{
    // Expired entries go first, because they would still count towards the limit below and keep
    // their slots taken.
    std::erase_if(m_players, [](const auto& entry) { return entry.first.expired(); });

    if (m_players.count(player) != 0 || server.getPlayerByConnection(player.get()) != nullptr) {
        log(LogLevel::Error, "BaseGameModeServer::onPlayerJoinedClient() - player '", player->getName(),
            "' has already joined!");
        return;
    }
    const std::int32_t maxPlayers = server.getMaxNumPlayers();
    // Queued players count like match players: with a limit of 4, two in the match and two queued
    // make 4, so the next one is removed.
    const auto occupied = static_cast<std::int32_t>(m_players.size() + server.getNumPlayers());
    // Never a player without a globe slot: the clients place every player on the globe by it.
    const std::int32_t slot = occupied < maxPlayers ? findFreeGlobeSlot(maxPlayers, server.getPlayers()) : -1;
    if (slot < 0) {
        log(LogLevel::Trace, "BaseGameModeServer::onPlayerJoinedClient() - A player is unable to connect, game is full.");
        server.getSession()->removePlayer(player);
        return;
    }
    const Player::Seat seat = player->isHost() ? Player::Seat::Host : Player::Seat::Guest;
    auto serverPlayer =
        std::make_shared<ServerPlayer>(server, making.rules, player, player->getName(), seat, slot, making.board);
    serverPlayer->setCity(0);
    serverPlayer->setStateFlags(0);
    m_players.emplace(player, serverPlayer);
    server.sendJoinAccepted(*serverPlayer);
}

std::shared_ptr<ServerPlayer> JoinQueue::find(const std::shared_ptr<SessionPlayer>& player) const
{
    const auto found = player ? m_players.find(player) : m_players.end();
    return found != m_players.end() ? found->second : nullptr;
}

bool JoinQueue::take(const std::shared_ptr<ServerPlayer>& player)
{
    const auto connection = player->getConnection().lock();
    const auto found = connection ? m_players.find(connection) : m_players.end();
    // The connection alone is not enough: the queued object must be this very player, otherwise
    // the entry stays and the caller gets false.
    if (found == m_players.end() || found->second != player)
        return false;
    m_players.erase(found);
    return true;
}

void JoinQueue::forget(const std::shared_ptr<SessionPlayer>& player)
{
    // Erasing a player who is not queued does nothing.
    m_players.erase(player);
}

} // namespace qv
