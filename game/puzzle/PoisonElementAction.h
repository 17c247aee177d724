#pragma once

#include "game/puzzle/BoardAction.h"

namespace qv {

// Makes the next block the board refills a poison block.
class PoisonElementAction : public BoardAction {
public:
    void execute(Board& board, GameClientLink* gameClient, Player* player, ServerBoardHooks* hooks) override;
    const char* name() const override { return "PoisonElementAction"; }
    BoardActionCode code() const override { return BoardActionCode::PoisonElement; }
};

} // namespace qv
