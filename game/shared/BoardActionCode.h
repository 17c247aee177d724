#pragma once

#include <cstdint>

namespace qv {

// Wire numbers of the board actions.
enum class BoardActionCode : std::uint8_t {
    Move = 0,
    Explode = 1,
    StarElement = 2,
    StarGenerator = 3,
    Locked = 4,
    Fill = 5,
    ClearStars = 6,
    PoisonElement = 7,
};

constexpr BoardActionCode LAST_BOARD_ACTION_CODE = BoardActionCode::PoisonElement;

} // namespace qv
