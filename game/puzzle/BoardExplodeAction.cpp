/*
 * Starts the explosions and concludes at once, while the falls still lie ahead; the collected
 * combos are not kept.
 */
#include "game/puzzle/BoardExplodeAction.h"

#include "game/board/Board.h"

#include <vector>

namespace qv {

void BoardExplodeAction::execute(Board& board, GameClientLink* gameClient, Player* player, ServerBoardHooks*)
{
    std::vector<BoardCombo> combos;
    board.explodeCombos(combos);
    conclude(board, gameClient, player);
}

} // namespace qv
