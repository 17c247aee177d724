#pragma once

#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// The start of an ability that runs for its time (a power-up, a radar jam, a black hole) or acts at
// once (a zapper, whose duration is 0): its sender, its target and its duration in seconds.
struct TimedAbilityStartedRecord {
    static constexpr const char* NAME = "timedStarted";

    std::uint8_t sender = 0;
    std::uint8_t target = 0;
    float duration = 0.0f;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("sender", sender);
        stream.field("target", target);
        stream.field("duration", duration);
        return stream.isValid();
    }
};

} // namespace qv
