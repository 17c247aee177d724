/*
 * Applies a star region change to a board and copies the same values into the payload's region
 * part. Adding works from the column and row, removing from the packed cell alone, and both paths
 * end in conclude.
 */
#include "game/puzzle/StarGeneratorAction.h"

#include "game/board/Board.h"
#include "game/shared/PlayerBoardActionPayload.h"

namespace qv {

StarGeneratorAction::StarGeneratorAction(StarChange change, std::int32_t x, std::int32_t y, std::int32_t packedCell)
    : m_add(change == StarChange::Add), m_x(x), m_y(y), m_packedCell(packedCell)
{
}

void StarGeneratorAction::execute(Board& board, GameClientLink* gameClient, Player* player, ServerBoardHooks*)
{
    const bool onClient = gameClient != nullptr;
    // Adding announces only when a client link is passed; completing a region announces either
    // way.
    if (m_add)
        board.setStarRegion(m_x, m_y, onClient ? Board::Notify::Announce : Board::Notify::Quiet);
    else
        board.completeStarRegion(m_packedCell, Board::Notify::Announce);
    conclude(board, gameClient, player);
}

void StarGeneratorAction::putFields(PlayerBoardActionPayload& payload) const
{
    payload.region.add = m_add;
    payload.region.column = m_x;
    payload.region.row = m_y;
    payload.region.cell = m_packedCell;
}

} // namespace qv
