#include "engine/graphics/EyePosition.h"

namespace tamsic::graphics {

using util::Vector3;

Vector3 getEyePosition(const util::Matrix4& view)
{
    // eye * R + t = 0 for the rotation R (upper 3 x 3, orthonormal) and translation t of the view.
    const Vector3 t{view(3, 0), view(3, 1), view(3, 2)};
    const auto row = [&view](int r) { return Vector3{view(r, 0), view(r, 1), view(r, 2)}; };
    return {-t.dot(row(0)), -t.dot(row(1)), -t.dot(row(2))};
}

} // namespace tamsic::graphics
