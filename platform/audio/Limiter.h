#pragma once

#include <cstddef>
#include <vector>

namespace platform::audio {

// The last stage of the mix: it keeps every sample at or under the knee. Where the sum of what plays
// would pass it, the whole mix is turned down and comes back up over a fraction of a second; a mix that
// stays under the knee passes untouched. The block in hand is the look-ahead: a loud frame later in the
// block is met by a cut that starts a moment before it. Voices start on the mixer's block boundaries,
// which are the limiter's, so an onset is a block's first frame and is cut at once, with nothing ahead
// to slope from. A crowd of sounds started together is then heard as loud as the knee allows, never
// clipped, and nothing reaches full scale.
class Limiter {
public:
    static constexpr float KNEE = 0.75f;
    // From no cut to the whole level, and back.
    static constexpr float ATTACK_SECONDS = 0.002f;
    static constexpr float RELEASE_SECONDS = 0.3f;

    // The frames it looks ahead: a longer call is taken in blocks of that many.
    explicit Limiter(std::size_t blockFrames);

    // Interleaved stereo frames, limited in place.
    void process(float* stereo, std::size_t frames);
    // The gain the last frame was given (1: nothing cut).
    float getGain() const { return m_gain; }

private:
    void processBlock(float* stereo, std::size_t frames);

    std::vector<float> m_allowed; // the gain each frame of the block may have
    float m_gain = 1.0f;
};

} // namespace platform::audio
