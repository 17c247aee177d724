#pragma once

#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// A missile reflector's start: its sender, and whether it sent a missile back.
struct ReflectorStartedRecord {
    static constexpr const char* NAME = "reflectorStarted";

    std::uint8_t sender = 0;
    bool reflected = false;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("sender", sender);
        stream.field("reflected", reflected);
        return stream.isValid();
    }
};

} // namespace qv
