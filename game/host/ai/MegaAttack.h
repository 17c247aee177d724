#pragma once

#include "game/host/ai/StrategyState.h"

namespace qv {

// A missile at every other player at once, paid for by the plan itself. It belongs to no choice and
// runs only when pushed by name.
class MegaAttack : public StrategyState {
public:
    AIStateResult enter() override;
    float heuristic() override { return 1.0f; }

protected:
    AIStateResult plan() override;
};

} // namespace qv
