#pragma once

#include "engine/core/Matrix4.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tamsic::scene {

struct AnimationRecord;
class Skeleton;

// One bone slot of a sampled pose: whether the animation moves that bone, and its local matrix.
struct PoseEntry {
    bool hasKeys = false;
    util::Matrix4 matrix;
};

using Pose = std::vector<PoseEntry>;

// Element by element (1 - weight) * from + weight * to; the matrices are not decomposed.
util::Matrix4 blendMatrices(const util::Matrix4& from, const util::Matrix4& to, float weight);

// A keyframed clip: per bone slot (the bone's id) a list of local matrices at rising times.
class Animation {
public:
    // How long a looping animation blends its last key into its first before the next cycle.
    static constexpr float LOOP_BLEND_TIME = 0.04f;

    struct Key {
        float time = 0.0f;
        util::Matrix4 matrix;
    };

    // File track c belongs to the skeleton's bone c and is stored at that bone's id; there is one slot
    // per bone of the skeleton. Expects a record the model-lib reader accepted for this skeleton.
    Animation(const Skeleton& skeleton, const AnimationRecord& record);

    const std::string& getName() const { return m_name; }
    float getLength() const { return m_length; }
    std::size_t getSlotCount() const { return m_tracks.size(); }

    // Sizes the pose to the slot count and samples every slot.
    void sample(float time, Pose& pose) const;
    // A slot without keys gives the identity without keys. At a time before the first key, that key;
    // at a negative time (a loop's blend window), the last key blended into the first.
    PoseEntry sampleTrack(std::size_t slot, float time) const;

private:
    std::string m_name;
    float m_length;
    std::vector<std::vector<Key>> m_tracks;
};

} // namespace tamsic::scene
