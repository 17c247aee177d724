#include "game/puzzle/BoardMoveAction.h"

#include "engine/core/Log.h"
#include "game/board/Board.h"
#include "game/shared/PlayerBoardActionPayload.h"

#include <algorithm>
#include <cstdint>

namespace qv {

namespace {

constexpr float SETTLE_STEP = 0.001f;
// A slide with no step time completes in its first update; the bound only guards the loop.
constexpr int MAX_SETTLE_STEPS = 1000;

} // namespace

BoardMoveAction::BoardMoveAction(Board::Axis axis, std::int32_t amount, std::int32_t index)
    : m_isRow(axis == Board::Axis::Row), m_amount(amount), m_index(index)
{
}

void BoardMoveAction::execute(Board& board, GameClientLink* gameClient, Player* player, ServerBoardHooks*)
{
    // Taken as a 64-bit magnitude so that the most negative amount cannot overflow; the board
    // refuses anything longer than a line anyway.
    const std::int64_t magnitude = m_amount < 0 ? -static_cast<std::int64_t>(m_amount) : m_amount;
    const auto cells = static_cast<std::int32_t>(std::min<std::int64_t>(magnitude, INT32_MAX));
    const bool slid = m_isRow
        ? board.slideRow(m_index, m_amount > 0 ? SlideDirection::Right : SlideDirection::Left, cells)
        : board.slideColumn(m_index, m_amount > 0 ? SlideDirection::Down : SlideDirection::Up, cells);
    if (!slid) {
        tamsic::util::log(tamsic::util::LogLevel::Warning, "BoardMoveAction::execute() - slide refused: row ", m_isRow,
                          ", index ", m_index, ", amount ", m_amount);
        // The client's board did not change, so there is nothing for the host to replay.
        if (gameClient != nullptr)
            return;
    }
    for (int step = 0; step < MAX_SETTLE_STEPS && board.isActive(); ++step)
        board.update(SETTLE_STEP);
    conclude(board, gameClient, player);
}

void BoardMoveAction::putFields(PlayerBoardActionPayload& payload) const
{
    payload.move.row = m_isRow;
    payload.move.index = m_index;
    payload.move.amount = m_amount;
}

} // namespace qv
