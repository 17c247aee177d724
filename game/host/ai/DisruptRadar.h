#pragma once

#include "game/host/ai/StrategyState.h"

namespace qv {

// Earns a level-1 Disrupt and jams the radar of a target that missiles fly at.
class DisruptRadar : public StrategyState {
public:
    AIStateResult enter() override;
    float heuristic() override;

protected:
    AIStateResult plan() override;
};

} // namespace qv
