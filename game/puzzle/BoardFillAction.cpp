#include "game/puzzle/BoardFillAction.h"

#include "engine/network/NetworkMessage.h"
#include "game/puzzle/ServerBoardHooks.h"
#include "game/board/Board.h"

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

void BoardFillAction::writeFields(tamsic::network::NetworkMessage& message) const
{
    message.writeFloat(m_fillTime);
}

} // namespace qv
