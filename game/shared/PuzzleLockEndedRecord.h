#pragma once

#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// How a puzzle lock ended: its target, and whether he freed his board (or its time ran out).
struct PuzzleLockEndedRecord {
    static constexpr const char* NAME = "puzzleLockEnded";

    std::uint8_t target = 0;
    bool solved = false;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("target", target);
        stream.field("solved", solved);
        return stream.isValid();
    }
};

} // namespace qv
