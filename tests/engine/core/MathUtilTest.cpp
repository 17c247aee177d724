/*
 * Checks the vector, quaternion, matrix and scalar helpers of tamsic::util against results worked
 * out by hand, and checks some helpers against each other. Rounded float results go through
 * expectNear or expectSameRotation, while results that must be exact use plain equality. Points
 * reach the matrix tests through transformPoint, so view and projection matrices are judged by
 * where they send a point, not by their layout. The tests share no state.
 */
#include "engine/core/MathUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tamsic;
using namespace tamsic::util;

namespace {

constexpr float PI = 3.14159265f;

// The tolerance is absolute and applies to each component on its own, which suits the small
// coordinates used here.
void expectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Equal as rotations: q and -q are the same rotation.
void expectSameRotation(const Quaternion& a, const Quaternion& b)
{
    EXPECT_NEAR(std::fabs(a.dot(b)), 1.0f, 1e-5f) << a.x << " " << a.y << " " << a.z << " " << a.w;
}

// Extends p with w = 1 so that translation applies, then divides by the resulting w. The matrix
// must not send p to w = 0.
Vector3 transformPoint(const Vector3& p, const Matrix4& m)
{
    const Vector4 v = transformVector4({p.x, p.y, p.z, 1.0f}, m);
    return {v.x / v.w, v.y / v.w, v.z / v.w};
}

} // namespace

