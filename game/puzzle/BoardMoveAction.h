#pragma once

#include "game/board/Board.h"
#include "game/puzzle/BoardAction.h"

namespace qv {

// Slides one row or column by a number of cells; the sign of the amount gives the direction
// (right or down when positive). The slide settles inside execute, before anything is sent.
class BoardMoveAction : public BoardAction {
public:
    BoardMoveAction(Board::Axis axis, std::int32_t amount, std::int32_t index);

    void execute(Board& board, GameClientLink* gameClient, Player* player, ServerBoardHooks* hooks) override;
    const char* name() const override { return "BoardMoveAction"; }
    BoardActionCode code() const override { return BoardActionCode::Move; }
    void putFields(PlayerBoardActionPayload& payload) const override;

    bool isRow() const { return m_isRow; }
    std::int32_t getAmount() const { return m_amount; }
    std::int32_t getIndex() const { return m_index; }

private:
    bool m_isRow;
    std::int32_t m_amount;
    std::int32_t m_index;
};

} // namespace qv
