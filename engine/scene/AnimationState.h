#pragma once

#include "engine/scene/Animation.h"

#include <memory>
#include <string>

namespace tamsic::scene {

// One entity's playback of an animation: the time, the enabled and loop flags, and the poses sampled
// at the previous and the current step, between which the frame blends.
class AnimationState {
public:
    explicit AnimationState(std::shared_ptr<Animation> animation) : m_animation(std::move(animation)) {}

    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }
    void setLoop(bool loop) { m_loop = loop; }
    bool isLooping() const { return m_loop; }
    const std::string& getName() const { return m_animation->getName(); }
    const std::shared_ptr<Animation>& getAnimation() const { return m_animation; }
    float getTime() const { return m_time; }

    // True when not looping and the time has reached the length.
    bool hasEnded() const { return !m_loop && m_animation->getLength() <= m_time; }

    // Advances the time and samples the current pose; the previous pose is left as it is.
    void addTime(float dt);
    // Sets the time, samples the current pose and makes it the previous pose too.
    void setTime(float time);
    // The current pose becomes the previous pose (at the start of each step).
    void applyPose() { m_previousPose = m_currentPose; }

    const Pose& getPreviousPose() const { return m_previousPose; }
    const Pose& getCurrentPose() const { return m_currentPose; }

private:
    // Looping: past the length the time goes round, spending Animation::LOOP_BLEND_TIME below zero
    // to blend the last key into the first. Otherwise it stays within 0..length.
    void clampTime();

    float m_time = 0.0f;
    bool m_enabled = false;
    bool m_loop = false;
    std::shared_ptr<Animation> m_animation;
    Pose m_previousPose;
    Pose m_currentPose;
};

} // namespace tamsic::scene
