#pragma once

#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// How a star generator ended: its stars transformed, or its time ran out.
struct StarGeneratorEndedRecord {
    static constexpr const char* NAME = "starGeneratorEnded";

    bool transformed = false;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("transformed", transformed);
        return stream.isValid();
    }
};

} // namespace qv
