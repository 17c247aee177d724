#pragma once

#include "game/shared/RecordStream.h"

namespace qv {

// The seconds the sender's board takes to fill, 0 at once. Reading refuses a time outside 0 to 60
// seconds: the game fills boards at once or over a few seconds, and a longer fill would only keep the
// host's copy busy and hold back every later action of that player.
struct BoardFillRecord {
    static constexpr const char* NAME = "boardFill";
    static constexpr float MAX_TIME = 60.0f;

    float time = 0.0f;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("time", time, within(0.0f, MAX_TIME), "time outside 0 to 60 seconds");
        return stream.isValid();
    }
};

} // namespace qv
