#pragma once

#include "engine/network/SendMode.h"
#include "game/board/BoardChecksum.h"

#include <memory>

namespace tamsic::network {
class NetworkMessage;
}

namespace qv {

class Board;
class BoardAction;

// The "Game_PlayerBoardAction" message of an action, through its payload (PlayerBoardActionPayload).
class BoardActionMessage {
public:
    // Board actions travel reliable and ordered: the host must replay them in the client's order.
    static constexpr tamsic::network::SendMode SEND_MODE = tamsic::network::SendMode::ReliableOrdered;

    static tamsic::network::NetworkMessage write(const BoardAction& action, const BoardChecksum& checksum);

    // Rebuilds the action a client sent, carrying the client's checksum, for replay on the host's
    // copy of that board. A fill takes the host board's own seed. A message the payload refuses (cut
    // short, an unknown action, a value the board cannot take) yields none, with the one line of a
    // refused client request naming the field, so it never reaches the board.
    static std::shared_ptr<BoardAction> read(const tamsic::network::NetworkMessage& message, const Board& board);
};

} // namespace qv
