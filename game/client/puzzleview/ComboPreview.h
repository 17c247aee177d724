#pragma once

#include "game/board/BlockElement.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace qv {

// What a dragged line would explode if it were let go now. The grid is row by row, width cells a
// row, each cell a block kind or empty; the result marks every cell whose block would be part of
// a combo. A flood fill (left, right, up, down) joins blocks of one kind, neither poison, and lets a
// non-poison block reach a poison one; a group is a combo when its non-poison blocks reach the combo
// size, and a poison block is marked when any group it joined is a combo.
class ComboPreview {
public:
    static std::vector<bool> compute(const std::vector<std::optional<BlockKind>>& kinds, std::int32_t width,
                                     std::int32_t height, std::int32_t comboSize);

    // The cell shift of a line dragged by offset along a line of length cells: the offset wrapped into
    // [0, length), then rounded half up (a negative offset wraps first, so it never reaches here).
    static std::int32_t shiftOf(float offset, std::int32_t length);
};

} // namespace qv
