#pragma once

#include "game/host/ai/StrategyState.h"

namespace qv {

// Earns a level-2 Disrupt and locks the target's puzzle.
class DisruptPuzzleLock : public StrategyState {
public:
    AIStateResult enter() override;
    float heuristic() override;

protected:
    AIStateResult plan() override;
};

} // namespace qv
