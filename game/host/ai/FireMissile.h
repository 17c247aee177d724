#pragma once

#include "game/host/ai/StrategyState.h"

namespace qv {

// Earns a level-1 Attack and fires one missile at the target.
class FireMissile : public StrategyState {
public:
    AIStateResult enter() override;
    float heuristic() override;

protected:
    AIStateResult plan() override;
};

} // namespace qv
