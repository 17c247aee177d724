#pragma once

#include "game/host/ai/TimedUseState.h"

namespace qv {

// Boosts the bot with whatever its Boost buys; fails below a level-1 amount.
class Boost : public TimedUseState {
public:
    AIStateResult enter() override;
};

} // namespace qv
