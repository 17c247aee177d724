#pragma once

#include "game/host/ai/StrategyState.h"

namespace qv {

// Earns a level-2 Defense and zaps what flies at the bot, often shooting down a missile after.
class DefenseZap : public StrategyState {
public:
    float heuristic() override;

protected:
    AIStateResult plan() override;
};

} // namespace qv
