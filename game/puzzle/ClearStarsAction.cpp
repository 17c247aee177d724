/*
 * Scans the board row by row and removes each star by its element id.
 */
#include "game/puzzle/ClearStarsAction.h"

#include "game/board/Board.h"

namespace qv {

void ClearStarsAction::execute(Board& board, GameClientLink* gameClient, Player* player, ServerBoardHooks*)
{
    // This one action already stands for all the removals, so the client, whose queue turns
    // starRemoved into further actions, asks for quiet ones.
    const Board::Notify notify = gameClient != nullptr ? Board::Notify::Quiet : Board::Notify::Announce;
    for (std::int32_t y = 0; y < board.getHeight(); ++y) {
        for (std::int32_t x = 0; x < board.getWidth(); ++x) {
            const auto element = board.getElement(x, y);
            if (element && element->isStar())
                board.removeStar(element->getId(), notify);
        }
    }
    conclude(board, gameClient, player);
}

} // namespace qv
