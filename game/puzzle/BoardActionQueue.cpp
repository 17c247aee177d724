/*
 * Numbers actions in the order they are pushed and executes them from the front, one at a time,
 * whenever the board is at rest. With a game client, two board signals also feed the queue, so a
 * change the board reports comes back as a new action at the tail.
 */
#include "game/puzzle/BoardActionQueue.h"

#include "game/board/Board.h"
#include "game/puzzle/BoardAction.h"
#include "game/puzzle/StarElementAction.h"
#include "game/puzzle/StarGeneratorAction.h"

namespace qv {

BoardActionQueue::BoardActionQueue(Board& board, GameClientLink* gameClient, Player* player, ServerBoardHooks* hooks)
    : m_board(board), m_gameClient(gameClient), m_player(player), m_hooks(hooks)
{
    if (m_gameClient == nullptr)
        return;
    m_connections.push_back(m_board.starRemoved.connect(this, &BoardActionQueue::onStarRemoved));
    m_connections.push_back(m_board.starRegionCompleted.connect(this, &BoardActionQueue::onStarRegionCompleted));
}

BoardActionQueue::~BoardActionQueue() = default;

void BoardActionQueue::push(std::shared_ptr<BoardAction> action)
{
    action->setSequenceNumber(m_nextSequenceNumber++);
    m_actions.push_back(std::move(action));
}

void BoardActionQueue::run()
{
    while (!m_actions.empty() && !m_board.isActive()) {
        // The action leaves the queue before it executes, so anything pushed meanwhile lands
        // behind the waiting ones, and the local pointer keeps the running action alive.
        const std::shared_ptr<BoardAction> action = std::move(m_actions.front());
        m_actions.pop_front();
        action->execute(m_board, m_gameClient, m_player, m_hooks);
    }
}

void BoardActionQueue::onStarRemoved(std::int32_t elementId)
{
    push(std::make_shared<StarElementAction>(StarChange::Remove, elementId));
}

void BoardActionQueue::onStarRegionCompleted(std::int32_t x, std::int32_t y, std::int32_t packedCell)
{
    push(std::make_shared<StarGeneratorAction>(StarChange::Remove, x, y, packedCell));
}

} // namespace qv
