/*
 * Asks the board for a poison block and concludes without waiting for the refill.
 */
#include "game/puzzle/PoisonElementAction.h"

#include "game/board/Board.h"

namespace qv {

void PoisonElementAction::execute(Board& board, GameClientLink* gameClient, Player* player, ServerBoardHooks*)
{
    board.queuePoisonElement();
    conclude(board, gameClient, player);
}

} // namespace qv
