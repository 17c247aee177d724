#include "engine/core/Timer.h"

namespace tamsic::util {

void Timer::update(float dt)
{
    if (m_paused || m_elapsed < 0.0f || m_elapsed >= m_duration)
        return;
    m_elapsed += dt;
    if (m_duration <= m_elapsed)
        m_elapsed = m_duration; // never beyond the duration
}

} // namespace tamsic::util
