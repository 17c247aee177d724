#pragma once

#include "engine/core/Matrix4.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"
#include "engine/core/Vector4.h"

#include <array>
#include <cstdint>

// Scalar, vector, quaternion and matrix helpers shared by engine and game code. Matrices are for
// row vectors (Matrix4.h); quaternions are (x, y, z, w) unit rotations.
namespace tamsic::util {

// Scalars

// Brings v into [low, high] by whole periods of (high - low); high itself stays high. Equal bounds
// give the bound, bounds in the wrong order are swapped, and a value that is not finite gives low.
float wrapToRange(float v, float low, float high);
float lerp(float a, float b, float t);
float smoothStep(float x);
// The value, or the fallback when the value is not finite.
float finiteOr(float value, float fallback);
// Halves round away from zero: 2.5 gives 3, -2.5 gives -3.
float roundHalfAway(float x);
float floorFloat(float x);
float ceilFloat(float x);
// Truncates toward zero. Values beyond 32 bits saturate instead of wrapping, and NaN gives 0: the
// plain conversion of either is undefined.
std::int32_t truncateToInt32(double value);

// Signed distance from globe slot a to slot b of the six, in -3..3 (both 3 and -3 are opposite).
std::int32_t slotOffset(std::int32_t a, std::int32_t b);
// The slot's angle on the globe: slot times pi/3.
float slotAngle(std::int32_t slot);

// Vectors

bool isZeroLength(const Vector3& v);
Vector3 multiplyComponents(const Vector3& a, const Vector3& b);
Vector3 divideComponents(const Vector3& a, const Vector3& b);
Vector3 crossProduct(const Vector3& v, const Vector3& w);
Vector3 crossNormalized(const Vector3& v, const Vector3& w);
// Divides by the length in place; a vector of length 0 is left as it is.
void normalizeVec3(Vector3& v);
// Some vector at right angles to v (not normalised).
Vector3 perpendicular(const Vector3& v);
Vector3 lerpVec3(const Vector3& a, const Vector3& b, float t);
Vector3 blendVec3(const Vector3& a, float weightA, const Vector3& b, float weightB);
Vector3d toVector3d(const Vector3& v);
Vector3 toVector3(const Vector3d& v);

// Quaternions

Vector3 rotateVector(const Quaternion& q, const Vector3& v);
// Divides all four parts by the length in place; a zero quaternion is left as it is.
void normalizeQuaternion(Quaternion& q);
// Spherical interpolation along the shorter arc; below the sine threshold a normalised linear blend.
void quaternionSlerp(Quaternion& out, const Quaternion& q1, const Quaternion& q2, float t, float threshold);
Quaternion slerpQuaternion(const Quaternion& q1, const Quaternion& q2, float t, float threshold);
Quaternion quaternionFromAxisAngle(const Vector3& axis, float angle);
// The rotation of the matrix's upper 3 x 3 (two names for one operation).
Quaternion matrixToQuaternion(const Matrix4& m);
Quaternion quaternionFromMatrix(const Matrix4& m);
// The rotation matrix of a unit quaternion (points rotate as with rotateVector).
Matrix4 matrixFromQuaternion(const Quaternion& q);

// Matrices

void makeIdentity(Matrix4& m);
void copyMatrix(Matrix4& out, const Matrix4& in);
void copyMatrixRows(Matrix4& out, const std::array<std::array<float, 4>, 4>& rows);
Matrix4 toMatrix4(const float (&values)[16]);
Matrix4 multiplyMatrix(const Matrix4& left, const Matrix4& right);
Vector4 transformVector4(const Vector4& v, const Matrix4& m);
// False, with out untouched, when the matrix has no inverse.
bool invertMatrix(const Matrix4& m, Matrix4& out);
Matrix4 invertMatrix(const Matrix4& m); // identity when there is no inverse
// A rotation with the three axes as its columns.
Matrix4 matrixFromAxes(const Vector3& x, const Vector3& y, const Vector3& z);
// The hand of a view or projection: a left-handed camera looks down +z, a right-handed one down -z.
enum class Handedness : std::uint8_t { Left, Right };
// Where a projection puts depth: from 0 at the near plane to 1 at the far one, or from -1 to 1.
enum class DepthRange : std::uint8_t { ZeroToOne, MinusOneToOne };
// A view matrix looking from eye at target.
void makeLookAtMatrix(Matrix4& out, const Vector3& eye, const Vector3& target, const Vector3& up,
                      Handedness handedness);
// Off-centre orthographic projection; right-handed mirrors depth.
void makeOrtho(Matrix4& out, float left, float right, float bottom, float top, float nearZ, float farZ,
               Handedness handedness, DepthRange depthRange);
void makeInverseOrtho(Matrix4& out, float left, float right, float bottom, float top, float nearZ, float farZ,
                      Handedness handedness, DepthRange depthRange);
// (x, y, z, 1) through view, projection and screen, divided by w.
Vector3 projectPoint(const Vector3& point, const Matrix4& view, const Matrix4& projection, const Matrix4& screen);
// The point as a fraction of the screen, (0, 0) at the top left; false, with out untouched, when it
// falls outside the width x height screen.
bool worldToScreen(float width, float height, const Vector3& point, const Matrix4& view, const Matrix4& projection,
                   Vector2& out);

} // namespace tamsic::util
