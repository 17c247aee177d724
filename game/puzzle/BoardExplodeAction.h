#pragma once

#include "game/puzzle/BoardAction.h"

namespace qv {

// Explodes every combo on the board; the falls and chains that follow run in the board's own updates.
class BoardExplodeAction : public BoardAction {
public:
    void execute(Board& board, GameClientLink* gameClient, Player* player, ServerBoardHooks* hooks) override;
    const char* name() const override { return "BoardExplodeAction"; }
    BoardActionCode code() const override { return BoardActionCode::Explode; }
};

} // namespace qv
