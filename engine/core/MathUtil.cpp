/*
 * Implements the scalar, vector, quaternion and matrix helpers as free functions that keep no
 * state. Matrices act on row vectors, so a product applies its left factor first and translation
 * sits in row 3; the view, projection and rotation builders all follow this. The larger operations
 * are built from the smaller ones: worldToScreen() inverts an orthographic projection to get its
 * screen matrix, then sends the point through projectPoint(), multiplyMatrix() and
 * transformVector4(). Degenerate input is handled function by function, so check each one's own
 * rule before relying on it.
 */
#include "engine/core/MathUtil.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace tamsic::util {

namespace {

// Compared with squared lengths, so it stands for a length of 1e-6.
constexpr float ZERO_LENGTH_SQUARED = 1e-12f;
// Beyond this many periods stepping would crawl (or stall, once a period is below the float's
// resolution), so the remainder is taken directly.
constexpr float MAX_STEP_PERIODS = 64.0f;

// Expands along the first row; a to i are the elements row by row.
float determinant3(float a, float b, float c, float d, float e, float f, float g, float h, float i)
{
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

} // namespace

// From above the result lies in (low, high], from below in [low, high). With bounds 0 and 360, 370
// gives 10 and -10 gives 350.
float wrapToRange(float v, float low, float high)
{
    // Equal bounds would make the period 0, which the code below divides by and steps with.
    if (low == high)
        return low;
    if (low > high)
        std::swap(low, high);
    // NaN would fail both comparisons below and come back unchanged, and an infinity would turn
    // into NaN in fmod.
    if (!std::isfinite(v))
        return low;
    const float period = high - low;
    if (v > high) {
        if ((v - high) / period > MAX_STEP_PERIODS) {
            const float rest = std::fmod(v - low, period);
            // A whole number of periods ends on high, as stepping down would: 100 in [0, 1] gives
            // 1, not 0.
            return rest == 0.0f ? high : low + rest;
        }
        while (v > high)
            v -= period;
    }
    if (v < low) {
        if ((low - v) / period > MAX_STEP_PERIODS) {
            // The remainder takes the sign of v - low, so it is negative or zero here and is added
            // to high.
            const float rest = std::fmod(v - low, period);
            return rest == 0.0f ? low : high + rest;
        }
        while (v < low)
            v += period;
    }
    return v;
}

// t is not clamped, so values outside 0..1 extrapolate. This form gives exactly b at t = 1 for
// finite input.
float lerp(float a, float b, float t) { return (1.0f - t) * a + t * b; }

// Rises from 0 at 0 through 0.5 at 0.5 to 1 at 1, flat at both ends. The input is not clamped: 2
// gives -4.
float smoothStep(float x) { return (3.0f - 2.0f * x) * x * x; }

float finiteOr(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

float roundHalfAway(float x) { return std::trunc(x < 0.0f ? x - 0.5f : x + 0.5f); }

float floorFloat(float x) { return std::floor(x); }

std::int32_t truncateToInt32(double value)
{
    // Clamping would let NaN through to the cast, so it is caught first.
    if (std::isnan(value))
        return 0;
    // A double holds both limits exactly, so the clamped value always fits: 3e9 becomes
    // 2147483647.
    constexpr double low = std::numeric_limits<std::int32_t>::min();
    constexpr double high = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(std::trunc(value), low, high));
}

float ceilFloat(float x) { return std::ceil(x); }

// Takes the shorter way round: from 0 to 5 the difference 5 folds to -1. One fold is enough for
// slots 0..5, whose differences stay within -5..5.
std::int32_t slotOffset(std::int32_t a, std::int32_t b)
{
    std::int32_t d = b - a;
    if (d > 3)
        d -= 6;
    if (d < -3)
        d += 6;
    return d;
}

float slotAngle(std::int32_t slot) { return static_cast<float>(slot) * 1.0471976f; }

bool isZeroLength(const Vector3& v) { return v.lengthSquared() < ZERO_LENGTH_SQUARED; }

Vector3 multiplyComponents(const Vector3& a, const Vector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

Vector3 divideComponents(const Vector3& a, const Vector3& b) { return {a.x / b.x, a.y / b.y, a.z / b.z}; }

Vector3 crossProduct(const Vector3& v, const Vector3& w)
{
    return {v.y * w.z - v.z * w.y, v.z * w.x - v.x * w.z, v.x * w.y - v.y * w.x};
}

Vector3 crossNormalized(const Vector3& v, const Vector3& w)
{
    Vector3 cross = crossProduct(v, w);
    normalizeVec3(cross);
    return cross;
}

// Only a length of exactly 0 is left alone, a narrower test than isZeroLength().
void normalizeVec3(Vector3& v)
{
    const float length = v.length();
    if (length > 0.0f)
        v = v / length;
}

// The product with the x axis is (0, v.z, -v.y), which vanishes when v lies along x; the y axis
// then gives (-v.z, 0, v.x). A zero vector gives zero.
Vector3 perpendicular(const Vector3& v)
{
    const Vector3 first = crossProduct(v, {1.0f, 0.0f, 0.0f});
    if (first.lengthSquared() >= ZERO_LENGTH_SQUARED)
        return first;
    return crossProduct(v, {0.0f, 1.0f, 0.0f});
}

Vector3 lerpVec3(const Vector3& a, const Vector3& b, float t) { return a * (1.0f - t) + b * t; }

Vector3 blendVec3(const Vector3& a, float weightA, const Vector3& b, float weightB) { return a * weightA + b * weightB; }

Vector3d toVector3d(const Vector3& v) { return {v.x, v.y, v.z}; }

Vector3 toVector3(const Vector3d& v)
{
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

// Expands the product q v q* into two cross products, which holds for a unit q only. A quarter
// turn about z takes (1, 0, 0) to (1, 0, 0) + (0, 1, 0) + (-1, 0, 0) = (0, 1, 0).
Vector3 rotateVector(const Quaternion& q, const Vector3& v)
{
    const Vector3 axis{q.x, q.y, q.z};
    const Vector3 uv = crossProduct(axis, v);
    const Vector3 uuv = crossProduct(axis, uv);
    return v + uv * (2.0f * q.w) + uuv * 2.0f;
}

void normalizeQuaternion(Quaternion& q)
{
    const float length = std::sqrt(q.dot(q));
    if (length > 0.0f)
        q = {q.x / length, q.y / length, q.z / length, q.w / length};
}

// The inputs should be unit quaternions. out may be the same object as either input, as both are
// fully read before it is assigned.
void quaternionSlerp(Quaternion& out, const Quaternion& q1, const Quaternion& q2, float t, float threshold)
{
    float d = q1.dot(q2);
    Quaternion to = q2;
    // A quaternion and its negation are the same rotation; flipping one makes the angle at most a
    // quarter turn, which is the shorter arc.
    if (d < 0.0f) {
        to = {-q2.x, -q2.y, -q2.z, -q2.w};
        d = -d;
    }
    // Rounding can push the dot product of unit quaternions past 1, where acos has no value.
    const float theta = std::acos(std::min(d, 1.0f));
    const float sine = std::sin(theta);
    // With d no longer negative, a small sine means nearly equal inputs. The threshold has to be
    // above 0, because equal inputs give a sine of 0 and the weights below divide by it.
    if (sine < threshold) {
        const float s = 1.0f - t;
        out = {s * q1.x + t * to.x, s * q1.y + t * to.y, s * q1.z + t * to.z, s * q1.w + t * to.w};
        normalizeQuaternion(out);
        return;
    }
    const float a = std::sin((1.0f - t) * theta) / sine;
    const float b = std::sin(t * theta) / sine;
    out = {a * q1.x + b * to.x, a * q1.y + b * to.y, a * q1.z + b * to.z, a * q1.w + b * to.w};
}

Quaternion slerpQuaternion(const Quaternion& q1, const Quaternion& q2, float t, float threshold)
{
    Quaternion out;
    quaternionSlerp(out, q1, q2, t, threshold);
    return out;
}

// The axis has to be of unit length and the angle in radians. The angle is halved because a
// rotation applies the quaternion twice.
Quaternion quaternionFromAxisAngle(const Vector3& axis, float angle)
{
    const float s = std::sin(angle / 2.0f);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(angle / 2.0f)};
}

// Inverts matrixFromQuaternion() and expects a pure rotation. Each branch takes the root of a part
// known not to be small, then gets the others from sums or differences of mirrored elements, such
// as m(0, 1) - m(1, 0) = 4wz.
Quaternion matrixToQuaternion(const Matrix4& m)
{
    const float trace = m(0, 0) + m(1, 1) + m(2, 2);
    // For a rotation the trace is 4w² - 1, so here w is at least 0.5 and the division is well
    // conditioned.
    if (trace >= 0.0f) {
        const float w = 0.5f * std::sqrt(trace + 1.0f);
        const float f = 0.25f / w;
        return {(m(1, 2) - m(2, 1)) * f, (m(2, 0) - m(0, 2)) * f, (m(0, 1) - m(1, 0)) * f, w};
    }
    // Here x is the largest of the three. A half turn about x has the diagonal 1, -1, -1, so x =
    // 0.5 * sqrt(4) = 1 and the rest are 0.
    if (m(0, 0) >= m(1, 1) && m(0, 0) >= m(2, 2)) {
        const float x = 0.5f * std::sqrt(m(0, 0) - m(1, 1) - m(2, 2) + 1.0f);
        const float f = 0.25f / x;
        return {x, (m(0, 1) + m(1, 0)) * f, (m(0, 2) + m(2, 0)) * f, (m(1, 2) - m(2, 1)) * f};
    }
    if (m(1, 1) >= m(2, 2)) {
        const float y = 0.5f * std::sqrt(m(1, 1) - m(2, 2) - m(0, 0) + 1.0f);
        const float f = 0.25f / y;
        return {(m(0, 1) + m(1, 0)) * f, y, (m(1, 2) + m(2, 1)) * f, (m(2, 0) - m(0, 2)) * f};
    }
    const float z = 0.5f * std::sqrt(m(2, 2) - m(0, 0) - m(1, 1) + 1.0f);
    const float f = 0.25f / z;
    return {(m(0, 2) + m(2, 0)) * f, (m(1, 2) + m(2, 1)) * f, z, (m(0, 1) - m(1, 0)) * f};
}

Quaternion quaternionFromMatrix(const Matrix4& m) { return matrixToQuaternion(m); }

// Each row is the image of one axis: a quarter turn about z makes the first row (0, 1, 0).
Matrix4 matrixFromQuaternion(const Quaternion& q)
{
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    return Matrix4({1 - 2 * (yy + zz), 2 * (xy + wz), 2 * (xz - wy), 0, //
                    2 * (xy - wz), 1 - 2 * (xx + zz), 2 * (yz + wx), 0, //
                    2 * (xz + wy), 2 * (yz - wx), 1 - 2 * (xx + yy), 0, //
                    0, 0, 0, 1});
}

void makeIdentity(Matrix4& m) { m = Matrix4(); }

void copyMatrix(Matrix4& out, const Matrix4& in) { out = in; }

void copyMatrixRows(Matrix4& out, const std::array<std::array<float, 4>, 4>& rows)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out(r, c) = rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
}

Matrix4 toMatrix4(const float (&values)[16])
{
    Matrix4 m;
    std::copy(std::begin(values), std::end(values), m.m.begin());
    return m;
}

// A row vector times the product equals the vector times left, then times right.
Matrix4 multiplyMatrix(const Matrix4& left, const Matrix4& right)
{
    Matrix4 product;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += left(r, k) * right(k, c);
            product(r, c) = sum;
        }
    return product;
}

