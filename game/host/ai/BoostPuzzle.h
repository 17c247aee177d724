#pragma once

#include "game/host/ai/StrategyState.h"

namespace qv {

// Earns a level-1 Boost and spends it on the bot; worth most while the other amounts are low.
class BoostPuzzle : public StrategyState {
public:
    float heuristic() override;

protected:
    AIStateResult plan() override;
};

} // namespace qv
