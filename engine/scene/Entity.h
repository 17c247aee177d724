#pragma once

#include "engine/core/Connection.h"
#include "engine/core/Matrix4.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Signal.h"
#include "engine/core/Vector3.h"

#include <cstdint>
#include <memory>

namespace tamsic::scene {

// The space a translation, rotation or direction is given in.
enum class TransformSpace : std::int32_t { Local = 0, Parent = 1, World = 2 };

// A scene node: a local transform (position, orientation, scale) relative to an optional parent,
// the world transform that follows from it, and the world transform of the previous fixed step, so
// that a frame can be drawn between the two steps. Moving a parent moves its whole subtree at once.
// Entities live in shared pointers (they hand them out as parents and to callbacks).
class Entity : public std::enable_shared_from_this<Entity> {
public:
    util::Signal<> transformChanged;                        // after every world-transform update
    util::Signal<std::shared_ptr<Entity>> parentChanged;    // with the new parent

    Entity() = default;
    virtual ~Entity();
    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;

    // Once per fixed step, before the owner moves the entity: the world transform becomes the
    // previous one.
    virtual void update();

    void setPosition(const util::Vector3& position);
    void setOrientation(const util::Quaternion& orientation);
    void setScale(const util::Vector3& scale);
    const util::Vector3& getPosition() const { return m_local.position; }
    const util::Quaternion& getOrientation() const { return m_local.orientation; }
    const util::Vector3& getScale() const { return m_local.scale; }

    void translate(const util::Vector3& offset, TransformSpace space);
    // Turns by the angle (radians) about the axis, used as given.
    void rotate(const util::Vector3& axis, float angle, TransformSpace space);
    // Turns the entity so that its forward axis (in its own space) points along the direction; a
    // direction of no length changes nothing.
    void setDirection(const util::Vector3& direction, TransformSpace space, const util::Vector3& forwardAxis);

    // Follows the parent from now on, snapped onto it (identity local transform); null lets go of the
    // parent and leaves the entity where it is. A parent that is the entity or one of its descendants
    // is refused with an Error line, as it would follow itself without end.
    void setParent(const std::shared_ptr<Entity>& parent);
    std::shared_ptr<Entity> getParent() const { return m_parent.lock(); }

    const util::Vector3& getWorldPosition() const { return m_world.position; }
    const util::Quaternion& getWorldOrientation() const { return m_world.orientation; }
    const util::Vector3& getWorldScale() const { return m_world.scale; }

    // On (the default): the interpolated values blend the previous and the current step by alpha.
    void setInterpolated(bool interpolated) { m_interpolated = interpolated; }
    bool isInterpolated() const { return m_interpolated; }
    util::Vector3 getInterpolatedPosition(float alpha) const;
    util::Quaternion getInterpolatedOrientation(float alpha) const;
    util::Vector3 getInterpolatedScale(float alpha) const;
    // Scale x rotation x translation of the interpolated values.
    util::Matrix4 getWorldMatrix(float alpha) const;

protected:
    void updateWorldTransform();

private:
    struct Transform {
        util::Vector3 position;
        util::Quaternion orientation;
        util::Vector3 scale{1.0f, 1.0f, 1.0f};
    };

    util::ConnectionList m_connections;
    Transform m_local;
    Transform m_world;
    Transform m_previous;
    std::weak_ptr<Entity> m_parent;
    bool m_interpolated = true;
};

} // namespace tamsic::scene
