#include "platform/audio/Mixer.h"
#include "platform/audio/ProjectFileParser.h"
#include "platform/audio/SoundBankParser.h"
#include "platform/audio/Synthesizer.h"

#include "support/TestPaths.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace platform::audio;

const std::string BANK = std::string(QV_SOURCE_DIR) + "/data/sounds/master/QuarvelSoundProject.bank";
const std::string PROJECT = std::string(QV_SOURCE_DIR) + "/data/sounds/master/QuarvelSoundProject.fev";
constexpr std::size_t CALLBACK_FRAMES = 512; // the output's default buffer

SoundBank readBank()
{
    SoundBank bank;
    std::string error;
    if (SoundBankParser::parseFile(BANK, bank, error) != SoundBankParser::FileResult::Ok)
        throw std::runtime_error("the shipped bank does not read: " + error);
    return bank;
}

// The busiest second of a match: a board refilled at once (a spawn and a drop for every block), combos
// and chains, missiles and interceptors in flight, impacts, a city's death, thunders, the held sounds
// of the abilities, the round's music with its accent and the reverb of the dead-puzzler challenge.
MixState busiestSecond(const SoundBank& bank)
{
    const std::pair<const char*, int> voices[] = {
        {"global/sfx/puzzle/BlockSpawn", 64},          {"global/sfx/puzzle/PuzzleFillDrop", 64},
        {"global/sfx/puzzle/PuzzleCombo", 4},          {"global/sfx/puzzle/ChainCombo", 4},
        {"global/sfx/puzzle/LineCombo", 8},            {"global/sfx/puzzle/StarSegmentTransformed", 8},
        {"global/sfx/dpc/PoisonBlockTransformed", 16}, {"global/sfx/rsa/Missile", 12},
        {"global/sfx/rsa/MissileDefense", 6},          {"global/sfx/rsa/MissileImpact", 6},
        {"global/sfx/strategy/PerfectHit", 2},         {"global/sfx/gui/LocationDeath", 1},
        {"global/sfx/gui/DisruptThunder", 3},          {"global/sfx/dpc/PoisonBlockHighlight", 2},
        {"global/sfx/rsa/BlackHoleActive", 1},         {"global/sfx/rsa/StarGeneratorActivated", 1},
        {"global/sfx/rsa/RadarJamActive", 1},          {"global/sfx/puzzle/PuzzleRowMove", 1},
    };
    MixState state;
    std::uint64_t instance = 0;
    std::uint64_t event = 0;
    for (const auto& [path, count] : voices) {
        const auto sound = std::make_shared<const SoundBuffer>(Synthesizer::synthesizeEvent(bank.events.at(path)));
        ++event;
        for (int i = 0; i < count; ++i) {
            VoiceRequest request;
            request.instance = ++instance;
            request.startCount = 1;
            request.event = event;
            request.maxVoices = count;
            request.sound = sound;
            request.gain = 0.8f;
            request.pan = static_cast<float>(i % 5) * 0.4f - 0.8f;
            request.pitch = 1.0f + static_cast<float>(i % 3) * 0.1f;
            state.voices.push_back(request);
        }
    }
    const CueRecipe& cue = bank.cues.at(1);
    state.music.cue = 1;
    state.music.base = std::make_shared<const SoundBuffer>(Synthesizer::synthesizeCue(cue, Synthesizer::CueLayers::Base));
    state.music.accent = std::make_shared<const SoundBuffer>(Synthesizer::synthesizeCue(cue, Synthesizer::CueLayers::Accent));
    state.music.accentGain = 1.0f;
    state.reverb.wet = 0.3f;
    state.reverb.decaySeconds = 3.5f;
    return state;
}

// The audio callback's time over the busiest second, as a share of the buffers' real-time duration:
// under 100 % the mixer keeps up, and the rest is left to the game.
void mixBusiestSecond(benchmark::State& state)
{
    const SoundBank bank = readBank();
    const MixState busiest = busiestSecond(bank);
    std::vector<float> buffer(2 * CALLBACK_FRAMES);
    const std::size_t callbacks = MIX_RATE / CALLBACK_FRAMES;
    double spentSeconds = 0.0;
    double worstCallback = 0.0;
    std::int64_t seconds = 0;
    for (auto _ : state) {
        Mixer mixer;
        mixer.apply(busiest);
        for (std::size_t i = 0; i < callbacks; ++i) {
            const auto start = std::chrono::steady_clock::now();
            mixer.render(buffer.data(), CALLBACK_FRAMES);
            const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
            spentSeconds += spent.count();
            worstCallback = std::max(worstCallback, spent.count());
            benchmark::DoNotOptimize(buffer.data());
        }
        ++seconds;
    }
    const double bufferSeconds = static_cast<double>(CALLBACK_FRAMES) / MIX_RATE;
    const double audioSeconds = static_cast<double>(seconds) * static_cast<double>(callbacks) * bufferSeconds;
    state.counters["Voices"] = static_cast<double>(busiest.voices.size());
    state.counters["CallbackSharePercent"] = spentSeconds / audioSeconds * 100.0;
    state.counters["WorstCallbackSharePercent"] = worstCallback / bufferSeconds * 100.0;
}
BENCHMARK(mixBusiestSecond)->Unit(benchmark::kMillisecond);

// What loading the shipped bank costs (reading it; each sound is synthesized when it first plays), as
// a ratio to reading the project file beside it, and the longest any one sound takes to synthesize:
// the most a sound's first play holds the game's update up.
void loadTheShippedBank(benchmark::State& state)
{
    const auto baselineStart = std::chrono::steady_clock::now();
    constexpr int BASELINE_READS = 20;
    for (int i = 0; i < BASELINE_READS; ++i) {
        ProjectDefinition project;
        std::string error;
        benchmark::DoNotOptimize(ProjectFileParser::parseFile(PROJECT, project, error));
    }
    const std::chrono::duration<double> baseline = std::chrono::steady_clock::now() - baselineStart;

    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(readBank().events.size());
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    const double perLoad = spent.count() / static_cast<double>(state.iterations());

    const SoundBank bank = readBank();
    double worstSound = 0.0;
    const auto timeSynthesis = [&worstSound](const auto& synthesize) {
        const auto soundStart = std::chrono::steady_clock::now();
        synthesize();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - soundStart;
        worstSound = std::max(worstSound, took.count());
    };
    for (const auto& [path, recipe] : bank.events)
        timeSynthesis([&recipe = recipe] { benchmark::DoNotOptimize(Synthesizer::synthesizeEvent(recipe).frames()); });
    for (const auto& [id, recipe] : bank.cues) {
        timeSynthesis([&recipe = recipe] {
            benchmark::DoNotOptimize(Synthesizer::synthesizeCue(recipe, Synthesizer::CueLayers::Base).frames());
            benchmark::DoNotOptimize(Synthesizer::synthesizeCue(recipe, Synthesizer::CueLayers::Accent).frames());
        });
    }
    state.counters["LoadMilliseconds"] = perLoad * 1000.0;
    state.counters["RatioToProjectRead"] = perLoad / (baseline.count() / BASELINE_READS);
    state.counters["WorstSoundMilliseconds"] = worstSound * 1000.0;
}
BENCHMARK(loadTheShippedBank)->Unit(benchmark::kMillisecond);

} // namespace
