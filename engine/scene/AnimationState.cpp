/*
 * Moves the playback time, folds it into range and then samples the pose; addTime keeps the
 * previous pose for blending, while setTime overwrites it so that a jump is not blended.
 */
#include "engine/scene/AnimationState.h"

#include <algorithm>
#include <cmath>

namespace tamsic::scene {

void AnimationState::addTime(float dt)
{
    m_time += dt;
    clampTime();
    m_animation->sample(m_time, m_currentPose);
}

void AnimationState::setTime(float time)
{
    m_time = time;
    clampTime();
    m_animation->sample(m_time, m_currentPose);
    applyPose();
}

void AnimationState::clampTime()
{
    const float length = m_animation->getLength();
    if (!m_loop) {
        m_time = std::clamp(m_time, 0.0f, length);
        return;
    }
    // A cycle of no length has nowhere to go round to.
    if (!(length > 0.0f)) {
        m_time = 0.0f;
        return;
    }
    // With length 1, a time of 1.01 becomes -0.03, inside the blend window; 2.5 becomes 1.46 and
    // then 0.46 below.
    if (length < m_time)
        m_time -= length + Animation::LOOP_BLEND_TIME;
    if (m_time >= 0.0f)
        m_time = std::fmod(m_time, length);
}

} // namespace tamsic::scene
