#pragma once

#include "game/host/ai/StrategyState.h"

namespace qv {

// Earns a full Defense and uses it just before the worst missile at the bot lands, so the reflector
// sends it back. The moment is judged again every second; when the threat is gone the plan is over.
class DefenseReflect : public StrategyState {
public:
    AIStateResult enter() override;
    AIStateResult update() override;
    AIStateResult onResume(AIStateResult childResult) override;
    float heuristic() override;

    // Seconds until the reflector should be used; 0 with nothing to reflect.
    float computeReflectTime() const;
    float getUseTime() const { return m_useTime; }

protected:
    AIStateResult plan() override;

private:
    float m_reflectRandomTime = 0.0f;
    float m_reactionTime = 1.0f;
    float m_reevaluationTimer = 1.0f;
    bool m_reflectQueued = false;
    float m_useTime = 0.0f;
};

} // namespace qv
