#pragma once

#include <cstdint>
#include <cstdlib>

namespace qv {

// The size of the board a board action is for, which the lines and cells it names must fit. The
// default is no board: nothing fits it.
struct BoardBounds {
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool holdsCell(std::int32_t x, std::int32_t y) const { return x >= 0 && x < width && y >= 0 && y < height; }

    // The top left cell of a region of two by two cells.
    bool holdsRegionAt(std::int32_t x, std::int32_t y) const
    {
        return x >= 0 && x < width - 1 && y >= 0 && y < height - 1;
    }

    // A cell packed as x << 8 | y, or -1 for none.
    bool holdsPackedCell(std::int32_t cell) const
    {
        return cell == -1 || (cell >= 0 && cell <= 0xFFFF && holdsCell(cell >> 8, cell & 0xFF));
    }

    bool holdsLine(bool row, std::int32_t index) const { return index >= 0 && index < (row ? height : width); }

    // A slide of a row or column by a signed number of cells: at least one, at most the line's length.
    // Taken as a 64-bit magnitude, so that the most negative amount cannot overflow.
    bool takesSlide(bool row, std::int32_t amount) const
    {
        const std::int64_t magnitude = std::llabs(static_cast<std::int64_t>(amount));
        return magnitude >= 1 && magnitude <= (row ? width : height);
    }
};

} // namespace qv
