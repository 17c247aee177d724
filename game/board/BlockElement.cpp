/*
 * Keeps a block's star state: making a star restarts its elapsed time, which then grows only while
 * the timer runs, and clearing it leaves the duration and the running flag as they were.
 */
#include "game/board/BlockElement.h"

namespace qv {

BlockElement::BlockElement(const std::shared_ptr<BlockGroup>& group, std::int32_t id, std::int32_t x,
    std::int32_t y, BlockKind kind)
    : m_group(group), m_id(id), m_x(x), m_y(y), m_kind(kind)
{
}

void BlockElement::makeStar(float duration, StarTimer timer)
{
    m_star = true;
    m_starElapsed = 0.0f;
    m_starDuration = duration;
    m_starTimerRunning = timer == StarTimer::Running;
}

void BlockElement::clearStar()
{
    m_star = false;
    m_starElapsed = 0.0f;
}

void BlockElement::updateStarTimer(float dt)
{
    if (m_star && m_starTimerRunning)
        m_starElapsed += dt;
}

} // namespace qv
