#pragma once

#include "game/shared/GameMessages.h"
#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// Game_DPChallengeMissionStarted: the challenge's mission, its value and its resource. Reading
// refuses a mission type outside 0 to MAX_MISSION_TYPE.
struct DPChallengeMissionStartedPayload {
    static constexpr std::uint32_t ID = msg::Game_DPChallengeMissionStarted;
    static constexpr std::int16_t MAX_MISSION_TYPE = 255;

    std::int16_t missionType = 0;
    std::int32_t value = 0;
    // The block kind's number the mission asks for, or what the mission type makes of it.
    std::int16_t resource = 0;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("missionType", missionType, within(0, MAX_MISSION_TYPE),
            "mission type ", missionType, " out of range");
        stream.field("value", value);
        stream.field("resource", resource);
        return stream.isValid();
    }
};

} // namespace qv
