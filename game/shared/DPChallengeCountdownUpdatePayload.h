#pragma once

#include "game/shared/GameMessages.h"
#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// Game_DPChallengeCountdownUpdate: the whole seconds left to complete the mission.
struct DPChallengeCountdownUpdatePayload {
    static constexpr std::uint32_t ID = msg::Game_DPChallengeCountdownUpdate;

    std::int32_t seconds = 0;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("seconds", seconds);
        return stream.isValid();
    }
};

} // namespace qv
