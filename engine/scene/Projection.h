#pragma once

#include "engine/core/Matrix4.h"

namespace tamsic::scene {

// Perspective projections for row vectors. flip: right-handed (the camera looks down -z);
// zeroToOne: depth from 0 at the near plane to 1 at the far plane, else from -1 to 1.
void makePerspectiveOffCenter(Matrix4& out, float left, float right, float bottom, float top, float nearZ, float farZ,
                              bool flip, bool zeroToOne);
// Centred on the view axis, width by height at the near plane.
void makePerspective(Matrix4& out, float width, float height, float nearZ, float farZ, bool flip, bool zeroToOne);
// From the vertical field of view (radians) and the width-to-height aspect.
void makePerspectiveFov(Matrix4& out, float fieldOfView, float aspect, float nearZ, float farZ, bool flip,
                        bool zeroToOne);

} // namespace tamsic::scene
