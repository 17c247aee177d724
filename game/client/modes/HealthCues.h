#pragma once

#include "engine/media/MusicCue.h"

#include <cstdint>

namespace tamsic::media {
class MusicSystem;
}

namespace qv {

// The music's answers to the local player's health and shield while he plays his round: the
// low-health cue from the moment his health falls below LOW_HEALTH until it is back at it, and the
// shield-lost cue as his shield breaks. The mode decides which changes count.
class HealthCues {
public:
    static constexpr std::int32_t LOW_HEALTH = 33;
    static constexpr std::int32_t LOW_HEALTH_CUE = 8;
    static constexpr std::int32_t SHIELD_LOST_CUE = 6;

    // Without a music system nothing plays; it must outlive the cues.
    explicit HealthCues(tamsic::media::MusicSystem* music);

    void onHealthChanged(std::int32_t health, std::int32_t delta) const;
    void onShieldChanged(std::int32_t shield, std::int32_t delta) const;
    bool isLowHealthCueActive() const { return !m_lowHealth.isEmpty() && m_lowHealth.isActive(); }

private:
    tamsic::media::MusicSystem* m_music;
    tamsic::media::MusicCue m_lowHealth;
};

} // namespace qv
