#pragma once

#include "game/host/ai/TimedUseState.h"

namespace qv {

// Fires whatever the bot's Attack buys at the target; fails without a level-1 amount or a live target.
class Attack : public TimedUseState {
public:
    AIStateResult enter() override;
};

} // namespace qv
