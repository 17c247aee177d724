#pragma once

#include "game/host/ai/StrategyState.h"

namespace qv {

// Earns every kind to the full before anything else: worth most early and when left alone.
class Hoard : public StrategyState {
public:
    float heuristic() override;

protected:
    AIStateResult plan() override;
};

} // namespace qv
