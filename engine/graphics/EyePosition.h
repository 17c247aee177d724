#pragma once

#include "engine/core/Matrix4.h"
#include "engine/core/Vector3.h"

namespace tamsic::graphics {

// The camera position in world space of a view matrix: minus its translation row expressed through
// its rotation part.
util::Vector3 getEyePosition(const util::Matrix4& view);

} // namespace tamsic::graphics
