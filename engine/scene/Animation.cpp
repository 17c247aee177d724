/*
 * Turns a file record into key lists per bone id and answers what a bone's local matrix is at a
 * given time. The constructor fills the slots once; sample then calls sampleTrack for each slot
 * and changes nothing in the clip, so several playback states can share it.
 */
#include "engine/scene/Animation.h"

#include "engine/scene/Bone.h"
#include "engine/scene/ModelData.h"
#include "engine/scene/Skeleton.h"

#include <algorithm>
#include <cmath>

namespace tamsic::scene {

using util::Matrix4;

Matrix4 blendMatrices(const Matrix4& from, const Matrix4& to, float weight)
{
    Matrix4 result;
    for (std::size_t i = 0; i < result.m.size(); ++i)
        result.m[i] = (1.0f - weight) * from.m[i] + weight * to.m[i];
    return result;
}

Animation::Animation(const Skeleton& skeleton, const AnimationRecord& record)
    : m_name(record.name), m_length(record.length), m_tracks(skeleton.getBoneCount())
{
    for (std::size_t c = 0; c < record.tracks.size(); ++c) {
        const AnimationTrackRecord& file = record.tracks[c];
        if (file.keys.empty())
            continue;
        // Tracks arrive in bone order but are stored by bone id, so the id must lie between 0 and
        // the bone count minus one.
        std::vector<Key>& track = m_tracks[static_cast<std::size_t>(skeleton.getBone(c)->getId())];
        track.clear();
        for (std::size_t k = 0; k < file.keys.size(); ++k)
            track.push_back({file.times[k], file.keys[k]});
    }
}

void Animation::sample(float time, Pose& pose) const
{
    pose.resize(m_tracks.size());
    for (std::size_t slot = 0; slot < m_tracks.size(); ++slot)
        pose[slot] = sampleTrack(slot, time);
}

PoseEntry Animation::sampleTrack(std::size_t slot, float time) const
{
    if (slot >= m_tracks.size() || m_tracks[slot].empty())
        return {};
    const std::vector<Key>& keys = m_tracks[slot];

    if (time < 0.0f) {
        if (keys.size() == 1)
            return {true, keys.front().matrix};
        // The weight rises from 0 at -0.04 to 1 at 0: at -0.01 it is 0.75, three quarters of the
        // way to the first key.
        const float weight = std::clamp((LOOP_BLEND_TIME - std::fabs(time)) / LOOP_BLEND_TIME, 0.0f, 1.0f);
        return {true, blendMatrices(keys.back().matrix, keys.front().matrix, weight)};
    }

    // The first key whose time is past the sample time; the one before it is where the blend starts.
    const auto after = std::upper_bound(keys.begin(), keys.end(), time,
                                        [](float t, const Key& key) { return t < key.time; });
    if (after == keys.begin() || after == keys.end())
        return {true, after == keys.begin() ? keys.front().matrix : keys.back().matrix};
    const Key& from = *(after - 1);
    const Key& to = *after;
    // The later key lies strictly past the time, so the divisor is positive; keys at 0 and 2
    // sampled at 0.5 give weight 0.25.
    return {true, blendMatrices(from.matrix, to.matrix, (time - from.time) / (to.time - from.time))};
}

} // namespace tamsic::scene
