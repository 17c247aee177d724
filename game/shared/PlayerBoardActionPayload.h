#pragma once

#include "game/board/BoardChecksum.h"
#include "game/shared/BoardActionCode.h"
#include "game/shared/BoardBounds.h"
#include "game/shared/BoardFillRecord.h"
#include "game/shared/BoardLockRecord.h"
#include "game/shared/BoardMoveRecord.h"
#include "game/shared/GameMessages.h"
#include "game/shared/RecordStream.h"
#include "game/shared/StarElementRecord.h"
#include "game/shared/StarRegionRecord.h"

#include <cstdint>

namespace qv {

// Game_PlayerBoardAction: one change a player made to his own board, with his board's checksum after
// it, then the fields of the action's kind (none for an explosion, clearing the stars or a poison
// block). Reading refuses an action number that names no action and the fields the action's record
// refuses.
struct PlayerBoardActionPayload {
    static constexpr std::uint32_t ID = msg::Game_PlayerBoardAction;

    // The sender's board on the host, set before reading: the lines and cells of a slide or a star
    // region must fit it.
    BoardBounds bounds;

    // The action's number (BoardActionCode).
    std::uint8_t action = 0;
    // The sender's board after the action, as its 12 bytes.
    BoardChecksum checksum;
    BoardMoveRecord move;
    StarElementRecord star;
    StarRegionRecord region;
    BoardLockRecord lock;
    BoardFillRecord fill;

    template <RecordStream Stream>
    bool serialize(Stream& stream);
};

} // namespace qv
