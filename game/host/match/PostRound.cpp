#include "game/host/match/PostRound.h"

#include "engine/network/NetworkMessage.h"
#include "game/host/match/GameServer.h"
#include "game/host/match/ServerPlayer.h"
#include "game/shared/GameMessages.h"

namespace qv {

using tamsic::network::NetworkMessage;

PostRound::PostRound(bool singlePlayerGame, Hooks hooks)
    : m_singlePlayerGame(singlePlayerGame), m_hooks(std::move(hooks))
{
}

void PostRound::beginRecord(GameServer& server, const ServerPlayer& player)
{
    NetworkMessage profile(msg::Game_RoundProfileStats);
    for (std::int32_t i = 0; i < PlayerRecords::RECORD_COUNT; ++i)
        profile.writeFloat(player.getRoundRecords().getRecord(i));
    server.sendToPlayer(player, profile, GameServer::SEND_MODE);
    m_recordWaits.start(player.getId(), m_waits.roundRecord);
}

void PostRound::update(GameServer& server, float dt)
{
    const PostGameClock::Step step = m_clock.update(dt);
    if (step.secondPassed) {
        NetworkMessage update(msg::Game_PostGameUpdate);
        update.writeFloat(m_clock.getRemaining());
        server.send(update, tamsic::network::SendMode::UnreliableSequenced);
    }
    if (step.ended)
        m_hooks.ended();
    for (const std::uint8_t id : m_recordWaits.update(dt))
        if (const ServerPlayer* const player = server.getPlayer(id))
            tellStarted(server, *player);
}

void PostRound::tellStarted(GameServer& server, const ServerPlayer& player)
{
    if (!m_opened) {
        m_hooks.opened();
        m_opened = true;
        if (!m_singlePlayerGame)
            m_clock.start(m_waits.postGame);
    }
    NetworkMessage started(msg::Game_PostGameStarted);
    started.writeFloat(m_clock.getRemaining());
    server.sendToPlayer(player, started, GameServer::SEND_MODE);
}

void PostRound::reset()
{
    m_opened = false;
    m_recordWaits.clear();
}

} // namespace qv
