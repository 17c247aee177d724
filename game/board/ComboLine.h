#pragma once

#include <cstdint>

namespace qv {

// A full row or column inside a combo; it multiplies the combo's score.
struct ComboLine {
    bool isRow = false;
    std::int32_t index = 0; // the row's y or the column's x
};

} // namespace qv
