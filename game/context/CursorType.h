#pragma once

#include <cstdint>

namespace qv {

// The shapes of the game's mouse pointer. Whoever owns the current interaction picks one: the play
// state the arrow, the puzzle controls the row hands, the ability menu the aim.
enum class CursorType : std::int32_t {
    Hidden = 0,
    Normal = 1,
    RowGrab = 2,
    RowRelease = 3,
    Aim = 4,
};

} // namespace qv