// Sums down the columns, so a w of 1 adds the translation in row 3 and a w of 0 leaves it out.
Vector4 transformVector4(const Vector4& v, const Matrix4& m)
{
    const float in[4] = {v.x, v.y, v.z, v.w};
    float out[4] = {};
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 4; ++k)
            out[c] += in[k] * m(k, c);
    return {out[0], out[1], out[2], out[3]};
}

// Divides the adjugate by the determinant. out is written only after every cofactor is known, so
// it may be m itself.
bool invertMatrix(const Matrix4& m, Matrix4& out)
{
    // Cofactor of element (r, c): the signed determinant of the 3 x 3 left without row r and column c.
    Matrix4 cofactors;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float minor[9];
            int n = 0;
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j)
                    if (i != r && j != c)
                        minor[n++] = m(i, j);
            const float sign = ((r + c) % 2 == 0) ? 1.0f : -1.0f;
            cofactors(r, c) = sign * determinant3(minor[0], minor[1], minor[2], minor[3], minor[4], minor[5],
                                                  minor[6], minor[7], minor[8]);
        }
    // Expanding along row 0 reuses the cofactors already computed.
    float determinant = 0.0f;
    for (int c = 0; c < 4; ++c)
        determinant += m(0, c) * cofactors(0, c);
    if (determinant == 0.0f || !std::isfinite(determinant))
        return false;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out(r, c) = cofactors(c, r) / determinant; // the adjugate is the transposed cofactors
    return true;
}