TEST(MathUtilTest, WrapToRangeStepsByWholePeriodsAndAlwaysEnds)
{
    const float inf = std::numeric_limits<float>::infinity();
    // 730 loses two periods of 360 and gives 10, and -10 gains one and gives 350. The upper end is
    // part of the range, so 360 stays. An empty range gives its bound, swapped bounds are put in
    // order, and infinity gives the low end.
    const struct {
        float v, low, high, expected;
    } cases[] = {
        {370, 0, 360, 10},     {-10, 0, 360, 350}, {360, 0, 360, 360}, {0, 0, 360, 0},
        {730, 0, 360, 10},     {5, 3, 3, 3},       {-7, 3, 3, 3},      {370, 360, 0, 10},
        {3600010, 0, 360, 10}, {-3599990, 0, 360, 10}, {inf, 0, 360, 0},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(wrapToRange(c.v, c.low, c.high), c.expected) << c.v << " in " << c.low << ".." << c.high;
    // Floats near 1e30 lie much further apart than 1, so taking away one period changes nothing
    // and a loop of single steps would never end. Only the range of the result is checked.
    const float huge = wrapToRange(1e30f, 0, 1);
    EXPECT_TRUE(huge >= 0.0f && huge <= 1.0f);
}

TEST(MathUtilTest, SlotOffsetIsTheSignedWayRoundTheSixSlots)
{
    // The plain difference is brought into -3..3 by a turn of six: 0 to 5 is 5, then 5 - 6 = -1.
    // Opposite slots are equally far both ways and keep the sign of b - a, so 0 to 3 is 3 and 4 to
    // 1 is -3.
    const struct {
        std::int32_t a, b, expected;
    } slots[] = {{0, 5, -1}, {5, 0, 1}, {0, 3, 3}, {4, 1, -3}, {2, 2, 0}};
    for (const auto& s : slots)
        EXPECT_EQ(slotOffset(s.a, s.b), s.expected) << s.a << " to " << s.b;
    EXPECT_FLOAT_EQ(slotAngle(3), PI);
}

TEST(MathUtilTest, HalvesRoundAwayFromZero)
{
    EXPECT_EQ(roundHalfAway(2.5f), 3.0f);
    // Adding a half and rounding down would give -2 here.
    EXPECT_EQ(roundHalfAway(-2.5f), -3.0f);
    EXPECT_EQ(roundHalfAway(2.4f), 2.0f);
    EXPECT_EQ(roundHalfAway(-0.4f), 0.0f);
}

// Whole seconds or points from any double: what an int cannot hold is held at its edge, NaN is 0.
TEST(MathUtilTest, TruncationToAnIntIsDefinedForEveryDouble)
{
    constexpr double INF = std::numeric_limits<double>::infinity();
    // Converting an out-of-range double straight to an int is undefined in C++, so the limits must
    // be tested first. 2147483647.5 lies above the largest int but truncates to it.
    const struct {
        double value;
        std::int32_t expected;
    } cases[] = {{2.9, 2}, {-2.9, -2}, {1e20, INT32_MAX}, {-1e20, INT32_MIN}, {INF, INT32_MAX}, {-INF, INT32_MIN},
        {std::numeric_limits<double>::quiet_NaN(), 0}, {2147483647.5, INT32_MAX}, {-2147483648.0, INT32_MIN}};
    for (const auto& c : cases)
        EXPECT_EQ(truncateToInt32(c.value), c.expected) << c.value;
}

TEST(MathUtilTest, SmoothStepKeepsItsMidAndEnds)
{
    EXPECT_EQ(smoothStep(0.5f), 0.5f);
    EXPECT_EQ(smoothStep(0.0f), 0.0f);
    EXPECT_EQ(smoothStep(1.0f), 1.0f);
}

TEST(MathUtilTest, VectorsAndRotationsAgree)
{
    Vector3 zero;
    // Dividing by the zero length would give NaN components, so a zero vector has to come back
    // unchanged.
    normalizeVec3(zero);
    EXPECT_EQ(zero, Vector3());
    expectNear(perpendicular({1, 0, 0}), {0, 0, 1}); // falls back to the y axis
    // This input is parallel to the y axis, so the y axis cannot serve as the second vector. Only
    // the right angle is checked, which leaves the choice of direction open.
    EXPECT_EQ(perpendicular({0, 2, 0}).dot({0, 2, 0}), 0.0f);
    // The raw cross product is (0, 0, 6), so this also proves the scaling to length 1.
    expectNear(crossNormalized({2, 0, 0}, {0, 3, 0}), {0, 0, 1});
    EXPECT_EQ(toVector3(toVector3d({1.5f, -2, 3})), (Vector3{1.5f, -2, 3}));

    const Quaternion quarterTurnZ = quaternionFromAxisAngle({0, 0, 1}, PI / 2);
    expectNear(rotateVector(quarterTurnZ, {1, 0, 0}), {0, 1, 0});

    // A half turn has w = cos(90°) = 0, so a conversion that divides by w fails there and has to
    // work from x, y or z. The last axis is already of unit length: 0.36 + 0.64 = 1.
    const Quaternion rotations[] = {
        quarterTurnZ,
        quaternionFromAxisAngle({1, 0, 0}, PI), // each 180-degree turn takes another branch
        quaternionFromAxisAngle({0, 1, 0}, PI),
        quaternionFromAxisAngle({0, 0, 1}, PI),
        quaternionFromAxisAngle({0.6f, 0, 0.8f}, 2.5f),
    };
    for (const Quaternion& q : rotations) {
        const Matrix4 m = matrixFromQuaternion(q);
        expectSameRotation(matrixToQuaternion(m), q);
        // The round trip above would still pass if both conversions used the same transposed
        // layout. Comparing with rotateVector ties the matrix to the real direction of turning.
        expectNear(transformPoint({0.3f, -1, 2}, m), rotateVector(q, {0.3f, -1, 2}));
    }
}

TEST(MathUtilTest, SlerpTakesTheShorterArcAndStaysFinite)
{
    const Quaternion identity;
    const Quaternion quarter = quaternionFromAxisAngle({0, 0, 1}, PI / 2);
    expectSameRotation(slerpQuaternion(identity, quarter, 0.5f, 1e-4f), quaternionFromAxisAngle({0, 0, 1}, PI / 4));

    // The same rotation as quarter, but its dot product with identity is about -0.707. Without a
    // sign change the blend would go the long way round.
    const Quaternion negated{-quarter.x, -quarter.y, -quarter.z, -quarter.w};
    const Quaternion half = slerpQuaternion(identity, negated, 0.5f, 1e-4f);
    expectSameRotation(half, quaternionFromAxisAngle({0, 0, 1}, PI / 4));
    // expectSameRotation ignores the sign, so this separately checks that the result stays on the
    // side of the first argument.
    EXPECT_GT(half.w, 0.0f);

    const Quaternion almost{0, 0, 1e-6f, 1.0000001f}; // dot with identity just above 1
    const Quaternion blended = slerpQuaternion(identity, almost, 0.5f, 1e-4f);
    // An arc cosine of a value above 1 is NaN, which would spread into each component.
    EXPECT_TRUE(std::isfinite(blended.w));
    EXPECT_NEAR(blended.dot(blended), 1.0f, 1e-5f);
}

TEST(MathUtilTest, ViewProjectionAndInverse)
{
    Matrix4 view;
    makeLookAtMatrix(view, {0, 0, -10}, {0, 0, 0}, {0, 1, 0}, Handedness::Left);
    // The eye is 10 units from the target. Left-handed view space looks along +z, so the target
    // lands at z = 10; the right-handed view below puts it at -10.
    expectNear(transformPoint({0, 0, 0}, view), {0, 0, 10});
    expectNear(transformPoint({1, 0, -10}, view), {1, 0, 0});
    Matrix4 flipped;
    makeLookAtMatrix(flipped, {0, 0, -10}, {0, 0, 0}, {0, 1, 0}, Handedness::Right);
    expectNear(transformPoint({0, 0, 0}, flipped), {0, 0, -10});

    Matrix4 ortho;
    makeOrtho(ortho, -2, 2, -1, 1, 1, 11, Handedness::Left, DepthRange::ZeroToOne);
    // The box spans x -2..2, y -1..1 and depth 1..11. Its top right corner on the near plane maps
    // to (1, 1, 0), the opposite far corner to (-1, -1, 1).
    expectNear(transformPoint({2, 1, 1}, ortho), {1, 1, 0});
    expectNear(transformPoint({-2, -1, 11}, ortho), {-1, -1, 1});
    makeOrtho(ortho, -2, 2, -1, 1, 1, 11, Handedness::Left, DepthRange::MinusOneToOne);
    expectNear(transformPoint({0, 0, 1}, ortho), {0, 0, -1});
    expectNear(transformPoint({0, 0, 11}, ortho), {0, 0, 1});
    makeOrtho(ortho, -2, 2, -1, 1, 1, 11, Handedness::Right, DepthRange::ZeroToOne);
    // A right-handed view looks along -z, so the far plane at distance 11 is met at z = -11.
    expectNear(transformPoint({0, 0, -11}, ortho), {0, 0, 1});

    const Matrix4 both = multiplyMatrix(view, ortho);
    const Matrix4 product = multiplyMatrix(both, invertMatrix(both));
    // Relies on a default Matrix4 being the identity.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(product.m[static_cast<std::size_t>(i)], Matrix4().m[static_cast<std::size_t>(i)], 1e-5f);

    // The second row is twice the first, so the determinant is 0 and no inverse exists. The output
    // must then keep its earlier value.
    Matrix4 singular({1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1});
    Matrix4 untouched = view;
    EXPECT_FALSE(invertMatrix(singular, untouched));
    EXPECT_EQ(untouched, view);
}

TEST(MathUtilTest, WorldToScreenGivesFractionsFromTheTopLeft)
{
    Matrix4 projection;
    makeOrtho(projection, -1, 1, -1, 1, 0, 1, Handedness::Left, DepthRange::ZeroToOne);
    const Matrix4 view;
    Vector2 out{-1, -1};
    ASSERT_TRUE(worldToScreen(800, 600, {0, 0, 0.5f}, view, projection, out));
    EXPECT_NEAR(out.x, 0.5f, 1e-6f);
    EXPECT_NEAR(out.y, 0.5f, 1e-6f);
    // The top left corner of clip space, (-1, 1), becomes (0, 0): y is flipped, and the results
    // are fractions rather than pixels of the 800 by 600 screen. Points exactly on the edge still
    // count as visible.
    ASSERT_TRUE(worldToScreen(800, 600, {-1, 1, 0.5f}, view, projection, out));
    EXPECT_NEAR(out.x, 0.0f, 1e-6f);
    EXPECT_NEAR(out.y, 0.0f, 1e-6f);
    // A recognisable value shows that a rejected point leaves the output alone.
    out = {7, 7};
    EXPECT_FALSE(worldToScreen(800, 600, {1.5f, 0, 0.5f}, view, projection, out));
    EXPECT_FALSE(worldToScreen(800, 600, {0, -1.01f, 0.5f}, view, projection, out));
    EXPECT_EQ(out, (Vector2{7, 7}));
}
