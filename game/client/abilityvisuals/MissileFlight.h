#pragma once

#include "game/shared/MissileState.h"

#include <cstdint>

namespace qv {

// Where along its curve a missile on screen is, from the states the host sends: the visual's own
// clock, the stretch of progress the current segment of the flight covers, and the last state shown.
// Boosts, zaps and reflections re-base the clock so the missile never jumps where the flight goes on.
class MissileFlight {
public:
    // The stretch of the curve between the launching city and the target city (fractions of its length).
    void launch(const MissileStateBlock& state, float curveStart, float curveEnd);
    void applyState(const MissileStateBlock& state);
    // Whether the clock stops while the host holds the missile paused: an interceptor's runs on.
    enum class WhilePaused : std::uint8_t { Stop, Run };

    // The clock runs while the missile has not hit, and while it is not paused unless told to run.
    void advance(float dt, WhilePaused whilePaused = WhilePaused::Stop);
    void impact() { m_impacted = true; }

    // The progress 0..1 along the flight after t more seconds (reversed flights count down).
    float progressAt(float t) const;
    // The fraction of the curve's length the missile stands at now.
    float getCurveFraction() const;
    // The fraction of the curve's length at that progress along the flight.
    float curveFractionAt(float progress) const;

    float getElapsed() const { return m_elapsed; }
    bool isImpacted() const { return m_impacted; }
    const MissileStateBlock& getShownState() const { return m_shown; }

private:
    float rawProgress(float elapsed) const;

    MissileStateBlock m_shown = defaultState();
    float m_elapsed = 0.0f;
    float m_segmentStart = 0.0f;
    float m_progressStart = 0.0f;
    float m_progressEnd = 1.0f;
    float m_curveStart = 0.0f;
    float m_curveEnd = 1.0f;
    bool m_impacted = false;

    static MissileStateBlock defaultState();
};

} // namespace qv
