#pragma once

#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// How a star generator ended: its stars transformed, or its time ran out.
struct StarGeneratorEndedRecord {
    static constexpr const char* NAME = "starGeneratorEnded";

    bool transformed = false;

    bool serialize(RecordStream& stream)
    {
        stream.field("transformed", transformed);
        return stream.isValid();
    }
};

} // namespace qv
