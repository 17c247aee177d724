#pragma once

#include "game/puzzle/BoardAction.h"

namespace qv {

// Takes the star away from every star on the board.
class ClearStarsAction : public BoardAction {
public:
    void execute(Board& board, GameClientLink* gameClient, Player* player, ServerBoardHooks* hooks) override;
    const char* name() const override { return "ClearStarsAction"; }
    BoardActionCode code() const override { return BoardActionCode::ClearStars; }
};

} // namespace qv
