/*
 * Turns health and shield changes into music cues, working out the value before a change from its
 * delta instead of storing it.
 */
#include "game/client/modes/HealthCues.h"

#include "engine/media/MusicSystem.h"

namespace qv {

HealthCues::HealthCues(tamsic::media::MusicSystem* music) : m_music(music)
{
    if (m_music)
        m_music->getCue(LOW_HEALTH_CUE, m_lowHealth);
}

void HealthCues::onHealthChanged(std::int32_t health, std::int32_t delta) const
{
    if (delta == 0 || m_lowHealth.isEmpty())
        return;
    const std::int32_t before = health - delta;
    // At 30 after a delta of -10, health was 40, so the cue begins; a blow straight to 0 begins
    // none.
    if (health < LOW_HEALTH && before >= LOW_HEALTH && health > 0 && !m_lowHealth.isActive())
        m_lowHealth.begin();
    else if (health >= LOW_HEALTH && before < LOW_HEALTH)
        m_lowHealth.end();
}

void HealthCues::onShieldChanged(std::int32_t shield, std::int32_t delta) const
{
    if (delta < 0 && shield == 0 && m_music)
        m_music->promptCue(SHIELD_LOST_CUE);
}

} // namespace qv
