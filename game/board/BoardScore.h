#pragma once

#include "game/board/BoardCombo.h"

#include <cstdint>
#include <vector>

namespace qv {

class Board;

// The score of one combo under the process-wide settings: element value x element factor x size,
// times the multiplier for its size and the line multiplier raised to its line count, truncated.
std::int32_t computeComboScore(const BoardCombo& combo, float elementFactor);

// Adds the fixed bonus of every star element to its combo's resource.
void addStarBonus(const std::vector<BoardCombo>& combos, std::int32_t& attack, std::int32_t& boost,
    std::int32_t& disrupt, std::int32_t& defense);

// The resources one explosion earns: each combo's score goes to its kind's resource (poison earns
// nothing), then each total is multiplied by the combo-count, chain-step and board-clear multipliers
// and truncated; star bonuses are added last. The outputs are set, not added to.
void computeBoardResources(const Board& board, const std::vector<BoardCombo>& combos, std::int32_t chainStep,
    float chainFactor, float elementFactor, std::int32_t& attack, std::int32_t& boost, std::int32_t& disrupt,
    std::int32_t& defense);

} // namespace qv
