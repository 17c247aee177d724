#pragma once

#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// A missile boost's start: its sender and the boosts he has. A count below 0 is refused.
struct MissileBoostStartedRecord {
    static constexpr const char* NAME = "missileBoostStarted";

    std::uint8_t sender = 0;
    std::int32_t boosts = 0;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("sender", sender);
        stream.field("boosts", boosts, atLeast(0), "a boost count below 0");
        return stream.isValid();
    }
};

} // namespace qv
