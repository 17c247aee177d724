#pragma once

#include "game/shared/GameMessages.h"
#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// Game_FoeRepairBonusStarted: a player destroyed a foe's city and is repaired for it.
struct FoeRepairBonusStartedPayload {
    static constexpr std::uint32_t ID = msg::Game_FoeRepairBonusStarted;

    std::uint8_t id = 0;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("id", id);
        return stream.isValid();
    }
};

} // namespace qv
