#pragma once

namespace tamsic::util {

// A point on the screen or in a plane: two 32-bit floats.
struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr bool operator==(const Vector2&) const = default;
};

} // namespace tamsic::util
