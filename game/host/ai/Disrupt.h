#pragma once

#include "game/host/ai/TimedUseState.h"

namespace qv {

// Disrupts the target with whatever the bot's Disrupt buys; the ability system judges the request.
class Disrupt : public TimedUseState {
public:
    AIStateResult enter() override;
};

} // namespace qv
