#pragma once

#include <cstdint>

namespace qv {

// What a board is built with, filled by name. The defaults are the game's own board settings on a
// client board whose slides complete in the first update after they start.
struct BoardSettings {
    std::int32_t width = 6;
    std::int32_t height = 6;
    // A group of at least this many elements is a combo.
    std::int32_t numElementsToCombo = 6;
    // Seconds per one-cell slide step.
    float moveStepTime = 0.0f;
    // Seconds per one-cell fall step; a chain explosion waits two of them.
    float fallSpeed = 0.15f;
    float starElementDuration = 10.0f;
    // The host's copy of a player's board: it raises no elementAdded, elementRemoved or elementLanded
    // and runs no star timers.
    bool isServer = false;
    bool chainsEnabled = true;
};

} // namespace qv
