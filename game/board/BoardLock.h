#pragma once

#include "game/board/Board.h"

#include <cstdint>

namespace qv {

// The puzzle lock forbids slides along one axis. The board does not hold it: the puzzle model keeps
// the local player's and the host enforces each player's.
constexpr std::int32_t LOCK_AXIS_NONE = 0;
constexpr std::int32_t LOCK_AXIS_ROWS = 1;
constexpr std::int32_t LOCK_AXIS_COLUMNS = 2;

constexpr bool isValidLockAxis(std::int32_t axis) { return axis >= LOCK_AXIS_NONE && axis <= LOCK_AXIS_COLUMNS; }

// Whether a slide of a line along the given board axis is forbidden under the lock axis.
constexpr bool isSlideLocked(std::int32_t axis, Board::Axis slideAxis)
{
    return slideAxis == Board::Axis::Row ? axis == LOCK_AXIS_ROWS : axis == LOCK_AXIS_COLUMNS;
}

} // namespace qv
