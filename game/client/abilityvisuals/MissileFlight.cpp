#include "game/client/abilityvisuals/MissileFlight.h"

#include <algorithm>
#include <cmath>

namespace qv {

MissileStateBlock MissileFlight::defaultState()
{
    MissileStateBlock state;
    state.travelTime = 1.0f;
    state.curveScale = 1.0f;
    state.curveExponent = 1.0f;
    return state;
}

void MissileFlight::launch(const MissileStateBlock& state, float curveStart, float curveEnd)
{
    m_curveStart = curveStart;
    m_curveEnd = curveEnd;
    // Taken over at once: a missile launched reversed was not reflected on screen, and one launched
    // boosted keeps its clock rather than having it rescaled from the default travel time.
    m_shown.reversed = state.reversed;
    m_shown.boosted = state.boosted;
    m_shown.travelTime = state.travelTime;
    m_elapsed = std::clamp(state.elapsed, 0.0f, state.travelTime);
    applyState(state);
}

float MissileFlight::rawProgress(float elapsed) const
{
    const float span = m_shown.travelTime - m_segmentStart;
    // A segment that starts at the end of the travel time (a zap at the very end) is complete.
    float f = span > 0.0f ? std::min((elapsed - m_segmentStart) / span, 1.0f) : 1.0f;
    f *= m_shown.curveScale;
    return std::pow(std::max(f, 0.0f), m_shown.curveExponent);
}

float MissileFlight::progressAt(float t) const
{
    const float p = rawProgress(m_elapsed + t);
    const float q = (1.0f - p) * m_progressStart + p * m_progressEnd;
    return m_shown.reversed != 0 ? 1.0f - q : q;
}

float MissileFlight::getCurveFraction() const
{
    return curveFractionAt(progressAt(0.0f));
}

float MissileFlight::curveFractionAt(float progress) const
{
    return (1.0f - progress) * m_curveStart + progress * m_curveEnd;
}

void MissileFlight::advance(float dt, WhilePaused whilePaused)
{
    if ((m_shown.paused == 0 || whilePaused == WhilePaused::Run) && !m_impacted)
        m_elapsed += dt;
}

void MissileFlight::applyState(const MissileStateBlock& state)
{
    const float shownTime = m_shown.travelTime;
    const auto rescale = [&] { m_elapsed = m_elapsed / shownTime * state.travelTime; };
    if (state.boosted != 0 && m_shown.boosted == 0)
        rescale();
    if (state.boosted == 0 && m_shown.boosted != 0 && state.zapCount <= m_shown.zapCount)
        rescale();
    if (state.zapCount > m_shown.zapCount) {
        const float p = rawProgress(m_elapsed);
        m_progressStart = m_progressStart + p * (m_progressEnd - m_progressStart);
        m_elapsed = m_segmentStart = std::min(m_elapsed / shownTime, 1.0f) * state.travelTime;
        m_progressEnd = m_shown.curveScale;
    }
    if (state.reversed != m_shown.reversed) {
        m_segmentStart = 0.0f;
        m_elapsed = (shownTime - m_elapsed) / shownTime * state.travelTime;
        m_progressStart = 0.0f;
        m_progressEnd = 1.0f;
    }
    m_shown = state;
}

} // namespace qv
