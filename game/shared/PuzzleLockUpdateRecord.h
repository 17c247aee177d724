#pragma once

#include "game/board/BoardLock.h"
#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// A puzzle lock's progress: its sender, its target, whether a second use renewed it, the combos that
// free the board, those done and the axis now locked. An axis other than rows or columns and a count
// below 0 are refused.
struct PuzzleLockUpdateRecord {
    static constexpr const char* NAME = "puzzleLockUpdate";

    std::uint8_t sender = 0;
    std::uint8_t target = 0;
    bool renewed = false;
    std::int32_t required = 0;
    std::int32_t done = 0;
    std::uint8_t axis = 0;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("sender", sender);
        stream.field("target", target);
        stream.field("renewed", renewed);
        stream.field("required", required, atLeast(0), "a combo count below 0");
        stream.field("done", done, atLeast(0), "a combo count below 0");
        stream.field("axis", axis, within(LOCK_AXIS_ROWS, LOCK_AXIS_COLUMNS),
            "its lock axis is neither rows nor columns");
        return stream.isValid();
    }
};

} // namespace qv
