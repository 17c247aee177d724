#pragma once

#include "game/shared/GameMessages.h"
#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// Tutorial_StateUpdate from the player's client: the tutorial's step he reached.
struct TutorialStateUpdateRequestPayload {
    static constexpr std::uint32_t ID = msg::Tutorial_StateUpdate;

    std::int32_t step = 0;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("step", step);
        return stream.isValid();
    }
};

} // namespace qv
