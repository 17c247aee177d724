#pragma once

#include "game/board/Board.h"

#include <string>
#include <vector>

namespace qv {

// Lays out and reads exact arrangements. Rows run top to bottom; a cell is '0'..'3' for the resource
// kinds, 'P' for poison and '.' for empty.
class BoardTestAccess {
public:
    // Resets the board, places the cells with fresh ids, rebuilds the groups and gives the board a
    // kind sequence of 0, 1, 2, 3 repeated for its refills.
    static void layout(Board& board, const std::vector<std::string>& rows,
                       Board::LonePoison lonePoison = Board::LonePoison::JoinGroup);
    static void setKindSequence(Board& board, std::vector<BlockKind> kinds);
    static std::vector<std::string> rows(const Board& board);
    // Steps the board with the fixed 16 ms step until it is idle; returns the number of steps.
    static int settle(Board& board, int maxSteps = 10000);
    // True when every element's x and y name the cell that holds it.
    static bool positionsConsistent(const Board& board);
};

// Records the board's signals as short lines, in the order they are raised.
class BoardEvents {
public:
    explicit BoardEvents(Board& board);
    std::vector<std::string> lines;
    std::vector<Board::ComboList> explosions;
    std::vector<Board::ChainWaves> finishedChains;

private:
    tamsic::util::ConnectionList m_connections;
};

} // namespace qv
