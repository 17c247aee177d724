#pragma once

#include "game/shared/GameMessages.h"
#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// Game_DPChallengeMissionCompleted: a player completed the mission, for this score.
struct DPChallengeMissionCompletedPayload {
    static constexpr std::uint32_t ID = msg::Game_DPChallengeMissionCompleted;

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
