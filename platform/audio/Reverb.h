#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace platform::audio {

// A small room: parallel damped comb filters into two all-pass filters for each side, fed in mono and
// heard in stereo.
class Reverb {
public:
    Reverb();

    void setDecay(float seconds);
    // Adds the room's answer to the send into the stereo output, at the wet level.
    void process(const float* send, float* stereoOut, std::size_t frames, float wet);
    void clear();

private:
    struct Comb {
        std::vector<float> line;
        std::size_t at = 0;
        float feedback = 0.0f;
        float damped = 0.0f;
    };
    struct AllPass {
        std::vector<float> line;
        std::size_t at = 0;
    };
    static constexpr std::size_t COMBS = 4;
    static constexpr std::size_t ALL_PASSES = 2;

    static float runComb(Comb& comb, float input);
    static float runAllPass(AllPass& allPass, float input);

    std::array<std::array<Comb, COMBS>, 2> m_combs;
    std::array<std::array<AllPass, ALL_PASSES>, 2> m_allPasses;
    float m_decay = 0.0f;
};

} // namespace platform::audio
