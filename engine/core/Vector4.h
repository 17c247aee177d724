#pragma once

namespace tamsic::util {

// A homogeneous row vector (x, y, z, w).
struct Vector4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr bool operator==(const Vector4&) const = default;
};

} // namespace tamsic::util
