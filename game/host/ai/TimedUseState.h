#pragma once

#include "game/host/ai/AIState.h"

namespace qv {

// A state that spends one kind of resource through the ability system at its enter and then waits
// its delay, whether or not an ability started.
class TimedUseState : public AIState {
public:
    AIStateResult update() override { return waitDelay(m_elapsed, m_delay); }

    float getDelay() const { return m_delay; }

protected:
    // Reads the delay from the AI settings and asks for the ability.
    void use(const char* delayKey, std::uint8_t target, ResourceKind kind);

private:
    float m_elapsed = 0.0f;
    float m_delay = 1.0f;
};

} // namespace qv
