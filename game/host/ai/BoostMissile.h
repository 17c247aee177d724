#pragma once

#include "game/host/ai/StrategyState.h"

namespace qv {

// Earns a level-2 Boost and spends it on the bot, for its missiles in flight.
class BoostMissile : public StrategyState {
public:
    float heuristic() override;

protected:
    AIStateResult plan() override;
};

} // namespace qv
