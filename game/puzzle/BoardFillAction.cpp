/*
 * Resets the board, seeds it, starts the fill and then concludes, so with a fill time above zero
 * the action can end while blocks are still arriving. The hook comes last, and only without a game
 * client.
 */
#include "game/puzzle/BoardFillAction.h"

#include "game/puzzle/ServerBoardHooks.h"
#include "game/board/Board.h"
#include "game/shared/PlayerBoardActionPayload.h"

namespace qv {

BoardFillAction::BoardFillAction(std::uint32_t seed, float fillTime) : m_seed(seed), m_fillTime(fillTime)
{
}

void BoardFillAction::execute(Board& board, GameClientLink* gameClient, Player* player, ServerBoardHooks* hooks)
{
    board.reset();
    board.setSeed(m_seed);
    board.fill(m_fillTime);
    conclude(board, gameClient, player);
    if (gameClient == nullptr && hooks != nullptr)
        hooks->onBoardFilled();
}

void BoardFillAction::putFields(PlayerBoardActionPayload& payload) const
{
    payload.fill.time = m_fillTime;
}

} // namespace qv
