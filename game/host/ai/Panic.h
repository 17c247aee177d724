#pragma once

#include "game/host/ai/StrategyState.h"

namespace qv {

// Spends whatever the bot holds at once, on the attacker and on itself: for a bot near death.
class Panic : public StrategyState {
public:
    AIStateResult enter() override;
    float heuristic() override;

protected:
    AIStateResult plan() override;
};

} // namespace qv
