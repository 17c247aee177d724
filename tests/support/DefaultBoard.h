#pragma once

#include "game/board/Board.h"
#include "game/board/BoardSettings.h"

namespace testsupport {

enum class BoardSide { Client, Server };

// The board of a game whose rules leave the board settings alone: 6 x 6, combos of six, a 0.15 s
// fall step, 10 s stars and chains on, as the client's board or the host's copy of it. A test about
// one setting changes that field of these settings and nothing else.
inline qv::BoardSettings defaultBoardSettings(BoardSide side = BoardSide::Client)
{
    qv::BoardSettings settings;
    settings.isServer = side == BoardSide::Server;
    return settings;
}

inline qv::Board makeDefaultBoard(BoardSide side = BoardSide::Client)
{
    return qv::Board(defaultBoardSettings(side));
}

} // namespace testsupport
