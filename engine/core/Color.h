#pragma once

namespace tamsic::util {

// A colour with alpha, each channel a float (1 is full).
struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    constexpr bool operator==(const Color&) const = default;
};

} // namespace tamsic::util
