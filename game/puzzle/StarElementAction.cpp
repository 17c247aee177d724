/*
 * Adds or removes one star, named by its element id. On the client an action without an id first
 * picks a random suitable cell and stores the id found there, so that putFields writes the very
 * element that was changed. Without a game client no cell is chosen and the id must already be
 * set.
 */
#include "game/puzzle/StarElementAction.h"

#include "engine/core/Random.h"
#include "game/shared/Player.h"
#include "game/shared/PlayerBoardActionPayload.h"
#include "game/puzzle/ServerBoardHooks.h"
#include "game/board/Board.h"

#include <utility>
#include <vector>

namespace qv {

StarElementAction::StarElementAction(StarChange change) : StarElementAction(change, -1)
{
}

StarElementAction::StarElementAction(StarChange change, std::int32_t elementId)
    : m_elementId(elementId), m_add(change == StarChange::Add)
{
}

bool StarElementAction::chooseCell(const Board& board)
{
    std::vector<std::pair<std::int32_t, std::int32_t>> candidates;
    for (std::int32_t y = 0; y < board.getHeight(); ++y) {
        for (std::int32_t x = 0; x < board.getWidth(); ++x) {
            const auto element = board.getElement(x, y);
            if (!element)
                continue;
            // A new star needs a block that is not yet a star, is not poison and lies outside a
            // star region; a removal accepts any star.
            const bool eligible = m_add ? !board.isStarRegionAt(x, y) && !element->isStar() &&
                                              element->getKind() != BlockKind::Poison
                                        : element->isStar();
            if (eligible)
                candidates.emplace_back(x, y);
        }
    }
    // With no candidate the stored cell stays unchanged, and execute returns without concluding.
    if (candidates.empty())
        return false;
    const auto count = static_cast<std::int32_t>(candidates.size());
    const auto& [x, y] = candidates[static_cast<std::size_t>(tamsic::util::randomInt(0, count))];
    m_cellX = x;
    m_cellY = y;
    return true;
}

void StarElementAction::execute(Board& board, GameClientLink* gameClient, Player* player, ServerBoardHooks* hooks)
{
    const bool onClient = gameClient != nullptr;
    const bool inDPC = player != nullptr && player->isInDPC();
    if (onClient && m_elementId == -1 && m_cellX == -1 && m_cellY == -1 && !chooseCell(board))
        return;
    if (onClient && m_elementId == -1) {
        const auto element = board.getElement(m_cellX, m_cellY);
        if (!element)
            return;
        m_elementId = element->getId();
    }

    if (m_add) {
        // The board's own timer runs only on the client and only while the player is not in DPC.
        // Otherwise the star is added paused, and the host starts its timer through the hook under
        // the same condition.
        board.addStar(m_elementId, onClient && !inDPC ? Board::StarTimer::Running : Board::StarTimer::Paused);
        if (!onClient && hooks != nullptr && !inDPC)
            hooks->startStarTimer(m_elementId);
    } else {
        board.removeStar(m_elementId, onClient ? Board::Notify::Quiet : Board::Notify::Announce);
        // Unlike the start, the stop does not depend on isInDPC, so a timer started earlier is
        // still ended.
        if (!onClient && hooks != nullptr)
            hooks->stopStarTimer(m_elementId);
    }
    conclude(board, gameClient, player);
}

void StarElementAction::putFields(PlayerBoardActionPayload& payload) const
{
    payload.star.add = m_add;
    payload.star.element = m_elementId;
}

} // namespace qv
