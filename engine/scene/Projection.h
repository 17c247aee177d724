#pragma once

#include "engine/core/MathUtil.h"
#include "engine/core/Matrix4.h"

namespace tamsic::scene {

using util::DepthRange;
using util::Handedness;

// Perspective projections for row vectors.
void makePerspectiveOffCenter(util::Matrix4& out, float left, float right, float bottom, float top, float nearZ, float farZ,
                              Handedness handedness, DepthRange depthRange);
// Centred on the view axis, width by height at the near plane.
void makePerspective(util::Matrix4& out, float width, float height, float nearZ, float farZ, Handedness handedness,
                     DepthRange depthRange);
// From the vertical field of view (radians) and the width-to-height aspect.
void makePerspectiveFov(util::Matrix4& out, float fieldOfView, float aspect, float nearZ, float farZ, Handedness handedness,
                        DepthRange depthRange);

} // namespace tamsic::scene
