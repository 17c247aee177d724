#pragma once

#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// A player's score in the dead-puzzler challenge.
struct DPCScoreRecord {
    static constexpr const char* NAME = "dpcScore";

    std::uint8_t id = 0;
    std::int32_t score = 0;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("id", id);
        stream.field("score", score);
        return stream.isValid();
    }
};

} // namespace qv
