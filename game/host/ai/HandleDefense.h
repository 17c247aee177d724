#pragma once

#include "game/host/ai/StrategyState.h"

#include <string>
#include <vector>

namespace qv {

// Chooses how to meet a detected attack; finishes at once when no defence applies.
class HandleDefense : public StrategyState {
public:
    AIStateResult enter() override;

protected:
    AIStateResult plan() override;

private:
    std::vector<std::string> m_strategies{"DefenseMissile", "DefenseReflect", "DefenseZap", "Panic"};
};

} // namespace qv
