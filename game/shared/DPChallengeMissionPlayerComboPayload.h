#pragma once

#include "game/shared/GameMessages.h"
#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// Game_DPChallengeMissionPlayerCombo: what a player's combo, or his chain's progress, did for the
// mission his panel shows.
struct DPChallengeMissionPlayerComboPayload {
    static constexpr std::uint32_t ID = msg::Game_DPChallengeMissionPlayerCombo;

    std::int32_t combos = 0;
    std::int32_t lines = 0;
    std::int32_t chainStep = 0;
    bool progress = false;
    bool lineProgress = false;
    bool chained = false;
    bool reset = false;
    bool linesShown = false;
    // The mission's own count, or -1 for none.
    std::int32_t count = -1;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("combos", combos);
        stream.field("lines", lines);
        stream.field("chainStep", chainStep);
        stream.field("progress", progress);
        stream.field("lineProgress", lineProgress);
        stream.field("chained", chained);
        stream.field("reset", reset);
        stream.field("linesShown", linesShown);
        stream.field("count", count);
        return stream.isValid();
    }
};

} // namespace qv
