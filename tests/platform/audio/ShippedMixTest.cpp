#include "support/OwnTestFolder.h"
#include "support/ScopedAudioMachine.h"
#include "support/TestPaths.h"
#include "support/WavFile.h"

#include "platform/audio/AudioMachine.h"
#include "platform/audio/EventSystem.h"
#include "platform/audio/Limiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

using namespace platform::audio;
using testsupport::WavFile;

namespace {

constexpr float GAME_STEP = 0.016f;
const std::string SHIPPED_MIX = "shippedMix.wav";

using Starts = std::vector<std::pair<std::string, int>>;

double decibels(double rms) { return 20.0 * std::log10(std::max(rms, 1e-9)); }

// The frames louder than the level on either side.
std::size_t framesAbove(const WavFile& wav, float level)
{
    std::size_t count = 0;
    for (std::size_t frame = 0; frame < wav.frames(); ++frame)
        count += std::abs(wav.sample(frame, 0)) > level || std::abs(wav.sample(frame, 1)) > level ? 1 : 0;
    return count;
}

// The shipped project and its bank, mixed into a file as the game's updates pass.
class ShippedMixTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AudioMachine machine;
        machine.output = AudioOutputTarget::File;
        machine.outputFile = SHIPPED_MIX;
        m_audioMachine.use(machine);
    }

    // The events started, each as many times as given, in one step, and a second of the mix after it.
    static WavFile mixOneStepOf(const Starts& starts)
    {
        {
            std::unique_ptr<EventSystem> system;
            EXPECT_EQ(EventSystem::create(system), Result::Ok);
            EXPECT_EQ(system->init(64), Result::Ok);
            system->setMediaPath(std::string(QV_SOURCE_DIR) + "/data/sounds/");
            std::shared_ptr<Project> project;
            EXPECT_EQ(system->load("master/QuarvelSoundProject.fev", project), Result::Ok);
            EXPECT_EQ(system->getLastBankResult(), Result::Ok) << system->getLastBankError();
            for (const auto& [path, count] : starts) {
                for (int i = 0; i < count; ++i) {
                    std::shared_ptr<Event> event;
                    EXPECT_EQ(system->getEvent(path, event), Result::Ok) << path;
                    if (event != nullptr)
                        event->start();
                }
            }
            for (int step = 0; step < 63; ++step)
                system->update(GAME_STEP);
        }
        return WavFile(SHIPPED_MIX);
    }

    testsupport::OwnTestFolder m_folder;
    testsupport::ScopedAudioMachine m_audioMachine;
};

} // namespace

// A fill or a fall of a whole board starts a block's sounds once for every block in the same step: 64
// voices of one sound, the same samples in step, heard as loud as one block's. Everything a busy moment
// of a match starts in one step together stays under the knee.
TEST_F(ShippedMixTest, AStepThatStartsManySoundsStaysNearOneOfThemAndUnderTheKnee)
{
    const Starts block = {{"global/sfx/puzzle/BlockSpawn", 1}, {"global/sfx/puzzle/PuzzleFillDrop", 1},
                          {"global/sfx/dpc/PoisonBlockTransformed", 1}};
    const Starts wholeBoard = {{"global/sfx/puzzle/BlockSpawn", 64}, {"global/sfx/puzzle/PuzzleFillDrop", 64},
                               {"global/sfx/dpc/PoisonBlockTransformed", 64}};
    const Starts busiest = {
        {"global/sfx/puzzle/PuzzleFillDrop", 64},      {"global/sfx/puzzle/BlockSpawn", 64},
        {"global/sfx/puzzle/PuzzleCombo", 4},          {"global/sfx/puzzle/ChainCombo", 4},
        {"global/sfx/puzzle/LineCombo", 8},            {"global/sfx/puzzle/StarSegmentTransformed", 8},
        {"global/sfx/dpc/PoisonBlockTransformed", 16}, {"global/sfx/rsa/MissileImpact", 6},
        {"global/sfx/rsa/MissileDefenseImpact", 6},    {"global/sfx/strategy/PerfectHit", 2},
        {"global/sfx/gui/LocationDeath", 2},           {"global/sfx/gui/DisruptThunder", 3},
        {"global/sfx/gui/ShieldDown", 2},              {"global/sfx/puzzle/BoardClear", 1},
    };

    const WavFile one = mixOneStepOf(block);
    const WavFile all = mixOneStepOf(wholeBoard);
    const WavFile busy = mixOneStepOf(busiest);
    EXPECT_NEAR(decibels(all.rms(0, all.frames())), decibels(one.rms(0, one.frames())), 1.0)
        << "a whole board's blocks are a roar";
    EXPECT_EQ(framesAbove(busy, Limiter::KNEE + 1.0f / 32767.0f), 0u)
        << "a busy step sums past the knee, to " << busy.peak(0, busy.frames());
}
