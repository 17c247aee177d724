/*
 * Computes the offset of the dragged line, either copied from the controller or eased along a
 * timed curve. Each step should call beginStep before advance, so that getDisplayedOffsetAt can
 * blend from the previous offset to the new one.
 */
#include "game/client/puzzleview/SnapAnimation.h"

#include "engine/core/MathUtil.h"

#include <cmath>

namespace qv {

using tamsic::util::finiteOr;

void SnapAnimation::startSnap(float from, float to, Axis axis)
{
    start(from, to - from, axis);
    m_release = false;
    jumpTo(0.0f);
}

void SnapAnimation::startRelease(float lastOffset, float offset, Axis axis)
{
    const float distance = offset - lastOffset;
    // The path ends at 0: a release from 0.6 to 1.0 runs from -0.4 to 0.
    start(-distance, distance, axis);
    m_release = true;
}

void SnapAnimation::start(float start, float distance, Axis axis)
{
    m_running = true;
    m_elapsed = 0.0f;
    m_start = start;
    m_distance = distance;
    m_axis = axis;
}

void SnapAnimation::stop()
{
    m_running = false;
    m_elapsed = 0.0f;
    m_start = 0.0f;
    m_distance = 0.0f;
}

void SnapAnimation::jumpTo(float offset)
{
    m_displayedOffset = offset;
    m_previousDisplayedOffset = offset;
}

SnapAnimation::Event SnapAnimation::advance(float dt, float controllerOffset)
{
    Event event = Event::None;
    if (m_running) {
        m_elapsed += dt;
        if (m_elapsed >= m_settings.time) {
            event = m_release ? Event::ReleaseLanded : Event::None;
            stop();
            // Setting both offsets keeps the next frame from blending between the eased path and
            // the controller's offset.
            jumpTo(controllerOffset);
        }
    }
    if (!m_running) {
        m_displayedOffset = controllerOffset;
        return event;
    }
    // At 0.1 s of 0.2 s with acceleration 2, a quarter of the distance is covered: -0.4 becomes
    // -0.3.
    const float progress = m_elapsed / m_settings.time;
    m_displayedOffset = finiteOr(m_start + m_distance * std::pow(progress, m_settings.acceleration), 0.0f);
    return event;
}

float SnapAnimation::getDisplayedOffsetAt(float alpha) const
{
    return finiteOr((1.0f - alpha) * m_previousDisplayedOffset + alpha * m_displayedOffset, 0.0f);
}

} // namespace qv
