#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::audio {

// The rate everything is synthesized and mixed at.
constexpr std::int32_t MIX_RATE = 48000;

// Synthesized PCM: interleaved float samples in -1..1, one or two channels.
struct SoundBuffer {
    std::int32_t channels = 1;
    std::vector<float> samples;
    bool loop = false;

    std::size_t frames() const { return samples.size() / static_cast<std::size_t>(channels); }
    double seconds() const { return static_cast<double>(frames()) / MIX_RATE; }
};

} // namespace platform::audio
