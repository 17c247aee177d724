/*
 * Provides small float and double triples as plain values, with component-wise arithmetic for the
 * float one. The compound operators are built on the binary ones, and the length functions on dot,
 * so a change to either base carries through. Only length needs a source file, since it calls the
 * square root.
 */
#pragma once

namespace tamsic::util {

// A point or direction: three 32-bit floats. Points are row vectors multiplied by matrices.
struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector3() = default;
    constexpr Vector3(float xValue, float yValue, float zValue) : x(xValue), y(yValue), z(zValue) {}

    constexpr Vector3 operator+(const Vector3& v) const { return {x + v.x, y + v.y, z + v.z}; }
    constexpr Vector3 operator-(const Vector3& v) const { return {x - v.x, y - v.y, z - v.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    // The divisor is not checked; callers must rule out zero.
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vector3& operator+=(const Vector3& v) { return *this = *this + v; }
    constexpr Vector3& operator-=(const Vector3& v) { return *this = *this - v; }
    constexpr Vector3& operator*=(float s) { return *this = *this * s; }
    // Exact comparison per component, without tolerance.
    constexpr bool operator==(const Vector3&) const = default;

    constexpr float dot(const Vector3& v) const { return x * v.x + y * v.y + z * v.z; }
    // Avoids the square root, which is enough for comparing distances: (3, 4, 0) gives 25.
    constexpr float lengthSquared() const { return dot(*this); }
    float length() const;
};

constexpr Vector3 operator*(float s, const Vector3& v) { return v * s; }

// The double-precision twin, for sums that must not drift.
struct Vector3d {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    constexpr bool operator==(const Vector3d&) const = default;
};

} // namespace tamsic::util