Matrix4 invertMatrix(const Matrix4& m)
{
    Matrix4 inverse;
    // The result can be ignored because a failure leaves the default matrix, the identity, in
    // place.
    invertMatrix(m, inverse);
    return inverse;
}

// With axes as columns, a row vector's result is its dot product with each axis, that is, its
// coordinates in their frame.
Matrix4 matrixFromAxes(const Vector3& x, const Vector3& y, const Vector3& z)
{
    return Matrix4({x.x, y.x, z.x, 0, //
                    x.y, y.y, z.y, 0, //
                    x.z, y.z, z.z, 0, //
                    0, 0, 0, 1});
}

// Eye and target have to differ and up must not be parallel to the line between them; otherwise x
// stays zero and the view collapses.
void makeLookAtMatrix(Matrix4& out, const Vector3& eye, const Vector3& target, const Vector3& up,
                      Handedness handedness)
{
    Vector3 z = target - eye;
    normalizeVec3(z);
    if (handedness == Handedness::Right)
        z = -z;
    const Vector3 x = crossNormalized(up, z);
    // Needs no normalising, since z and x are unit vectors at right angles.
    const Vector3 y = crossProduct(z, x);
    out = matrixFromAxes(x, y, z);
    // The negated dot products move the eye to the origin of the view.
    out(3, 0) = -x.dot(eye);
    out(3, 1) = -y.dot(eye);
    out(3, 2) = -z.dot(eye);
}

