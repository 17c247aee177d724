#pragma once

#include "game/shared/BoardBounds.h"
#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// A star region of two by two cells set on the sender's board (add) at its top left cell, or ended
// (not add): completed at that corner, its star on the packed cell (column << 8 | row), or run out,
// with -1 for the corner and the cell. Reading refuses a region or a cell outside the board.
struct StarRegionRecord {
    static constexpr const char* NAME = "starRegion";

    // The board the region is on, set before reading.
    BoardBounds bounds;

    bool add = false;
    std::int32_t column = 0;
    std::int32_t row = 0;
    std::int32_t cell = -1;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("add", add);
        stream.field("column", column);
        // A region taken away may name no corner: column and row -1.
        stream.field("row", row,
            [this](std::int32_t at) { return (!add && column == -1 && at == -1) || bounds.holdsRegionAt(column, at); },
            "column or row outside the board");
        stream.field("cell", cell, [this](std::int32_t at) { return bounds.holdsPackedCell(at); },
            "cell outside the board");
        return stream.isValid();
    }
};

} // namespace qv
