/*
 * Passes a lock axis on without touching the board. With a game client it emits the signal before
 * concluding; without one it hands the axis to the hooks after concluding. A null signal or null
 * hooks skips that step.
 */
#include "game/puzzle/BoardLockedAction.h"

#include "game/puzzle/ServerBoardHooks.h"
#include "game/shared/PlayerBoardActionPayload.h"

namespace qv {

BoardLockedAction::BoardLockedAction(tamsic::util::Signal<std::int32_t>* lockSignal, std::int32_t axis)
    : m_lockSignal(lockSignal), m_axis(axis)
{
}

void BoardLockedAction::execute(Board& board, GameClientLink* gameClient, Player* player, ServerBoardHooks* hooks)
{
    if (gameClient != nullptr && m_lockSignal != nullptr)
        m_lockSignal->emit(m_axis);
    conclude(board, gameClient, player);
    if (gameClient == nullptr && hooks != nullptr)
        hooks->setBoardLockAxis(m_axis);
}

void BoardLockedAction::putFields(PlayerBoardActionPayload& payload) const
{
    payload.lock.axis = m_axis;
}

} // namespace qv
