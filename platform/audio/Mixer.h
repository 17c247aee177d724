#pragma once

#include "platform/audio/Limiter.h"
#include "platform/audio/MixState.h"
#include "platform/audio/Reverb.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <tuple>
#include <vector>

namespace platform::audio {

// Mixes the voices of the states it is given into stereo float frames. It is driven from one thread
// only (the audio thread, or the game thread for a file); gains move smoothly from block to block.
// The voices of one event share its loudness, so a crowd of them, a board's blocks all landing at once,
// does not add up to a roar: voices started apart add up in power, each at 1/sqrt of their number;
// voices the same state started at the same rate play the same samples in step and add up in level,
// so such a chorus counts as one of them, shared evenly among its voices. What the sum of every event
// and the music would still put past the knee, the limiter turns down.
class Mixer {
public:
    static constexpr float STOP_FADE_SECONDS = 0.05f;
    static constexpr float MUSIC_FADE_SECONDS = 0.5f;

    Mixer();

    void apply(const MixState& state);
    // Writes frames stereo frames into out (interleaved left, right).
    void render(float* out, std::size_t frames);

    std::size_t getVoiceCount() const { return m_voices.size(); }
    std::size_t getVoiceCount(std::uint64_t event) const;

private:
    struct Voice {
        VoiceRequest request;
        std::uint64_t age = 0;
        double position = 0.0;
        float left = 0.0f;  // the gains reached at the end of the last block
        float right = 0.0f;
        float fade = 1.0f;
        float share = 1.0f;          // of the event's loudness
        std::uint64_t startedBy = 0; // the state that started it
        float startPitch = 1.0f;
        bool stopping = false;
        bool finished = false;
        bool seen = false; // named by the state being applied
    };
    struct MusicVoice {
        MusicRequest request;
        double position = 0.0;
        float gain = 0.0f;
        float accentGain = 0.0f;
        float fade = 1.0f;
        bool stopping = false;
    };

    Voice* findVoice(std::uint64_t instance);
    // The voices of one event that one state started at one rate: they play the same samples in step.
    static std::tuple<std::uint64_t, std::uint64_t, std::uint32_t> chorusOf(const Voice& voice);
    void shareLoudness();
    void makeRoom(const VoiceRequest& request);
    void renderBlock(float* out, std::size_t frames);
    void renderVoice(Voice& voice, float* out, std::size_t frames);
    void renderMusic(MusicVoice& music, float* out, std::size_t frames);

    std::vector<Voice> m_voices;
    std::vector<Voice*> m_sounding; // the voices not stopping, while their shares are worked out
    std::vector<MusicVoice> m_music;
    ReverbRequest m_reverbSettings;
    Reverb m_reverb;
    std::vector<float> m_send;
    Limiter m_limiter;
    std::uint64_t m_age = 0;
    std::uint64_t m_applied = 0; // states applied so far
};

} // namespace platform::audio
