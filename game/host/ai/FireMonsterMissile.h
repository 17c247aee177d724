#pragma once

#include "game/host/ai/StrategyState.h"

namespace qv {

// Earns a full Attack and fires a monster missile at the target.
class FireMonsterMissile : public StrategyState {
public:
    AIStateResult enter() override;
    float heuristic() override;

protected:
    AIStateResult plan() override;
};

} // namespace qv
