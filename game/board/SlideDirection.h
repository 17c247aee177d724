#pragma once

#include <cstdint>

namespace qv {

// The way a row or column slides. The values are the move direction numbers the puzzle controllers
// and the board have always used, so a value kept or logged as a number reads the same.
enum class SlideDirection : std::int32_t {
    Left = 0,
    Right = 1,
    Up = 2,
    Down = 3,
};

} // namespace qv
