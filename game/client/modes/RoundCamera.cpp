/*
 * Moves the camera between two fixed viewpoints by blending eye position and rotation on one
 * timer. Starting a slide records the pose the camera has now and the one it must reach; advance
 * then carries it along step by step, and applyView turns the current pose into a view matrix. The
 * marks that tell the slides apart outlast the slide's end, so a caller can still read them when
 * advance reports SlideFinished and then drop them with clearSlideMarks.
 */
#include "game/client/modes/RoundCamera.h"

#include "engine/core/MathUtil.h"

#include <algorithm>
#include <cmath>

namespace qv {

using tamsic::util::Quaternion;
using tamsic::util::Vector3;

namespace {

const Vector3 ROUND_OVER_EYE{0.0f, 20.0f, -120.0f};
const Vector3 ROUND_OVER_LOOK_AT{0.0f, 70.0f, -200.0f};
const Vector3 OVERVIEW_EYE{0.0f, 0.0f, 1.0f};
constexpr float SLERP_THRESHOLD = 0.0001f;

} // namespace

RoundCamera::RoundCamera() : m_currentRotation(lookAtRotation(Vector3{}, Vector3{0.0f, 0.0f, -1.0f})) {}

float RoundCamera::slideCurve(float progress)
{
    const float p = std::clamp(progress, 0.0f, 1.0f);
    // A quarter of the time covers 0.0625 * 2.5 = 0.156 of the way and half the time covers half
    // of it. The min keeps rounding from carrying the result past 1.
    return std::min(1.0f, p * p * (3.0f - 2.0f * p));
}

Quaternion RoundCamera::lookAtRotation(const Vector3& eye, const Vector3& target)
{
    Vector3 forward = target - eye;
    // With the eye on the target there is no direction to normalize, so the default quaternion is
    // returned.
    if (tamsic::util::isZeroLength(forward))
        return Quaternion{};
    tamsic::util::normalizeVec3(forward);
    Vector3 up{0.0f, 1.0f, 0.0f};
    // Straight up or down the world's up gives no side: take the world axis least along the view.
    if (std::abs(forward.dot(up)) > 0.999f)
        up = std::abs(forward.x) < std::abs(forward.z) ? Vector3{1.0f, 0.0f, 0.0f} : Vector3{0.0f, 0.0f, 1.0f};
    const Vector3 side = tamsic::util::crossNormalized(up, forward);
    const Vector3 trueUp = tamsic::util::crossProduct(forward, side);
    Quaternion rotation = tamsic::util::quaternionFromMatrix(tamsic::util::matrixFromAxes(side, trueUp, forward));
    tamsic::util::normalizeQuaternion(rotation);
    // The axes stand in the matrix's columns; for row vectors that is the inverse rotation.
    return Quaternion{-rotation.x, -rotation.y, -rotation.z, rotation.w};
}

void RoundCamera::startSlide(const Vector3& eye, const Vector3& lookAt)
{
    // Starts from the current pose, not from the last target, so a slide begun during another one
    // goes on without a jump.
    m_startEye = m_currentEye;
    m_targetEye = eye;
    m_lookAt = lookAt;
    m_startRotation = m_currentRotation;
    m_targetRotation = lookAtRotation(eye, lookAt);
    m_lookAlongRotation = true;
    m_slideProgress = 0.0f;
    m_slideTimer.reset(SLIDE_TIME);
    m_slideTimer.start();
}

void RoundCamera::startRoundOverSlide()
{
    startSlide(ROUND_OVER_EYE, ROUND_OVER_LOOK_AT);
    m_atRoundOverView = true;
    m_roundOverSlide = true;
    m_roundStartSlide = false;
}

bool RoundCamera::startRoundStartSlide(float globeDepth)
{
    // The flag is set when the slide to the round-over view starts, not when it arrives, so a
    // slide back may begin halfway.
    if (!m_atRoundOverView)
        return false;
    startSlide(OVERVIEW_EYE, Vector3{0.0f, 0.0f, globeDepth});
    m_atRoundOverView = false;
    m_roundStartSlide = true;
    m_roundOverSlide = false;
    return true;
}

void RoundCamera::jumpToOverview()
{
    m_atRoundOverView = false;
    clearSlideMarks();
    m_slideTimer.stop();
    m_slideProgress = 0.0f;
    m_currentEye = OVERVIEW_EYE;
    m_targetEye = OVERVIEW_EYE;
    m_lookAt = Vector3{0.0f, 0.0f, -1.0f};
    m_currentRotation = lookAtRotation(m_currentEye, m_lookAt);
    m_targetRotation = m_currentRotation;
    m_lookAlongRotation = false;
}

void RoundCamera::clearSlideMarks()
{
    m_roundOverSlide = false;
    m_roundStartSlide = false;
}

RoundCamera::Step RoundCamera::advance(float dt)
{
    m_slideTimer.update(dt);
    m_slideProgress = m_slideTimer.getProgress();
    const float t = slideCurve(m_slideProgress);
    m_currentEye = tamsic::util::lerpVec3(m_startEye, m_targetEye, t);
    m_currentRotation = tamsic::util::slerpQuaternion(m_startRotation, m_targetRotation, t, SLERP_THRESHOLD);
    if (!m_slideTimer.isFinished())
        return Step::Sliding;
    // Takes the exact target instead of the last blended value, so no rounding is carried into the
    // next slide.
    m_currentEye = m_targetEye;
    m_currentRotation = m_targetRotation;
    m_slideProgress = 0.0f;
    m_slideTimer.stop();
    return Step::SlideFinished;
}

void RoundCamera::applyView(tamsic::util::Matrix4& view) const
{
    Vector3 lookAt = m_lookAt;
    if (m_lookAlongRotation) {
        lookAt = m_currentEye + tamsic::util::rotateVector(m_currentRotation, Vector3{0.0f, 0.0f, 1.0f});
        // Both viewpoints have x = 0; pinning the look-at point there keeps the view from turning
        // sideways during the blend.
        lookAt.x = 0.0f;
    }
    tamsic::util::makeLookAtMatrix(view, m_currentEye, lookAt, Vector3{0.0f, 1.0f, 0.0f},
                                   tamsic::util::Handedness::Right);
}

} // namespace qv
