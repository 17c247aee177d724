#pragma once

#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// A star generator's start: its duration, its sender and the cell of the region's top left corner on
// the sender's board.
struct StarGeneratorStartedRecord {
    static constexpr const char* NAME = "starGeneratorStarted";

    float duration = 0.0f;
    std::uint8_t sender = 0;
    std::int32_t column = 0;
    std::int32_t row = 0;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("duration", duration);
        stream.field("sender", sender);
        stream.field("column", column);
        stream.field("row", row);
        return stream.isValid();
    }
};

} // namespace qv
