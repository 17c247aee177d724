#include "platform/audio/Limiter.h"

#include "platform/audio/SoundBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

using platform::audio::Limiter;

namespace {

// The mixer's block, which the mixer hands the limiter whole and starts its voices on.
constexpr std::size_t BLOCK = 256;
constexpr std::size_t RELEASE_FRAMES =
    static_cast<std::size_t>(Limiter::RELEASE_SECONDS * platform::audio::MIX_RATE + 1.0f);
constexpr std::size_t NONE = std::numeric_limits<std::size_t>::max();

// A tone of one level for a number of frames.
struct Stretch {
    float level;
    std::size_t frames;
};

// Interleaved stereo: a 440 Hz tone at its peak on the first frame of each stretch, the right side
// the left one turned over.
std::vector<float> tone(const std::vector<Stretch>& stretches)
{
    std::vector<float> stereo;
    for (const Stretch& stretch : stretches)
        for (std::size_t frame = 0; frame < stretch.frames; ++frame) {
            const double phase = 2.0 * std::numbers::pi * 440.0 * static_cast<double>(frame) / platform::audio::MIX_RATE;
            const float sample = stretch.level * static_cast<float>(std::cos(phase));
            stereo.push_back(sample);
            stereo.push_back(-sample);
        }
    return stereo;
}

} // namespace

// Mixes as the mixer hands them over, a block at a time, to a limiter that has cut nothing yet. Every
// sample comes out at or under the knee, a loud mix as loud as the knee allows, and from the row's frame
// on every sample comes out as it went in, bit for bit, with the gain back to 1.
TEST(LimiterTest, KeepsEverySampleUnderTheKneeAndLeavesQuietOnesAsTheyAre)
{
    struct Row {
        const char* what;
        std::vector<Stretch> signal;
        std::size_t untouchedFrom;
    };
    const Row rows[] = {
        {"a mix up to the knee", {{Limiter::KNEE, 4 * BLOCK}}, 0},
        {"a loud onset at a block's first frame", {{1.5f, BLOCK}}, NONE},
        {"a loud onset late in the block", {{0.3f, 200}, {2.0f, BLOCK - 200}}, NONE},
        {"a mix four times the knee", {{4.0f * Limiter::KNEE, 2 * BLOCK}}, NONE},
        // The release's time of quiet rounded up to whole blocks, then quiet blocks that pass as they are.
        {"loud, then quiet for the release's time",
            {{1.5f, BLOCK}, {0.5f, (RELEASE_FRAMES + BLOCK - 1) / BLOCK * BLOCK}, {0.5f, 2 * BLOCK}},
            BLOCK + (RELEASE_FRAMES + BLOCK - 1) / BLOCK * BLOCK},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::vector<float> in = tone(row.signal);
        std::vector<float> out = in;
        Limiter limiter(BLOCK);
        const std::size_t frames = out.size() / 2;
        float gainAtQuiet = 0.0f;
        for (std::size_t frame = 0; frame < frames; frame += BLOCK) {
            if (frame == row.untouchedFrom)
                gainAtQuiet = limiter.getGain();
            limiter.process(out.data() + 2 * frame, BLOCK);
        }

        std::size_t over = 0;
        float loudestIn = 0.0f;
        float loudestOut = 0.0f;
        for (std::size_t i = 0; i < out.size(); ++i) {
            over += std::abs(out[i]) > Limiter::KNEE ? 1 : 0;
            loudestIn = std::max(loudestIn, std::abs(in[i]));
            loudestOut = std::max(loudestOut, std::abs(out[i]));
        }
        EXPECT_EQ(over, 0u);
        EXPECT_GE(loudestOut, 0.9f * std::min(loudestIn, Limiter::KNEE));
        if (row.untouchedFrom == NONE)
            continue;
        EXPECT_EQ(gainAtQuiet, 1.0f);
        const std::size_t from = 2 * row.untouchedFrom;
        EXPECT_EQ(std::memcmp(out.data() + from, in.data() + from, (in.size() - from) * sizeof(float)), 0);
    }
}
