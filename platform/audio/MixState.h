#pragma once

#include "platform/audio/SoundBuffer.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform::audio {

// One playing event instance as the mixer should hear it. A new start count restarts the voice; an
// instance missing from the next state fades out.
struct VoiceRequest {
    std::uint64_t instance = 0;
    std::int32_t startCount = 0;
    std::uint64_t event = 0;     // the instance's event, whose voices maxVoices bounds
    std::int32_t maxVoices = 1;
    std::shared_ptr<const SoundBuffer> sound;
    float gain = 1.0f;
    float pan = 0.0f;   // -1 left .. 1 right
    float pitch = 1.0f; // playback rate
    bool paused = false;
};

// The music cue playing, if any: its base loop with its accent layer mixed in by accentGain.
struct MusicRequest {
    std::int32_t cue = -1; // -1: none
    std::shared_ptr<const SoundBuffer> base;
    std::shared_ptr<const SoundBuffer> accent;
    float gain = 1.0f;
    float accentGain = 0.0f;
    float pitch = 1.0f;
    bool paused = false;
};

struct ReverbRequest {
    float wet = 0.0f; // 0: no reverb
    float decaySeconds = 1.0f;
};

// Everything the game thread hands the mixer at one update.
struct MixState {
    std::vector<VoiceRequest> voices;
    MusicRequest music;
    ReverbRequest reverb;
};

} // namespace platform::audio