// Each pair of bounds has to differ, as their differences are divisors. Left-handed with near 1
// and far 5, depth 0 to 1 maps z = 1 to 0.25 - 0.25 = 0 and z = 5 to 1.25 - 0.25 = 1.
void makeOrtho(Matrix4& out, float left, float right, float bottom, float top, float nearZ, float farZ,
               Handedness handedness, DepthRange depthRange)
{
    const float s = handedness == Handedness::Right ? -1.0f : 1.0f;
    const float depth = farZ - nearZ;
    out = Matrix4();
    out(0, 0) = 2.0f / (right - left);
    out(1, 1) = 2.0f / (top - bottom);
    out(3, 0) = -(right + left) / (right - left);
    out(3, 1) = -(top + bottom) / (top - bottom);
    if (depthRange == DepthRange::ZeroToOne) {
        out(2, 2) = s / depth;
        out(3, 2) = -nearZ / depth;
    } else {
        out(2, 2) = 2.0f * s / depth;
        out(3, 2) = -(farZ + nearZ) / depth;
    }
}

void makeInverseOrtho(Matrix4& out, float left, float right, float bottom, float top, float nearZ, float farZ,
                      Handedness handedness, DepthRange depthRange)
{
    Matrix4 ortho;
    makeOrtho(ortho, left, right, bottom, top, nearZ, farZ, handedness, depthRange);
    out = invertMatrix(ortho);
}

Vector3 projectPoint(const Vector3& point, const Matrix4& view, const Matrix4& projection, const Matrix4& screen)
{
    const Matrix4 all = multiplyMatrix(multiplyMatrix(view, projection), screen);
    const Vector4 p = transformVector4({point.x, point.y, point.z, 1.0f}, all);
    return {p.x / p.w, p.y / p.w, p.z / p.w};
}

bool worldToScreen(float width, float height, const Vector3& point, const Matrix4& view, const Matrix4& projection,
                   Vector2& out)
{
    // Top and bottom swapped: screen rows grow downwards.
    Matrix4 screen;
    // The inverse takes projected -1..1 back to pixels: on an 800 x 600 screen (0.5, 0.5) lands at
    // (600, 150), which is returned as (0.75, 0.25).
    makeInverseOrtho(screen, 0.0f, width, height, 0.0f, 0.0f, 1.0f, Handedness::Left, DepthRange::ZeroToOne);
    const Vector3 p = projectPoint(point, view, projection, screen);
    // Written as a negated range check so that NaN, which fails every comparison, counts as off
    // the screen.
    if (!(p.x >= 0.0f && p.x <= width && p.y >= 0.0f && p.y <= height))
        return false;
    out = {p.x / width, p.y / height};
    return true;
}

} // namespace tamsic::util
