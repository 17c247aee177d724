/*
 * Keeps an entity's local transform and the world transform derived from it, and passes changes
 * down a tree of parents and children. Setters and movers edit m_local and then call
 * updateWorldTransform, which recomputes m_world from the parent and emits a signal that makes
 * attached children do the same. The update method saves m_world as the previous state, so it has
 * to run before a step's moves for the interpolated getters to blend across that step.
 */
#include "engine/scene/Entity.h"

#include "engine/core/Log.h"
#include "engine/core/MathUtil.h"

#include <cmath>

namespace tamsic::scene {

using util::Matrix4;
using util::Quaternion;
using util::Vector3;

namespace {

using util::rotateVector;

// Hamilton product: the rotation b, then a.
Quaternion multiply(const Quaternion& a, const Quaternion& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, //
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, //
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, //
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Quaternion conjugate(const Quaternion& q) { return {-q.x, -q.y, -q.z, q.w}; }

Quaternion inverse(const Quaternion& q)
{
    // This is the squared length; dividing by it gives a true inverse even for quaternions that
    // are not unit length, unlike conjugate.
    const float norm = q.dot(q);
    return {-q.x / norm, -q.y / norm, -q.z / norm, q.w / norm};
}

// The shortest turn from one unit vector onto another.
Quaternion shortestArc(const Vector3& from, const Vector3& to)
{
    const float e = from.dot(to);
    if (e >= 1.0f)
        return {};
    // This is twice the cosine of half the angle, so the cross product divided by it has the
    // half-angle sine as its length: at 90 degrees s is 1.414 and w is 0.707. Opposite vectors
    // would make it zero, so setDirection handles them separately.
    const float s = std::sqrt(2.0f * (1.0f + e));
    const Vector3 axis = util::crossProduct(from, to) / s;
    Quaternion turn{axis.x, axis.y, axis.z, s / 2.0f};
    util::normalizeQuaternion(turn);
    return turn;
}

constexpr float SLERP_THRESHOLD = 0.0001f;
// Compared with a squared length, so it covers unit directions within about 0.4 degrees of
// opposite.
constexpr float HALF_TURN_THRESHOLD = 0.00005f;

} // namespace

Entity::~Entity() = default;

void Entity::update() { m_previous = m_world; }

void Entity::setPosition(const Vector3& position)
{
    m_local.position = position;
    updateWorldTransform();
}

void Entity::setOrientation(const Quaternion& orientation)
{
    m_local.orientation = orientation;
    updateWorldTransform();
}

void Entity::setScale(const Vector3& scale)
{
    m_local.scale = scale;
    updateWorldTransform();
}

void Entity::translate(const Vector3& offset, TransformSpace space)
{
    const std::shared_ptr<Entity> parent = getParent();
    switch (space) {
    case TransformSpace::Local:
        m_local.position += rotateVector(m_local.orientation, offset);
        break;
    case TransformSpace::Parent:
        m_local.position += offset;
        break;
    case TransformSpace::World:
        // Undoes the parent's rotation and then its scale, the reverse of updateWorldTransform:
        // under an unrotated parent of scale 2, a world offset of 4 adds 2.
        m_local.position += parent ? util::divideComponents(rotateVector(inverse(parent->m_world.orientation), offset),
                                                            parent->m_world.scale)
                                   : offset;
        break;
    }
    updateWorldTransform();
}

void Entity::rotate(const Vector3& axis, float angle, TransformSpace space)
{
    const Quaternion turn = util::quaternionFromAxisAngle(axis, angle);
    switch (space) {
    case TransformSpace::Local:
        m_local.orientation = multiply(m_local.orientation, turn);
        break;
    case TransformSpace::Parent:
        m_local.orientation = multiply(turn, m_local.orientation);
        break;
    case TransformSpace::World: {
        const Quaternion& world = m_world.orientation;
        // Local times inverse world cancels to the parent's inverse orientation, so this turns the
        // entity about a world axis without looking up the parent.
        m_local.orientation = multiply(multiply(multiply(m_local.orientation, inverse(world)), turn), world);
        break;
    }
    }
    updateWorldTransform();
}

void Entity::setDirection(const Vector3& direction, TransformSpace space, const Vector3& forwardAxis)
{
    if (util::isZeroLength(direction))
        return;
    const std::shared_ptr<Entity> parent = getParent();
    Vector3 target = direction;
    util::normalizeVec3(target);
    if (space == TransformSpace::Local)
        target = rotateVector(m_world.orientation, target);
    else if (space == TransformSpace::Parent && parent)
        target = rotateVector(parent->m_world.orientation, target);

    Vector3 current = rotateVector(m_world.orientation, forwardAxis);
    Quaternion turned;
    if ((current + target).lengthSquared() < HALF_TURN_THRESHOLD) {
        // Facing the other way: half a turn about an axis at right angles to the forward axis.
        Vector3 axis = util::perpendicular(forwardAxis);
        util::normalizeVec3(axis);
        turned = multiply(m_world.orientation, Quaternion{axis.x, axis.y, axis.z, 0.0f});
    } else {
        util::normalizeVec3(current);
        turned = multiply(shortestArc(current, target), m_world.orientation);
    }
    // The turn was worked out in world space, so the parent's rotation is taken off again;
    // conjugate does that for unit quaternions.
    m_local.orientation = parent ? multiply(conjugate(parent->m_world.orientation), turned) : turned;
    updateWorldTransform();
}

void Entity::setParent(const std::shared_ptr<Entity>& parent)
{
    // A cycle would make the transform signals call each other without end.
    for (std::shared_ptr<Entity> ancestor = parent; ancestor; ancestor = ancestor->getParent()) {
        if (ancestor.get() == this) {
            util::log(util::LogLevel::Error, "An entity cannot follow itself or one of its descendants");
            return;
        }
    }
    m_connections.clear();
    m_parent.reset();
    if (!parent)
        return;
    m_parent = parent;
    // Attaching drops the old local transform, so an offset from the parent must be set after this
    // call.
    m_local = Transform{};
    updateWorldTransform();
    m_connections.push_back(parent->transformChanged.connect(this, &Entity::updateWorldTransform));
    parentChanged.emit(parent);
}

void Entity::updateWorldTransform()
{
    if (const std::shared_ptr<Entity> parent = getParent()) {
        const Transform& p = parent->m_world;
        m_world.orientation = multiply(p.orientation, m_local.orientation);
        m_world.scale = util::multiplyComponents(p.scale, m_local.scale);
        // The parent's scale applies before its rotation: with an unrotated parent at x 10 and
        // scale 2, a local x of 3 lands at 16.
        m_world.position = rotateVector(p.orientation, util::multiplyComponents(p.scale, m_local.position)) + p.position;
    } else {
        m_world = m_local;
    }
    transformChanged.emit();
}

Vector3 Entity::getInterpolatedPosition(float alpha) const
{
    if (!m_interpolated)
        return m_world.position;
    // Alpha 0 gives the state saved by update and 1 the current one: from 2 to 4 at 0.25 is 2.5.
    return util::blendVec3(m_previous.position, 1.0f - alpha, m_world.position, alpha);
}

Quaternion Entity::getInterpolatedOrientation(float alpha) const
{
    if (!m_interpolated)
        return m_world.orientation;
    return util::slerpQuaternion(m_previous.orientation, m_world.orientation, alpha, SLERP_THRESHOLD);
}

Vector3 Entity::getInterpolatedScale(float alpha) const
{
    if (!m_interpolated)
        return m_world.scale;
    return util::blendVec3(m_previous.scale, 1.0f - alpha, m_world.scale, alpha);
}

Matrix4 Entity::getWorldMatrix(float alpha) const
{
    const Vector3 scale = getInterpolatedScale(alpha);
    const Vector3 position = getInterpolatedPosition(alpha);
    Matrix4 scaling;
    scaling(0, 0) = scale.x;
    scaling(1, 1) = scale.y;
    scaling(2, 2) = scale.z;
    Matrix4 translation;
    translation(3, 0) = position.x;
    translation(3, 1) = position.y;
    translation(3, 2) = position.z;
    // Matrices apply left to right to row vectors, so scaling comes first and the translation,
    // held in row 3, is neither scaled nor turned.
    return util::multiplyMatrix(
        util::multiplyMatrix(scaling, util::matrixFromQuaternion(getInterpolatedOrientation(alpha))), translation);
}

} // namespace tamsic::scene
