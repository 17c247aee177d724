/*
 * Drives the time after a round from two sets of timers: a wait per player on his records, and one
 * shared clock. The first wait to end opens the post game and, in a game of several players,
 * starts the clock; update() advances both and runs the hooks.
 */
#include "game/host/match/PostRound.h"

#include "engine/network/NetworkMessage.h"
#include "game/host/match/GameServer.h"
#include "game/host/match/ServerPlayer.h"
#include "game/shared/PostGameStartedPayload.h"
#include "game/shared/PostGameUpdatePayload.h"
#include "game/shared/RecordStream.h"
#include "game/shared/RoundProfileStatsPayload.h"

namespace qv {

PostRound::PostRound(bool singlePlayerGame, Hooks hooks)
    : m_singlePlayerGame(singlePlayerGame), m_hooks(std::move(hooks))
{
}

void PostRound::beginRecord(GameServer& server, const ServerPlayer& player)
{
    server.sendToPlayer(
        player, makeMessage(RoundProfileStatsPayload::of(player.getRoundRecords())), GameServer::SEND_MODE);
    m_recordWaits.start(player.getId(), m_waits.roundRecord);
}

void PostRound::update(GameServer& server, float dt)
{
    const PostGameClock::Step step = m_clock.update(dt);
    if (step.secondPassed) {
        server.send(makeMessage(PostGameUpdatePayload{.remaining = m_clock.getRemaining()}),
            tamsic::network::SendMode::UnreliableSequenced);
    }
    if (step.ended)
        m_hooks.ended();
    // The waits advance after the clock, so a clock started here is not also charged with this
    // step's time. An id whose player is no longer found is skipped.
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
    // With the default waits, the player who opens the post game is told 10 seconds, and one whose
    // wait ends 2 seconds later about 8. A single-player game gets 0, as its clock is never
    // started.
    server.sendToPlayer(
        player, makeMessage(PostGameStartedPayload{.remaining = m_clock.getRemaining()}), GameServer::SEND_MODE);
}

void PostRound::reset()
{
    m_opened = false;
    m_recordWaits.clear();
}

} // namespace qv
