#pragma once

#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// The boosts a missile boost has left after one was used. A count below 0 is refused.
struct MissileBoostUpdateRecord {
    static constexpr const char* NAME = "missileBoostUpdate";

    std::int32_t boosts = 0;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("boosts", boosts, atLeast(0), "a boost count below 0");
        return stream.isValid();
    }
};

} // namespace qv
