/*
 * Checks entity transforms through a small parent, child and grandchild chain, then the
 * perspective matrices used to view them. Local values are set on one entity and the world values
 * are read from its descendants, so each expectation covers the path from a change down the chain.
 * The chain's parent is both turned and scaled, which makes local, parent and world space give
 * different numbers. Further tests cover reparenting, turning towards a direction, and blending
 * between the previous and the current step.
 */
#include "engine/core/MathUtil.h"
#include "engine/core/Vector4.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Projection.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <utility>
#include <string>
#include <vector>

namespace tamsic::scene::test {

using util::Connection;
using util::Matrix4;
using util::Vector3;
using util::Vector4;

namespace {

constexpr float HALF_PI = std::numbers::pi_v<float> / 2.0f;
constexpr Vector3 Y_AXIS{0.0f, 1.0f, 0.0f};

// Compares each component within 1e-5, as quarter turns computed from a float angle do not land
// exactly on whole numbers.
void expectNear(const Vector3& actual, const Vector3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

// The point goes in with w = 1 so that the matrix's translation applies. The result is not divided
// by w, so this suits affine matrices and not projections.
Vector3 transformPoint(const Matrix4& matrix, const Vector3& point)
{
    const Vector4 result = util::transformVector4({point.x, point.y, point.z, 1.0f}, matrix);
    return {result.x, result.y, result.z};
}

// A parent at (10, 0, 0), turned 90 degrees about y and scaled 2, with a child at (1, 0, 0).
struct Family {
    std::shared_ptr<Entity> parent = std::make_shared<Entity>();
    std::shared_ptr<Entity> child = std::make_shared<Entity>();
    std::shared_ptr<Entity> grandchild = std::make_shared<Entity>();

    Family()
    {
        parent->setPosition({10.0f, 0.0f, 0.0f});
        parent->setOrientation(util::quaternionFromAxisAngle(Y_AXIS, HALF_PI));
        parent->setScale({2.0f, 2.0f, 2.0f});
        // Parenting comes before the child's own values, because setParent() resets the local
        // position to zero and the scale to one. Set earlier, they would be lost.
        child->setParent(parent);
        child->setPosition({1.0f, 0.0f, 0.0f});
        child->setScale({1.0f, 3.0f, 1.0f});
        grandchild->setParent(child);
    }
};

TEST(EntityTest, AChildFollowsItsParentsTransform)
{
    Family family;
    // The child's (1, 0, 0) is scaled by 2 to (2, 0, 0), turned 90 degrees about y to (0, 0, -2),
    // then moved by the parent's (10, 0, 0).
    expectNear(family.child->getWorldPosition(), {10.0f, 0.0f, -2.0f});
    // Scales multiply per component: 2 x 1, 2 x 3, 2 x 1.
    expectNear(family.child->getWorldScale(), {2.0f, 6.0f, 2.0f});
    // The grandchild has a zero local position, so it sits exactly where the child does.
    expectNear(family.grandchild->getWorldPosition(), {10.0f, 0.0f, -2.0f});

    // One move of the parent updates the whole subtree in that call.
    int parentSignals = 0;
    int grandchildSignals = 0;
    const Connection parentWatch = family.parent->transformChanged.connect([&] { ++parentSignals; });
    const Connection grandchildWatch = family.grandchild->transformChanged.connect([&] { ++grandchildSignals; });
    family.parent->translate({0.0f, 5.0f, 0.0f}, TransformSpace::Parent);
    EXPECT_EQ(parentSignals, 1);
    EXPECT_EQ(grandchildSignals, 1);
    expectNear(family.grandchild->getWorldPosition(), {10.0f, 5.0f, -2.0f});

    // Letting go keeps the world transform, and the parent no longer moves it.
    family.child->setParent(nullptr);
    EXPECT_EQ(family.child->getParent(), nullptr);
    expectNear(family.child->getWorldPosition(), {10.0f, 5.0f, -2.0f});
    // Moving the old parent after the release shows that the link is gone, not merely that the
    // last world position was kept.
    family.parent->setPosition({0.0f, 0.0f, 0.0f});
    expectNear(family.child->getWorldPosition(), {10.0f, 5.0f, -2.0f});
}

TEST(EntityTest, SettingAParentSnapsOntoItAndSaysSo)
{
    Family family;
    auto other = std::make_shared<Entity>();
    std::vector<std::shared_ptr<Entity>> announced;
    const Connection watch = family.child->parentChanged.connect([&](std::shared_ptr<Entity> p) { announced.push_back(p); });
    other->setPosition({0.0f, 7.0f, 0.0f});
    family.child->setParent(other);
    EXPECT_EQ(announced, std::vector<std::shared_ptr<Entity>>{other});
    // The earlier local position (1, 0, 0) and scale (1, 3, 1) are dropped, so the child lands on
    // the new parent's origin.
    expectNear(family.child->getPosition(), {});
    expectNear(family.child->getScale(), {1.0f, 1.0f, 1.0f});
    expectNear(family.child->getWorldPosition(), {0.0f, 7.0f, 0.0f});
    family.parent->setPosition({1.0f, 1.0f, 1.0f}); // the old parent is not followed any more
    expectNear(family.grandchild->getWorldPosition(), {0.0f, 7.0f, 0.0f});

    // A loop would make an entity follow itself for ever.
    testsupport::LogCapture log;
    // The grandchild hangs below the child, so this would close a loop of two, and the next call a
    // loop of one. Both are refused with one Error line each, and the present parent stays.
    family.child->setParent(family.grandchild);
    family.child->setParent(family.child);
    EXPECT_EQ(family.child->getParent(), other);
    EXPECT_EQ(log.at(util::LogLevel::Error).size(), 2u);

    // A parent that is gone leaves a root behind.
    announced.clear();
    // The announced list held a shared pointer to this entity as well, so it had to be emptied
    // first. With that gone this reset destroys the parent, since a child does not keep its parent
    // alive.
    other.reset();
    EXPECT_EQ(family.child->getParent(), nullptr);
    family.child->setPosition({2.0f, 0.0f, 0.0f});
    expectNear(family.child->getWorldPosition(), {2.0f, 0.0f, 0.0f});
}

TEST(EntityTest, TranslationsAndRotationsInEachSpace)
{
    Family family;
    Entity& child = *family.child;
    child.setOrientation(util::quaternionFromAxisAngle(Y_AXIS, HALF_PI));
    // Each row gives the change in local position for the same move of (1, 0, 0). In the World row
    // the parent's turn is undone to (0, 0, 1), then its scale of 2 to (0, 0, 0.5).
    const struct {
        TransformSpace space;
        Vector3 localMove;
    } translations[] = {
        {TransformSpace::Local, {0.0f, 0.0f, -1.0f}},       // along the child's own turned x
        {TransformSpace::Parent, {1.0f, 0.0f, 0.0f}},      // as given
        {TransformSpace::World, {0.0f, 0.0f, 0.5f}},       // undoing the parent's turn and scale
    };
    for (const auto& t : translations) {
        SCOPED_TRACE(static_cast<int>(t.space));
        // The moves add up over the loop, so each step is measured from the position just before
        // it.
        const Vector3 before = child.getPosition();
        child.translate({1.0f, 0.0f, 0.0f}, t.space);
        expectNear(child.getPosition() - before, t.localMove);
    }

    // About the world's y: the world orientation turns by the same amount in every space here, as
    // every orientation involved is about y.
    for (const TransformSpace space : {TransformSpace::Local, TransformSpace::Parent, TransformSpace::World}) {
        SCOPED_TRACE(static_cast<int>(space));
        // Starting again from no local turn, the rotation adds 90 degrees to the parent's 90. The
        // world turn is then 180 degrees, which takes x to -x.
        child.setOrientation({});
        child.rotate(Y_AXIS, HALF_PI, space);
        expectNear(util::rotateVector(child.getWorldOrientation(), {1.0f, 0.0f, 0.0f}), {-1.0f, 0.0f, 0.0f});
    }
    // About the world's x, with the parent turned: only the world space turns about that axis.
    child.setOrientation({});
    child.rotate({1.0f, 0.0f, 0.0f}, HALF_PI, TransformSpace::World);
    // The parent's turn about y leaves the y axis alone, and the world turn about x then takes it
    // to z. A turn about the parent's x would have given (1, 0, 0) instead.
    expectNear(util::rotateVector(child.getWorldOrientation(), Y_AXIS), {0.0f, 0.0f, 1.0f});
}

TEST(EntityTest, SetDirectionTurnsTheForwardAxisOntoTheDirection)
{
    const Vector3 forward{0.0f, 0.0f, 1.0f};
    // The half turns are the hard cases: two opposite vectors have a zero cross product, so they
    // do not give an axis to turn about. They are tried from three starting orientations.
    const struct {
        const char* name;
        util::Quaternion start;
        Vector3 direction; // none: the opposite of where the child faces now (a half turn)
    } cases[] = {
        {"a quarter turn", {}, {0.0f, 0.0f, 1.0f}},
        {"unnormalised", {}, {0.0f, 3.0f, 0.0f}},
        {"half a turn from identity", {}, {}},
        {"half a turn from a turned start", util::quaternionFromAxisAngle(Y_AXIS, HALF_PI), {}},
        {"half a turn from a tilted start", util::quaternionFromAxisAngle({1.0f, 0.0f, 0.0f}, 0.3f), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The direction is a world direction; the child sits under a turned and scaled parent.
        Family family;
        Entity& child = *family.child;
        child.setOrientation(c.start);
        Vector3 expected = c.direction;
        // The opposite direction can only be worked out here, after the start orientation was set
        // under the turned parent.
        if (util::isZeroLength(expected))
            expected = -util::rotateVector(child.getWorldOrientation(), forward);
        child.setDirection(expected, TransformSpace::World, forward);
        // Normalised only after the call, so that setDirection() itself receives the length of 3
        // in the unnormalised case.
        util::normalizeVec3(expected);
        expectNear(util::rotateVector(child.getWorldOrientation(), forward), expected);
        // The dot product of a quaternion with itself is its squared length, so this checks that
        // the turn leaves a unit quaternion.
        EXPECT_NEAR(child.getWorldOrientation().dot(child.getWorldOrientation()), 1.0f, 1e-5f);
    }

    Entity still;
    // A zero vector has no direction to face, so the orientation must stay as it was.
    still.setDirection({}, TransformSpace::World, forward);
    EXPECT_EQ(still.getOrientation(), util::Quaternion{});
}

TEST(EntityTest, TheWorldMatrixBlendsThePreviousAndCurrentSteps)
{
    Entity entity;
    entity.setPosition({1.0f, 0.0f, 0.0f});
    // Makes the present state the previous step. The setters below then change the current step
    // only, giving the two ends to blend between.
    entity.update();
    entity.setPosition({3.0f, 0.0f, 0.0f});
    entity.setScale({2.0f, 2.0f, 2.0f});
    entity.setOrientation(util::quaternionFromAxisAngle(Y_AXIS, HALF_PI));

    // At 0 the previous step counts alone: no turn, scale 1 and position 1 take the point to 1 + 1
    // = 2 on x.
    expectNear(transformPoint(entity.getWorldMatrix(0.0f), {1.0f, 0.0f, 0.0f}), {2.0f, 0.0f, 0.0f});
    // At 1 the current step counts alone: (1, 0, 0) scales to (2, 0, 0), turns to (0, 0, -2) and
    // moves by (3, 0, 0).
    expectNear(transformPoint(entity.getWorldMatrix(1.0f), {1.0f, 0.0f, 0.0f}), {3.0f, 0.0f, -2.0f});
    expectNear(entity.getInterpolatedPosition(0.5f), {2.0f, 0.0f, 0.0f});
    expectNear(entity.getInterpolatedScale(0.5f), {1.5f, 1.5f, 1.5f});

    // Without interpolation the blend factor has no effect, and even 0 gives the current step.
    entity.setInterpolated(false);
    EXPECT_EQ(entity.getWorldMatrix(0.0f), entity.getWorldMatrix(1.0f));
    expectNear(transformPoint(entity.getWorldMatrix(0.0f), {1.0f, 0.0f, 0.0f}), {3.0f, 0.0f, -2.0f});
}

TEST(ProjectionTest, DepthRunsFromNearToFarForEitherHandAndRange)
{
    const float nearZ = 1.0f;
    const float farZ = 100.0f;
    const struct {
        Handedness handedness;
        DepthRange depthRange;
        float nearDepth;
    } cases[] = {{Handedness::Left, DepthRange::ZeroToOne, 0.0f}, {Handedness::Right, DepthRange::ZeroToOne, 0.0f},
        {Handedness::Left, DepthRange::MinusOneToOne, -1.0f}, {Handedness::Right, DepthRange::MinusOneToOne, -1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.handedness)) + std::to_string(static_cast<int>(c.depthRange)));
        Matrix4 projection;
        makePerspectiveFov(projection, HALF_PI, 2.0f, nearZ, farZ, c.handedness, c.depthRange);
        // A 90 degree field of view gives a y scale of 1 / tan(45 degrees) = 1, and the aspect
        // ratio of 2 halves it for x.
        EXPECT_NEAR(projection(0, 0), 0.5f, 1e-6f);
        EXPECT_NEAR(projection(1, 1), 1.0f, 1e-6f);
        // A right-handed view looks along negative z, so a point in front of the eye needs the
        // sign flipped.
        const float ahead = c.handedness == Handedness::Right ? -1.0f : 1.0f;
        for (const auto& [z, depth] : {std::pair{nearZ, c.nearDepth}, std::pair{farZ, 1.0f}}) {
            const Vector4 clip = util::transformVector4({0.0f, 0.0f, ahead * z, 1.0f}, projection);
            // Clip w is the positive distance ahead of the eye for either hand, and dividing by it
            // gives the depth tested next.
            EXPECT_NEAR(clip.w, z, 1e-4f);
            EXPECT_NEAR(clip.z / clip.w, depth, 1e-5f);
        }
    }

    // Off centre: the window's centre projects onto the view axis.
    Matrix4 offCentre;
    makePerspectiveOffCenter(offCentre, 0.0f, 2.0f, 0.0f, 1.0f, nearZ, farZ, Handedness::Left, DepthRange::ZeroToOne);
    // The window spans 0 to 2 in x and 0 to 1 in y on the near plane, so its centre is (1, 0.5).
    const Vector4 centre = util::transformVector4({1.0f, 0.5f, nearZ, 1.0f}, offCentre);
    EXPECT_NEAR(centre.x, 0.0f, 1e-6f);
    EXPECT_NEAR(centre.y, 0.0f, 1e-6f);
}

} // namespace
} // namespace tamsic::scene::test
