#pragma once

#include "game/shared/GameMessages.h"
#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// Game_DeathmatchAutorespawnTimerUpdate: the whole seconds until the dead player comes back by himself.
struct DeathmatchAutorespawnTimerUpdatePayload {
    static constexpr std::uint32_t ID = msg::Game_DeathmatchAutorespawnTimerUpdate;

    std::int32_t seconds = 0;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("seconds", seconds);
        return stream.isValid();
    }
};

} // namespace qv
