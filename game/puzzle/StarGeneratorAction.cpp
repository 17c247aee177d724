#include "game/puzzle/StarGeneratorAction.h"

#include "engine/network/NetworkMessage.h"
#include "game/board/Board.h"

namespace qv {

StarGeneratorAction::StarGeneratorAction(StarChange change, std::int32_t x, std::int32_t y, std::int32_t packedCell)
    : m_add(change == StarChange::Add), m_x(x), m_y(y), m_packedCell(packedCell)
{
}

void StarGeneratorAction::execute(Board& board, GameClientLink* gameClient, Player* player, ServerBoardHooks*)
{
    const bool onClient = gameClient != nullptr;
    if (m_add)
        board.setStarRegion(m_x, m_y, onClient ? Board::Notify::Announce : Board::Notify::Quiet);
    else
        board.completeStarRegion(m_packedCell, Board::Notify::Announce);
    conclude(board, gameClient, player);
}

void StarGeneratorAction::writeFields(tamsic::network::NetworkMessage& message) const
{
    message.writeBool(m_add);
    message.writeInt32(m_x);
    message.writeInt32(m_y);
    message.writeInt32(m_packedCell);
}

} // namespace qv
