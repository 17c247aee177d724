#pragma once

#include "engine/core/Matrix4.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Timer.h"
#include "engine/core/Vector3.h"

#include <cstdint>

namespace qv {

// The camera of a game mode's rounds: it slides, eased, between the globe overview and the
// round-over view, or jumps to the overview for sudden death. It marks which slide runs, for the
// modes that act when it ends.
class RoundCamera {
public:
    static constexpr float SLIDE_TIME = 2.0f;

    // What a step of the camera brought about.
    enum class Step : std::uint8_t { Sliding, SlideFinished };

    // Facing along -z from the origin.
    RoundCamera();

    void startRoundOverSlide();
    // From the round-over view back to the overview, looking at the globe's depth; false (and no
    // slide) when the camera is not at the round-over view.
    bool startRoundStartSlide(float globeDepth);
    // To the overview at once, with no slide running or marked.
    void jumpToOverview();
    void clearSlideMarks();

    // Moves a running slide on by dt; at its end the camera stands at its target.
    Step advance(float dt);
    // Writes the camera's view into the matrix.
    void applyView(tamsic::util::Matrix4& view) const;

    bool isSliding() const { return m_slideTimer.isRunning(); }
    // Slide progress in 0..1 of the running slide.
    float getSlideProgress() const { return m_slideProgress; }
    bool isRoundOverSlide() const { return m_roundOverSlide; }
    bool isRoundStartSlide() const { return m_roundStartSlide; }
    bool isAtRoundOverView() const { return m_atRoundOverView; }
    const tamsic::util::Vector3& getEye() const { return m_currentEye; }
    const tamsic::util::Quaternion& getRotation() const { return m_currentRotation; }

    // The eased slide progress: p²(3 − 2p) of the clamped progress.
    static float slideCurve(float progress);
    // The rotation that turns +z to look from the eye at the target with the world's up kept up.
    static tamsic::util::Quaternion lookAtRotation(const tamsic::util::Vector3& eye, const tamsic::util::Vector3& target);

private:
    void startSlide(const tamsic::util::Vector3& eye, const tamsic::util::Vector3& lookAt);

    bool m_atRoundOverView = false;
    bool m_roundOverSlide = false;
    bool m_roundStartSlide = false;
    tamsic::util::Timer m_slideTimer{SLIDE_TIME};
    float m_slideProgress = 0.0f;
    tamsic::util::Vector3 m_startEye{};
    tamsic::util::Vector3 m_currentEye{};
    tamsic::util::Vector3 m_targetEye{};
    tamsic::util::Vector3 m_lookAt{};
    tamsic::util::Quaternion m_startRotation{};
    tamsic::util::Quaternion m_currentRotation{};
    tamsic::util::Quaternion m_targetRotation{};
    bool m_lookAlongRotation = false;
};

} // namespace qv
