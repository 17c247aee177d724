/*
 * Moves a system's flags through the round: activate, setRunning, stop; a suspension takes
 * isActive away until stop.
 */
#include "game/shared/GameSystem.h"

namespace qv {

void GameSystem::activate()
{
    m_active = true;
    m_running = false;
    m_stopped = false;
}

void GameSystem::stop()
{
    m_active = false;
    m_stopped = true;
    m_suspended = false;
}

void GameSystem::setRunning()
{
    m_running = true;
}

void GameSystem::update(float)
{
}

} // namespace qv
