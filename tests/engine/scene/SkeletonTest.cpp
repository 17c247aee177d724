/*
 * Checks bone poses, skinning matrices, animation sampling and playback time on small skeletons
 * whose matrices only translate, so each expected result is a sum or a blend that can be worked
 * out by hand. A skeleton is built from records first, animations are then made against it because
 * their tracks are stored by bone id, and an AnimationState finally moves the time and samples the
 * poses. A SkeletonInstance has bones of its own but reads the animations of its source, which it
 * does not keep alive.
 */
#include "engine/core/MathUtil.h"
#include "engine/scene/Animation.h"
#include "engine/scene/AnimationState.h"
#include "engine/scene/Bone.h"
#include "engine/scene/ModelData.h"
#include "engine/scene/SceneTestSupport.h"
#include "engine/scene/Skeleton.h"
#include "engine/scene/SkeletonInstance.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tamsic::scene::test {

using util::Matrix4;

namespace {

// A skeleton of the records, built the way a model builds it.
std::shared_ptr<Skeleton> buildSkeleton(const std::vector<BoneRecord>& records)
{
    auto skeleton = std::make_shared<Skeleton>();
    for (const BoneRecord& record : records) {
        // The parent is looked up among the bones added so far, so a record has to come after its
        // parent. A negative index marks a root.
        const std::shared_ptr<Bone> parent = record.parentIndex < 0
                                                 ? nullptr
                                                 : skeleton->getBone(static_cast<std::size_t>(record.parentIndex));
        skeleton->addBone(
            std::make_shared<Bone>(record.name, record.boneId, parent, record.localMatrix, record.offsetMatrix));
    }
    // The matrices are sized once all bones are in, and before the pose update that gives them
    // their values.
    skeleton->resizeSkinningMatrices();
    skeleton->updatePose();
    return skeleton;
}

// Translation x of the matrix: the keys below differ only there.
float xOf(const Matrix4& matrix) { return matrix(3, 0); }

// Each inner list is one track and holds its key times; an empty list gives a track without keys.
// The number of keys in a track decides its last x: three keys end at 12.
AnimationRecord clip(float length, const std::vector<std::vector<float>>& keyTimes)
{
    AnimationRecord record;
    record.name = "clip";
    record.length = length;
    for (const std::vector<float>& times : keyTimes) {
        AnimationTrackRecord track;
        for (std::size_t k = 0; k < times.size(); ++k) {
            track.times.push_back(times[k]);
            track.keys.push_back(translation(static_cast<float>(k + 1) * 4.0f, 0.0f, 0.0f)); // x = 4, 8, 12 ...
        }
        record.tracks.push_back(track);
    }
    return record;
}

TEST(SkeletonTest, PosesChainDownTheBonesAndSkinningStopsAt55)
{
    std::vector<BoneRecord> records;
    // Each bone has the one before it as its parent and moves 1 along x, so bone i ends up at x =
    // i + 1.
    for (int i = 0; i < 60; ++i)
        records.push_back(boneRecord("bone" + std::to_string(i), i - 1, i, translation(1.0f, 0.0f, 0.0f)));
    const std::shared_ptr<Skeleton> skeleton = buildSkeleton(records);

    int signals = 0;
    std::vector<util::Connection> connections;
    // The handlers are connected after buildSkeleton has already updated the pose once, so the
    // count covers only the update below. It expects one signal for each of the 60 bones,
    // including those past the 55 skinning matrices.
    for (std::size_t i = 0; i < skeleton->getBoneCount(); ++i)
        connections.push_back(skeleton->getBone(i)->changed.connect([&signals](std::shared_ptr<Bone>) { ++signals; }));
    skeleton->updatePose();
    EXPECT_EQ(signals, 60);

    EXPECT_EQ(xOf(skeleton->getBone(59)->getPose()), 60.0f);
    EXPECT_EQ(skeleton->findBone("bone57"), skeleton->getBone(57));
    // Names are matched with case.
    EXPECT_EQ(skeleton->findBone("Bone57"), nullptr);
    const std::vector<Matrix4>& skinning = skeleton->getSkinningMatrices();
    ASSERT_EQ(skinning.size(), 55u);
    // Offset (x - 1) times pose (x + 55).
    EXPECT_EQ(xOf(skinning[54]), 54.0f);
}

TEST(SkeletonTest, AnInstancePosesItsOwnCopiesAndReadsTheSourcesAnimations)
{
    std::shared_ptr<Skeleton> source = buildSkeleton(sampleModel().bones);
    source->addAnimation(std::make_shared<Animation>(*source, sampleModel().animations[0]));
    auto instance = std::make_unique<SkeletonInstance>(source);
    ASSERT_EQ(instance->getBoneCount(), 3u);
    EXPECT_NE(instance->getBone(2), source->getBone(2));
    EXPECT_EQ(instance->getBone(2)->getParent(), instance->getBone(1));
    EXPECT_EQ(instance->getBone(0)->getParent(), nullptr);
    EXPECT_EQ(instance->getSkinningMatrices().size(), 3u);

    // Moves the root of the instance from y = 1 to y = 5. The other two bones add nothing in y, so
    // the last one follows to 5, while the source's last bone has to stay at 1.
    instance->getBone(0)->setLocalMatrix(translation(0.0f, 5.0f, 0.0f));
    instance->updatePose();
    EXPECT_EQ(instance->getBone(2)->getPose()(3, 1), 5.0f);
    EXPECT_EQ(source->getBone(2)->getPose()(3, 1), 1.0f);

    EXPECT_EQ(instance->getAnimationCount(), 1u);
    EXPECT_EQ(instance->getAnimation(0), source->getAnimation(0));
    // Once the only strong pointer is dropped, the source has to be gone, which shows that the
    // instance holds none. From then on it reports no animations instead of reaching for them.
    const std::weak_ptr<Skeleton> watch = source;
    source.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(instance->getAnimationCount(), 0u);
    EXPECT_EQ(instance->getAnimation(0), nullptr);
}

TEST(SkeletonTest, AnInstanceOfBonesWhoseIdsAreNotTheirPlacesKeepsItsTree)
{
    // The root is at place 0 with id 1 and the tip at place 1 with id 0. If parents were looked up
    // by id as if it were a place, the tip would become its own parent.
    std::vector<BoneRecord> records = {boneRecord("root", -1, 1, translation(1.0f, 0.0f, 0.0f)),
                                       boneRecord("tip", 0, 0, translation(2.0f, 0.0f, 0.0f))};
    const std::shared_ptr<Skeleton> source = buildSkeleton(records);
    SkeletonInstance instance(source);
    EXPECT_EQ(instance.getBone(1)->getParent(), instance.getBone(0));
    EXPECT_EQ(instance.getBone(0)->getParent(), nullptr);
    instance.updatePose();
    EXPECT_EQ(xOf(instance.getBone(1)->getPose()), 3.0f);
}

TEST(AnimationTest, TracksAreSampledBetweenTheirKeys)
{
    const std::shared_ptr<Skeleton> skeleton = buildSkeleton(sampleModel().bones);
    // Slot 0: one key at 0. Slot 1: keys at 0, 1 and 1.5. Slot 2: no keys. Then a late first key.
    const Animation animation(*skeleton, clip(2.0f, {{0.0f}, {0.0f, 1.0f, 1.5f}, {}}));
    const Animation late(*skeleton, clip(2.0f, {{0.5f, 1.0f}}));
    // Negative times are the blend from the last key back to the first, which spans 0.04 before
    // time 0. At -0.01 a quarter of it is left, so the last key counts 0.25: 0.25 * 12 + 0.75 * 4
    // = 6. Between keys the value is interpolated: 1.25 is half way from 1 to 1.5, so x is half
    // way from 8 to 12, which is 10. Outside its keys a track holds the nearest one.
    const struct {
        const char* name;
        const Animation& animation;
        std::size_t slot;
        float time;
        bool hasKeys;
        float x;
    } cases[] = {
        {"one key at its time", animation, 0, 0.0f, true, 4.0f},
        {"one key later", animation, 0, 1.7f, true, 4.0f},
        {"one key in the blend window", animation, 0, -0.02f, true, 4.0f},
        {"on the first key", animation, 1, 0.0f, true, 4.0f},
        {"half way", animation, 1, 0.5f, true, 6.0f},
        {"second span", animation, 1, 1.25f, true, 10.0f},
        {"past the last key", animation, 1, 1.9f, true, 12.0f},
        {"loop blend, a quarter last key", animation, 1, -0.01f, true, 0.25f * 12.0f + 0.75f * 4.0f},
        {"loop blend start is the last key", animation, 1, -0.04f, true, 12.0f},
        {"a bone without keys", animation, 2, 0.5f, false, 0.0f},
        {"a slot past the bones", animation, 7, 0.5f, false, 0.0f},
        {"before the first key", late, 0, 0.2f, true, 4.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PoseEntry entry = c.animation.sampleTrack(c.slot, c.time);
        EXPECT_EQ(entry.hasKeys, c.hasKeys);
        EXPECT_NEAR(xOf(entry.matrix), c.x, 1e-4f);
        if (!c.hasKeys) {
            EXPECT_EQ(entry.matrix, Matrix4{});
        }
    }

    // The pose starts out empty, so sample has to size it. Bones without keys still get an entry,
    // marked by hasKeys, so that the index remains the bone's slot.
    Pose pose;
    animation.sample(0.5f, pose);
    ASSERT_EQ(pose.size(), 3u);
    EXPECT_FALSE(pose[2].hasKeys);
}

TEST(AnimationTest, TracksAreStoredUnderTheirBonesIds)
{
    std::vector<BoneRecord> records = {boneRecord("a", -1, 2, {}), boneRecord("b", 0, 0, {}),
                                       boneRecord("c", 0, 1, {})};
    const std::shared_ptr<Skeleton> skeleton = buildSkeleton(records);
    // One file track only, for bone "a", whose slot is 2: the animation still has a slot per bone.
    const Animation animation(*skeleton, clip(1.0f, {{0.0f}}));
    ASSERT_EQ(animation.getSlotCount(), 3u);
    // The track is first in the file and belongs to the first bone, but is found under that bone's
    // id 2. Slot 0 belongs to "b" and has no keys.
    EXPECT_TRUE(animation.sampleTrack(2, 0.0f).hasKeys);
    EXPECT_FALSE(animation.sampleTrack(0, 0.0f).hasKeys);
}

TEST(AnimationStateTest, TimeLoopsThroughTheBlendWindowOrStopsAtTheEnds)
{
    const std::shared_ptr<Skeleton> skeleton = buildSkeleton(sampleModel().bones);
    const auto animation = std::make_shared<Animation>(*skeleton, clip(2.0f, {{0.0f}, {0.0f, 1.0f}}));

    AnimationState looping(animation);
    looping.setLoop(true);
    looping.setTime(1.98f);
    // 1.98 + 0.05 = 2.03 passes the length 2. The loop takes off the length plus the blend window,
    // 2.04, which gives -0.01, a time inside the window.
    looping.addTime(0.05f);
    EXPECT_NEAR(looping.getTime(), -0.01f, 1e-5f);
    ASSERT_EQ(looping.getCurrentPose().size(), 3u);
    EXPECT_NEAR(xOf(looping.getCurrentPose()[1].matrix), 0.25f * 8.0f + 0.75f * 4.0f, 1e-3f);
    EXPECT_NEAR(xOf(looping.getPreviousPose()[1].matrix), 8.0f, 1e-5f); // left for the step to move on
    looping.addTime(0.05f);
    EXPECT_NEAR(looping.getTime(), 0.04f, 1e-5f);
    looping.addTime(4.5f); // more than a cycle past the length
    EXPECT_NEAR(looping.getTime(), 0.5f, 1e-5f); // 4.54 - 2.04, then modulo 2
    EXPECT_FALSE(looping.hasEnded());

    AnimationState once(animation);
    once.addTime(1.5f);
    EXPECT_FALSE(once.hasEnded());
    // 1.5 + 1.0 would be 2.5. Without looping the time stops at the length 2 and the state counts
    // as ended; going backwards, it stops at 0.
    once.addTime(1.0f);
    EXPECT_EQ(once.getTime(), 2.0f);
    EXPECT_TRUE(once.hasEnded());
    once.setTime(0.5f);
    once.addTime(-3.0f);
    EXPECT_EQ(once.getTime(), 0.0f);

    // A cycle of no length stays at its start instead of dividing by zero.
    AnimationRecord still = clip(2.0f, {{0.0f}});
    still.length = 0.0f;
    AnimationState frozen(std::make_shared<Animation>(*skeleton, still));
    frozen.setLoop(true);
    frozen.addTime(0.5f);
    EXPECT_EQ(frozen.getTime(), 0.0f);
}

} // namespace
} // namespace tamsic::scene::test
