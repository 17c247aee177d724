#pragma once

#include "game/host/ai/StrategyState.h"

namespace qv {

// Earns a level-1 Defense and shoots down the missile coming at the bot.
class DefenseMissile : public StrategyState {
public:
    float heuristic() override;

protected:
    AIStateResult plan() override;
};

} // namespace qv
