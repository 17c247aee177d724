#pragma once

#include "game/host/ai/AIState.h"

namespace qv {

// One second of nothing.
class Sleep : public AIState {
public:
    static constexpr float DURATION = 1.0f;

    AIStateResult enter() override;
    AIStateResult update() override;

private:
    float m_elapsed = 0.0f;
};

} // namespace qv
