#pragma once

#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// A star generator's clock, and whether a second use restarted it. A duration not above 0 is refused.
struct StarGeneratorUpdateRecord {
    static constexpr const char* NAME = "starGeneratorUpdate";

    float elapsed = 0.0f;
    float duration = 0.0f;
    bool restarted = false;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("elapsed", elapsed);
        stream.field("duration", duration, above(0.0f), "its duration is not above 0");
        stream.field("restarted", restarted);
        return stream.isValid();
    }
};

} // namespace qv
