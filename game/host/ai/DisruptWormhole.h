#pragma once

#include "game/host/ai/StrategyState.h"

namespace qv {

// Earns a full Disrupt and opens a black hole on the target.
class DisruptWormhole : public StrategyState {
public:
    AIStateResult enter() override;
    float heuristic() override;

protected:
    AIStateResult plan() override;
};

} // namespace qv
