#pragma once

namespace tamsic::util {

// A rotation stored (x, y, z, w); the default is the identity (0, 0, 0, 1).
struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr bool operator==(const Quaternion&) const = default;

    constexpr float dot(const Quaternion& q) const { return x * q.x + y * q.y + z * q.z + w * q.w; }
};

} // namespace tamsic::util
