#pragma once

#include "game/board/BoardLock.h"
#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// A puzzle lock's start: its sender, its target, the axis it locks and the combos that free the board.
// An axis other than rows or columns and a count below 0 are refused.
struct PuzzleLockStartedRecord {
    static constexpr const char* NAME = "puzzleLockStarted";

    std::uint8_t sender = 0;
    std::uint8_t target = 0;
    std::uint8_t axis = 0;
    std::int32_t required = 0;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("sender", sender);
        stream.field("target", target);
        stream.field("axis", axis, within(LOCK_AXIS_ROWS, LOCK_AXIS_COLUMNS),
            "its lock axis is neither rows nor columns");
        stream.field("required", required, atLeast(0), "a combo count below 0");
        return stream.isValid();
    }
};

} // namespace qv
