#pragma once

#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// A star given to one block of the sender's board or taken from it, by the block's id. Reading
// refuses an id below 0.
struct StarElementRecord {
    static constexpr const char* NAME = "starElement";

    bool add = false;
    std::int32_t element = 0;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("add", add);
        stream.field("element", element, atLeast(0), "element below 0");
        return stream.isValid();
    }
};

} // namespace qv
