#pragma once

#include "game/shared/GameMessages.h"
#include "game/shared/RecordStream.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace qv {

// One missile's way from its sender to its target.
struct MissileProgressRecord {
    static constexpr const char* NAME = "missile";

    std::uint16_t id = 0;
    // 0 at the sender, 1 at the target.
    float progress = 0.0f;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("id", id);
        stream.field("progress", progress);
        return stream.isValid();
    }
};

// Game_MissileSystemUpdate: every missile in flight, at every host step while a game runs.
struct MissileSystemUpdatePayload {
    static constexpr std::uint32_t ID = msg::Game_MissileSystemUpdate;

    std::vector<MissileProgressRecord> missiles;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.shortList("missiles", missiles, std::numeric_limits<std::uint16_t>::max());
        return stream.isValid();
    }
};

} // namespace qv
