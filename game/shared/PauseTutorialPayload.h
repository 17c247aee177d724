#pragma once

#include "game/shared/GameMessages.h"
#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// Tutorial_PauseTutorial: the host paused the tutorial's play, or lifted its pause.
struct PauseTutorialPayload {
    static constexpr std::uint32_t ID = msg::Tutorial_PauseTutorial;

    bool paused = false;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("paused", paused);
        return stream.isValid();
    }
};

} // namespace qv
