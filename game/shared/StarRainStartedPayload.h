#pragma once

#include "game/shared/GameMessages.h"
#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// Game_StarRainStarted: stars rain on every board shortly; it holds nothing else.
struct StarRainStartedPayload {
    static constexpr std::uint32_t ID = msg::Game_StarRainStarted;

    template <RecordStream Stream>
    bool serialize(const Stream& stream) const
    {
        return stream.isValid();
    }
};

} // namespace qv
