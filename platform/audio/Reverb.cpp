/*
 * Turns a mono send into stereo reverberation that is added to an existing mix. Each frame feeds
 * the same scaled input to both sides, where the comb outputs are summed and then run through the
 * all-pass stages in series. The delay lines, their positions and the comb filter states carry
 * over from one process() call to the next, so a tail continues across blocks until clear()
 * silences it.
 */
#include "platform/audio/Reverb.h"

#include "platform/audio/SoundBuffer.h"

#include <algorithm>
#include <cmath>

namespace platform::audio {

namespace {

constexpr std::size_t COMB_DELAYS[] = {1693, 1759, 1621, 1547};
constexpr std::size_t ALL_PASS_DELAYS[] = {605, 480};
constexpr std::size_t STEREO_SPREAD = 25;
constexpr float DAMPING = 0.3f;
constexpr float ALL_PASS_GAIN = 0.5f;
constexpr float COMB_INPUT = 0.25f;

} // namespace

Reverb::Reverb()
{
    for (std::size_t side = 0; side < 2; ++side) {
        for (std::size_t i = 0; i < COMBS; ++i)
            m_combs[side][i].line.assign(COMB_DELAYS[i] + side * STEREO_SPREAD, 0.0f);
        for (std::size_t i = 0; i < ALL_PASSES; ++i)
            m_allPasses[side][i].line.assign(ALL_PASS_DELAYS[i] + side * STEREO_SPREAD, 0.0f);
    }
    setDecay(1.0f);
}

void Reverb::setDecay(float seconds)
{
    seconds = std::clamp(seconds, 0.1f, 20.0f);
    // m_decay starts at 0, below the clamp range, so the constructor's call gets past this test
    // and sets the feedbacks.
    if (seconds == m_decay)
        return;
    m_decay = seconds;
    // Each pass round a comb loses its share of 60 dB over the decay time.
    for (auto& side : m_combs) {
        for (Comb& comb : side) {
            const float loopSeconds = static_cast<float>(comb.line.size()) / static_cast<float>(MIX_RATE);
            // A 0.05 s loop with a 1 s decay gives 10^-0.15, about 0.71 or -3 dB a pass; 20 passes
            // make the 60 dB.
            comb.feedback = std::pow(10.0f, -3.0f * loopSeconds / seconds);
        }
    }
}

float Reverb::runComb(Comb& comb, float input)
{
    const float out = comb.line[comb.at];
    // The low-pass sits inside the loop, so high frequencies fade faster with each pass.
    comb.damped = out * (1.0f - DAMPING) + comb.damped * DAMPING;
    comb.line[comb.at] = input + comb.damped * comb.feedback;
    comb.at = comb.at + 1 == comb.line.size() ? 0 : comb.at + 1;
    return out;
}

float Reverb::runAllPass(AllPass& allPass, float input)
{
    const float delayed = allPass.line[allPass.at];
    const float out = delayed - ALL_PASS_GAIN * input;
    allPass.line[allPass.at] = input + ALL_PASS_GAIN * delayed;
    allPass.at = allPass.at + 1 == allPass.line.size() ? 0 : allPass.at + 1;
    return out;
}

void Reverb::process(const float* send, float* stereoOut, std::size_t frames, float wet)
{
    for (std::size_t frame = 0; frame < frames; ++frame) {
        const float input = send[frame] * COMB_INPUT;
        for (std::size_t side = 0; side < 2; ++side) {
            float sum = 0.0f;
            for (Comb& comb : m_combs[side])
                sum += runComb(comb, input);
            for (AllPass& allPass : m_allPasses[side])
                sum = runAllPass(allPass, sum);
            stereoOut[2 * frame + side] += sum * wet;
        }
    }
}

void Reverb::clear()
{
    for (auto& side : m_combs) {
        for (Comb& comb : side) {
            std::fill(comb.line.begin(), comb.line.end(), 0.0f);
            comb.damped = 0.0f;
        }
    }
    for (auto& side : m_allPasses) {
        for (AllPass& allPass : side)
            std::fill(allPass.line.begin(), allPass.line.end(), 0.0f);
    }
}

} // namespace platform::audio
