#pragma once

#include <array>

namespace tamsic::util {

// 4 x 4 floats in row-major order for row vectors: a point is multiplied from the left and the
// translation sits in the fourth row. Products read left to right (world = scale * rotation * translation).
struct Matrix4 {
    std::array<float, 16> m{1.0f, 0.0f, 0.0f, 0.0f, //
                            0.0f, 1.0f, 0.0f, 0.0f, //
                            0.0f, 0.0f, 1.0f, 0.0f, //
                            0.0f, 0.0f, 0.0f, 1.0f};

    constexpr Matrix4() = default; // identity
    constexpr explicit Matrix4(const std::array<float, 16>& values) : m(values) {}

    // Element of row r and column c, both counted from 0.
    constexpr float& operator()(int r, int c) { return m[static_cast<std::size_t>(r) * 4 + static_cast<std::size_t>(c)]; }
    constexpr float operator()(int r, int c) const { return m[static_cast<std::size_t>(r) * 4 + static_cast<std::size_t>(c)]; }

    constexpr bool operator==(const Matrix4&) const = default;
};

} // namespace tamsic::util
