/*
 * Runs a two-stage cycle while the system is running and active: a repeating interval ends in an
 * announcement, and a short delay after it ends in the stars. Both stages are plain counters moved
 * on by update().
 */
#include "game/host/match/StarRainSystemServer.h"

#include "engine/core/ConfigFile.h"
#include "engine/network/NetworkMessage.h"
#include "game/host/match/GameServer.h"
#include "game/host/match/ServerPlayer.h"
#include "game/shared/StarRainStartedPayload.h"

namespace qv {

StarRainSystemServer::StarRainSystemServer(GameServer& server, const tamsic::util::ConfigFile& rules, float rate)
    : GameSystemServer(server),
      m_interval(rules.getValue("StarRainInterval", 60.0f) / rate),
      m_stars(rules.getValue("StarRainNumStars", 3))
{
}

void StarRainSystemServer::stop()
{
    GameSystemServer::stop();
    m_elapsed = 0.0f;
    m_pending = -1.0f;
}

void StarRainSystemServer::update(float dt)
{
    if (!isRunning() || !isActive())
        return;
    GameSystemServer::update(dt);
    m_elapsed += dt;
    // The interval runs from one announcement to the next, and no new one is made while a rain is
    // pending.
    if (m_elapsed >= m_interval && m_pending == -1.0f) {
        m_elapsed = 0.0f;
        m_pending = 0.0f;
        getServer().send(makeMessage(StarRainStartedPayload{}), GameServer::SEND_MODE);
    }
    // The announcing step adds its own dt here too, so the delay counts from that step's start.
    if (m_pending >= 0.0f) {
        m_pending += dt;
        if (m_pending >= STAR_DELAY) {
            m_pending = -1.0f;
            giveStars();
        }
    }
}

void StarRainSystemServer::giveStars()
{
    GameServer& server = getServer();
    for (std::size_t i = 0; i < server.getNumPlayers(); ++i) {
        ServerPlayer* const player = server.getPlayerAt(i);
        if (player != nullptr && !player->isDead() && (player->getStateFlags() & PLAYER_STATE_IN_ROUND) != 0 &&
            player->getBoard() != nullptr)
            player->sendBoardAddStars(m_stars);
    }
}

} // namespace qv
