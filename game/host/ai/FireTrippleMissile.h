#pragma once

#include "game/host/ai/StrategyState.h"

namespace qv {

// Earns a level-2 Attack and fires a triple missile at the target.
class FireTrippleMissile : public StrategyState {
public:
    AIStateResult enter() override;
    float heuristic() override;

protected:
    AIStateResult plan() override;
};

} // namespace qv
