#pragma once

#include "game/host/ai/TimedUseState.h"

namespace qv {

// Defends the bot with whatever its Defense buys; fails below a level-1 amount or with nothing flying at it.
class Defense : public TimedUseState {
public:
    AIStateResult enter() override;
};

} // namespace qv
