#pragma once

#include "game/board/BlockElement.h"
#include "game/board/ComboLine.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace qv {

// One exploded (or explodable) group: a value record handed to signals and to scoring.
struct BoardCombo {
    BlockKind kind = BlockKind::Attack; // kind of the group's first member
    std::uint32_t size = 0; // members, absorbed poison included
    std::vector<ComboLine> lines;
    std::int32_t chain = 0; // 0 for the player's own explosion, then 1, 2, ... for each chain wave
    std::vector<std::shared_ptr<BlockElement>> elements;
};

} // namespace qv
