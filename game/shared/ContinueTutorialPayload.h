#pragma once

#include "game/shared/GameMessages.h"
#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// Tutorial_ContinueTutorial from the host: the step is done, and whether the bot was hit (the lesson
// is done again when it was not). The player's own continue carries nothing.
struct ContinueTutorialPayload {
    static constexpr std::uint32_t ID = msg::Tutorial_ContinueTutorial;

    bool botHit = false;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("botHit", botHit);
        return stream.isValid();
    }
};

} // namespace qv
