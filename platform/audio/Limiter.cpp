#include "platform/audio/Limiter.h"

#include "platform/audio/SoundBuffer.h"

#include <algorithm>
#include <cmath>

namespace platform::audio {

namespace {

constexpr float ATTACK_STEP = 1.0f / (Limiter::ATTACK_SECONDS * MIX_RATE);
constexpr float RELEASE_STEP = 1.0f / (Limiter::RELEASE_SECONDS * MIX_RATE);

float loudestSide(const float* stereo, std::size_t frame)
{
    return std::max(std::abs(stereo[2 * frame]), std::abs(stereo[2 * frame + 1]));
}

// The gain that brings a frame of that size to the knee. The quotient may be rounded up, and the size
// times it then a rounding over the knee: it is rounded down until no sample that size or smaller is.
float kneeGain(float size)
{
    float gain = Limiter::KNEE / size;
    while (size * gain > Limiter::KNEE)
        gain = std::nextafter(gain, 0.0f);
    return gain;
}

} // namespace

Limiter::Limiter(std::size_t blockFrames) : m_allowed(std::max<std::size_t>(blockFrames, 1), 1.0f)
{
}

void Limiter::process(float* stereo, std::size_t frames)
{
    while (frames > 0) {
        const std::size_t block = std::min(frames, m_allowed.size());
        processBlock(stereo, block);
        stereo += 2 * block;
        frames -= block;
    }
}

void Limiter::processBlock(float* stereo, std::size_t frames)
{
    float peak = 0.0f;
    for (std::size_t frame = 0; frame < frames; ++frame)
        peak = std::max(peak, loudestSide(stereo, frame));
    if (peak <= KNEE && m_gain >= 1.0f)
        return;
    // Backwards: each frame's own bound, and a slope down to every loud frame ahead of it, so the cut is
    // already there when the loud frame comes.
    float ahead = 1.0f;
    for (std::size_t frame = frames; frame-- > 0;) {
        const float size = loudestSide(stereo, frame);
        ahead = std::min(size > KNEE ? kneeGain(size) : 1.0f, ahead + ATTACK_STEP);
        m_allowed[frame] = ahead;
    }
    // Forwards: the gain rises back no faster than the release.
    float gain = m_gain;
    for (std::size_t frame = 0; frame < frames; ++frame) {
        gain = std::min(m_allowed[frame], gain + RELEASE_STEP);
        stereo[2 * frame] *= gain;
        stereo[2 * frame + 1] *= gain;
    }
    m_gain = gain;
}

} // namespace platform::audio
