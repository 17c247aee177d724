#pragma once

#include "game/host/ai/StrategyState.h"

namespace qv {

// Earns a full Boost and spends it on the bot; worth most when weak, hunted or armed.
class BoostPower : public StrategyState {
public:
    AIStateResult enter() override;
    float heuristic() override;

protected:
    AIStateResult plan() override;
};

} // namespace qv
