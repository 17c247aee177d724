#pragma once

#include "engine/network/SendMode.h"
#include "game/board/BoardChecksum.h"

#include <cstdint>
#include <memory>

namespace tamsic::network {
class NetworkMessage;
}

namespace qv {

class Board;
class BoardAction;

// The "Game_PlayerBoardAction" message: the action code (8 bits), the client's checksum after the
// action (12 raw bytes) and the action's fields, packed without alignment.
class BoardActionMessage {
public:
    // Board actions travel reliable and ordered: the host must replay them in the client's order.
    static constexpr tamsic::network::SendMode SEND_MODE = tamsic::network::SendMode::ReliableOrdered;
    static constexpr std::size_t CHECKSUM_BYTES = 12;

    static tamsic::network::NetworkMessage write(const BoardAction& action, const BoardChecksum& checksum);

    // Rebuilds the action a client sent, carrying the client's checksum, for replay on the host's
    // copy of that board. A fill takes the host board's own seed. A message that is cut short, has an
    // unknown code or holds a value the board cannot take (a line or cell outside it, an empty or
    // over-long slide, an unknown axis, a fill time that is not a number of seconds from 0 to 60) yields
    // none, with one Warning line, so it never reaches the board.
    static std::shared_ptr<BoardAction> read(const tamsic::network::NetworkMessage& message, const Board& board);

    static void writeChecksum(tamsic::network::NetworkMessage& message, const BoardChecksum& checksum);
    static BoardChecksum readChecksum(const tamsic::network::NetworkMessage& message);
};

} // namespace qv
