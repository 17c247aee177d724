#pragma once

#include "game/shared/BoardBounds.h"
#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// A slide of one line of the sender's board: a row or a column, its index and the signed number of
// cells (right or down when positive). Reading refuses a line outside the board and a slide of no cell
// or of more than the line.
struct BoardMoveRecord {
    static constexpr const char* NAME = "boardMove";

    // The board the slide is for, set before reading.
    BoardBounds bounds;

    bool row = false;
    std::int32_t index = 0;
    std::int32_t amount = 0;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("row", row);
        stream.field("index", index, [this](std::int32_t line) { return bounds.holdsLine(row, line); },
            "index outside the board");
        stream.field("amount", amount, [this](std::int32_t cells) { return bounds.takesSlide(row, cells); },
            "amount of no cell or longer than the line");
        return stream.isValid();
    }
};

} // namespace qv
