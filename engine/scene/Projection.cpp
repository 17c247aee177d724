/*
 * Builds perspective matrices for either handedness and depth range. The field-of-view form works
 * out a near-plane size, the centred form turns that into edges, and the off-centre form fills in
 * the matrix.
 */
#include "engine/scene/Projection.h"

#include <cmath>

namespace tamsic::scene {

using util::Matrix4;

void makePerspectiveOffCenter(Matrix4& out, float left, float right, float bottom, float top, float nearZ, float farZ,
                              Handedness handedness, DepthRange depthRange)
{
    // The sign of z in front of the viewer. Stored in (2, 3), it makes w the positive distance
    // ahead.
    const float s = handedness == Handedness::Right ? -1.0f : 1.0f;
    out = Matrix4();
    out(0, 0) = 2.0f * nearZ / (right - left);
    out(1, 1) = 2.0f * nearZ / (top - bottom);
    out(2, 0) = -s * (right + left) / (right - left);
    out(2, 1) = -s * (top + bottom) / (top - bottom);
    out(2, 3) = s;
    out(3, 3) = 0.0f;
    if (depthRange == DepthRange::ZeroToOne) {
        // With near 1, far 10 and left-handed axes this is 10/9 and the next -10/9: z = 1 gives 0,
        // z = 10 gives 10 / 10 = 1.
        out(2, 2) = s * farZ / (farZ - nearZ);
        out(3, 2) = -nearZ * farZ / (farZ - nearZ);
    } else {
        out(2, 2) = s * (farZ + nearZ) / (farZ - nearZ);
        out(3, 2) = -2.0f * nearZ * farZ / (farZ - nearZ);
    }
}

void makePerspective(Matrix4& out, float width, float height, float nearZ, float farZ, Handedness handedness,
                     DepthRange depthRange)
{
    makePerspectiveOffCenter(out, -width / 2.0f, width / 2.0f, -height / 2.0f, height / 2.0f, nearZ, farZ, handedness,
                             depthRange);
}

void makePerspectiveFov(Matrix4& out, float fieldOfView, float aspect, float nearZ, float farZ, Handedness handedness,
                        DepthRange depthRange)
{
    // For 90 degrees and near 1 the height is 2.
    const float height = 2.0f * nearZ * std::tan(fieldOfView / 2.0f);
    makePerspective(out, height * aspect, height, nearZ, farZ, handedness, depthRange);
}

} // namespace tamsic::scene
