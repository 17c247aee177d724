#include "support/ScopedEnv.h"
#include "support/ScopedAudioMachine.h"
#include "support/OwnTestFolder.h"
#include "support/WavFile.h"

#include "platform/audio/AudioMachine.h"
#include "platform/audio/EventSystem.h"
#include "platform/audio/Mixer.h"
#include "platform/audio/WavFileWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

using namespace platform::audio;
using testsupport::WavFile;

namespace {

namespace fs = std::filesystem;

constexpr float STEP = 0.016f;
constexpr std::size_t STEP_FRAMES = 768; // 16 ms at 48 kHz
const std::string WAV = "mix.wav";
const std::string TONE = "sfx/tone";
const std::string BEEP = "sfx/beep";
const std::string PULSE = "sfx/pulse";

// The events' sounds: a held tone that follows its parameters, a short beep, and a slow square pulse
// whose first 25 ms are one flat level.
const char* const BANK = "QVBANK 1\n"
                         "sound sfx/tone loop map=Pan:pan:-1:1:-1:1 map=Pitch:pitch:0:1:1:2\n"
                         "tone sine length=1 from=440 attack=0 release=0 level=0.5\n"
                         "sound sfx/beep\n"
                         "tone sine length=0.1 from=1000 attack=0.001 release=0.01 level=0.5\n"
                         "sound sfx/pulse loop\n"
                         "tone square length=1 from=20 attack=0 release=0 level=0.2\n"
                         "cue 1 tempo=120 beats=4 map=2:accent:0:1:0:1\n"
                         "part sine level=0.4 attack=0.01 release=0.05 A4/1 C5/1 E5/1 A5/1\n"
                         "part square accent level=0.2 lowpass=2000 A3/4\n";

ProjectDefinition project()
{
    ProjectDefinition definition;
    definition.categories = {"sfx/ingame", "music"};
    definition.events = {EventDefinition{TONE, "sfx/ingame", 2, 1.0f, {"Pan", "Pitch"}},
                         EventDefinition{BEEP, "sfx/ingame", 1, 1.0f, {}},
                         EventDefinition{PULSE, "sfx/ingame", 2, 1.0f, {}}};
    definition.musicCues = {1};
    definition.musicParameters = {2};
    return definition;
}

// Each test mixes into files of its own folder, so tests running side by side never share a file.
class MixerOutputTest : public ::testing::Test {
protected:
    testsupport::OwnTestFolder m_folder;

    void SetUp() override
    {
        fs::remove(WAV);
        fs::create_directories("media");
        writeBank(BANK);
        AudioMachine machine;
        machine.projectFiles["media/p.fev"] = project();
        machine.output = AudioOutputTarget::File;
        machine.outputFile = WAV;
        m_audioMachine.use(machine);
    }
    // The system goes before its project, as the game lets them go.
    void TearDown() override { m_system.reset(); }

    static void writeBank(const std::string& text) { std::ofstream("media/p.bank", std::ios::binary) << text; }

    void start()
    {
        ASSERT_EQ(EventSystem::create(m_system), Result::Ok);
        ASSERT_EQ(m_system->init(8), Result::Ok);
        m_system->setMediaPath("media/");
        ASSERT_EQ(m_system->load("p.fev", m_project), Result::Ok);
        ASSERT_TRUE(m_system->isMixing());
        ASSERT_EQ(m_system->getLastBankResult(), Result::Ok) << m_system->getLastBankError();
    }

    std::shared_ptr<Event> event(const std::string& path)
    {
        std::shared_ptr<Event> instance;
        EXPECT_EQ(m_system->getEvent(path, instance), Result::Ok) << path;
        return instance;
    }

    // Steps of game time; returns the frame the first of them began at.
    std::size_t step(int steps = 1)
    {
        const std::size_t at = m_steps * STEP_FRAMES;
        for (int i = 0; i < steps; ++i)
            EXPECT_EQ(m_system->update(STEP), Result::Ok);
        m_steps += static_cast<std::size_t>(steps);
        return at;
    }

    // Ends the system, which closes the file, and reads it back.
    WavFile finish()
    {
        m_project.reset();
        m_system.reset();
        WavFile wav(WAV);
        EXPECT_EQ(wav.rate(), 48000u);
        EXPECT_EQ(wav.channels(), 2u);
        EXPECT_EQ(wav.frames(), m_steps * STEP_FRAMES); // the file follows game time
        return wav;
    }

    testsupport::ScopedAudioMachine m_audioMachine;
    std::unique_ptr<EventSystem> m_system;
    std::shared_ptr<Project> m_project;
    std::size_t m_steps = 0;
};

} // namespace

TEST_F(MixerOutputTest, AnEventIsSilentBeforeItStartsAndHeardWithinOneStep)
{
    start();
    step(10);
    event(TONE)->start();
    const std::size_t started = step(10);
    const WavFile wav = finish();
    EXPECT_EQ(wav.peak(0, started), 0.0f);
    EXPECT_GT(wav.rms(started, started + STEP_FRAMES), 0.2);
    EXPECT_GT(wav.rms(started + STEP_FRAMES, wav.frames()), 0.3);
}

TEST_F(MixerOutputTest, AStoppedEventFadesToSilence)
{
    start();
    const std::shared_ptr<Event> tone = event(TONE);
    tone->start();
    step(10);
    tone->stop();
    const std::size_t stopped = step(10);
    const WavFile wav = finish();
    const std::size_t fade = static_cast<std::size_t>(Mixer::STOP_FADE_SECONDS * 48000);
    const std::size_t tenth = fade / 10;
    // A slide down, not a cut: the start of the fade is louder than its end, and then nothing.
    EXPECT_GT(wav.rms(stopped, stopped + tenth), 0.25);
    EXPECT_GT(wav.rms(stopped, stopped + tenth), 3.0 * wav.rms(stopped + fade - tenth, stopped + fade));
    EXPECT_GT(wav.rms(stopped + fade - tenth, stopped + fade), 0.0);
    EXPECT_EQ(wav.peak(stopped + fade, wav.frames()), 0.0f);
}

TEST_F(MixerOutputTest, AMutedOrPausedCategoryIsSilentAndComesBack)
{
    const struct {
        const char* name;
        const char* category;
        std::function<void(EventCategory&, bool)> silence;
    } cases[] = {
        {"muted", "sfx/ingame", [](EventCategory& category, bool on) { category.setVolume(on ? 0.0f : 1.0f); }},
        {"paused", "sfx/ingame", [](EventCategory& category, bool on) { category.setPaused(on); }},
        {"parent paused", "sfx", [](EventCategory& category, bool on) { category.setPaused(on); }},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        m_steps = 0;
        start();
        std::shared_ptr<EventCategory> category;
        ASSERT_EQ(m_system->getCategory(test.category, category), Result::Ok);
        event(TONE)->start();
        step(5);
        test.silence(*category, true);
        const std::size_t silenced = step(10);
        test.silence(*category, false);
        const std::size_t back = step(5);
        category.reset();
        const WavFile wav = finish();
        EXPECT_GT(wav.rms(0, silenced), 0.3);
        // One block of 256 frames slides the gain down; after it nothing is heard.
        EXPECT_EQ(wav.peak(silenced + 256, back), 0.0f);
        EXPECT_GT(wav.rms(back + STEP_FRAMES, wav.frames()), 0.3);
    }
}

TEST_F(MixerOutputTest, PanningMovesTheLevelBetweenTheChannels)
{
    start();
    const std::shared_ptr<Event> tone = event(TONE);
    ASSERT_EQ(tone->setParameterValue("Pan", -1.0f), Result::Ok);
    tone->start();
    const std::size_t left = step(5);
    tone->setParameterValue("Pan", 0.0f);
    const std::size_t centre = step(5);
    tone->setParameterValue("Pan", 1.0f);
    const std::size_t right = step(5);
    const WavFile wav = finish();
    const auto level = [&wav](std::size_t from, int channel) {
        return wav.rms(from + STEP_FRAMES, from + 5 * STEP_FRAMES, channel);
    };
    EXPECT_GT(level(left, 0), 0.4);
    EXPECT_LT(level(left, 1), 0.01);
    EXPECT_NEAR(level(centre, 0), level(centre, 1), 0.01);
    EXPECT_GT(level(centre, 0), 0.3);
    EXPECT_LT(level(right, 0), 0.01);
    EXPECT_GT(level(right, 1), 0.4);
}

TEST_F(MixerOutputTest, APitchParameterChangesTheFrequency)
{
    start();
    const std::shared_ptr<Event> tone = event(TONE);
    tone->start();
    const std::size_t low = step(10);
    tone->setParameterValue("Pitch", 1.0f); // twice the rate: 880 Hz
    const std::size_t high = step(10);
    const WavFile wav = finish();
    const auto crossings = [&wav](std::size_t from) {
        int count = 0;
        for (std::size_t frame = from + 2 * STEP_FRAMES; frame < from + 10 * STEP_FRAMES; ++frame)
            count += (wav.sample(frame - 1, 0) < 0.0f) != (wav.sample(frame, 0) < 0.0f) ? 1 : 0;
        return count;
    };
    EXPECT_NEAR(crossings(low), 2 * 440 * 0.128, 3);
    EXPECT_NEAR(crossings(high), 2 * 880 * 0.128, 3);
}

// The pulse's first 25 ms are one flat level, so the sum shows how many voices sound at once.
TEST_F(MixerOutputTest, AnEventsMaxBoundsItsVoices)
{
    start();
    const std::shared_ptr<Event> first = event(PULSE);
    first->start();
    step(1); // started apart: two voices, not a chorus of one
    const std::shared_ptr<Event> second = event(PULSE);
    second->start();
    std::shared_ptr<Event> third;
    EXPECT_EQ(m_system->getEvent(PULSE, third), Result::EventFailed);
    const std::size_t both = step(1);
    // A restart leaves the old sound fading; the bound of two cuts that tail at once.
    first->stop();
    first->start();
    const std::size_t restarted = step(1);
    step(10);
    const WavFile wav = finish();
    // Two voices of one event share its loudness: each at 1/sqrt(2) of the pulse's 0.2; three would
    // sound at 3/sqrt(3). Half a step after the second started, the first is 24 ms in, still flat.
    const float two = 2.0f * 0.2f / std::sqrt(2.0f);
    EXPECT_NEAR(wav.sample(both + STEP_FRAMES / 2, 0), two, 0.01f);
    EXPECT_NEAR(wav.peak(restarted, restarted + 400), two, 0.015f);
}

TEST_F(MixerOutputTest, AOneShotEndsWithItsSoundAndFreesItsInstance)
{
    start();
    const std::shared_ptr<Event> beep = event(BEEP);
    beep->start();
    const std::size_t started = step(10);
    EXPECT_TRUE(beep->isFree());
    EXPECT_EQ(event(BEEP), beep);
    const WavFile wav = finish();
    EXPECT_GT(wav.rms(started, started + 4800), 0.2);
    EXPECT_EQ(wav.peak(started + 4800 + 256, wav.frames()), 0.0f);
}

// A voice stopped while paused has nothing left to fade: it goes at once rather than wait, silent, for
// a fade that never runs.
TEST(MixerTest, AVoiceStoppedWhilePausedGoes)
{
    auto sound = std::make_shared<SoundBuffer>();
    sound->samples.assign(4800, 0.5f);
    sound->loop = true;
    VoiceRequest voice;
    voice.instance = 1;
    voice.startCount = 1;
    voice.event = 1;
    voice.sound = sound;
    MixState playing;
    playing.voices.push_back(voice);
    MixState paused = playing;
    paused.voices.front().paused = true;

    Mixer mixer;
    std::vector<float> out(2 * 1024);
    mixer.apply(playing);
    mixer.render(out.data(), 1024);
    mixer.apply(paused);
    mixer.render(out.data(), 1024);
    ASSERT_EQ(mixer.getVoiceCount(), 1u);
    mixer.apply(MixState{});
    mixer.render(out.data(), 1024);
    EXPECT_EQ(mixer.getVoiceCount(), 0u);
}

// A pause keeps no one-shot started during it for its end, where every start held back would sound at
// once: the start ends unheard and its instance is free again. A one-shot paused as it played goes on
// from where it stopped, and a loop started during the pause sounds at its end. The tone is held hard
// left, so the right side carries the beep alone.
TEST_F(MixerOutputTest, APauseKeepsNoOneShotStartedDuringItForItsEnd)
{
    start();
    std::shared_ptr<EventCategory> category;
    ASSERT_EQ(m_system->getCategory("sfx", category), Result::Ok);
    const std::shared_ptr<Event> beep = event(BEEP);
    beep->start();
    step(2); // 32 ms of its 100 ms
    category->setPaused(true);
    step(10);
    category->setPaused(false);
    const std::size_t goesOn = step(10);
    EXPECT_TRUE(beep->isFree());

    category->setPaused(true);
    ASSERT_EQ(event(BEEP), beep);
    beep->start();
    const std::shared_ptr<Event> tone = event(TONE);
    ASSERT_EQ(tone->setParameterValue("Pan", -1.0f), Result::Ok);
    tone->start();
    step(1);
    EXPECT_TRUE(beep->isFree());
    step(10);
    category->setPaused(false);
    const std::size_t back = step(10);
    category.reset();
    const WavFile wav = finish();

    const std::size_t rest = 4800 - 2 * STEP_FRAMES; // the beep's 68 ms still to play
    EXPECT_GT(wav.rms(goesOn, goesOn + rest - 480, 1), 0.2);
    EXPECT_EQ(wav.peak(goesOn + rest + 256, back), 0.0f);
    EXPECT_GT(wav.rms(back + STEP_FRAMES, wav.frames(), 0), 0.4);
    EXPECT_EQ(wav.rms(back, wav.frames(), 1), 0.0);
}

TEST_F(MixerOutputTest, AMusicCueLoopsWithItsParameters)
{
    start();
    std::shared_ptr<MusicPlayer> music;
    ASSERT_EQ(m_system->getMusicPlayer(music), Result::Ok);
    ASSERT_EQ(music->promptCue(1), Result::Ok);
    const std::size_t begun = step(320); // 5.12 s of a 2 s loop
    music->setParameterValue(2, 1.0f);
    const std::size_t accented = step(130);
    music->reset();
    const std::size_t reset = step(60);
    music.reset();
    const WavFile wav = finish();

    const std::size_t loop = 2 * 48000;
    EXPECT_GT(wav.rms(begun + 2 * loop, begun + 2 * loop + 4800), 0.1);
    // The third time round is the first again, sample for sample.
    float largest = 0.0f;
    for (std::size_t frame = begun + 1000; frame < begun + 40000; ++frame)
        largest = std::max(largest, std::abs(wav.sample(frame, 0) - wav.sample(frame + 2 * loop, 0)));
    EXPECT_LT(largest, 1e-3f);
    // The accent layer comes in on its parameter, and a reset fades the music out.
    EXPECT_GT(wav.rms(accented + 48000, accented + 2 * 48000), 1.1 * wav.rms(begun + 48000, begun + 2 * 48000));
    EXPECT_EQ(wav.peak(reset + static_cast<std::size_t>(Mixer::MUSIC_FADE_SECONDS * 48000) + 256, wav.frames()), 0.0f);
}

TEST_F(MixerOutputTest, TheReverbLeavesATailAfterTheSound)
{
    start();
    ReverbProperties room;
    room.room = -1000.0f;
    room.decayTime = 2.0f;
    ASSERT_EQ(m_system->setReverbProperties(room), Result::Ok);
    event(BEEP)->start();
    const std::size_t started = step(40);
    const WavFile wav = finish();
    EXPECT_GT(wav.rms(started + 48000 / 5, started + 48000 / 2), 0.005);
}

TEST_F(MixerOutputTest, ABankThatIsMissingOrRefusedLeavesTheEventsSilent)
{
    const struct {
        const char* bank;
        Result result;
        const char* error;
    } cases[] = {
        {nullptr, Result::FileNotFound, "media/p.bank: no such file"},
        {"QVBANK 1\nsound sfx/unknown\ntone sine length=1\n", Result::InvalidFile,
         "media/p.bank: line 2: no event \"sfx/unknown\" in the project"},
        {"QVBANK 1\ncue 5 tempo=100 beats=4\ndrum kick x...\n", Result::InvalidFile, "media/p.bank: line 2: no cue 5"},
        {"QVBANK 1\nsound sfx/tone\ntone sine length=1 from=1e9\n", Result::InvalidFile,
         "media/p.bank: line 3: from must be 20..20000"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.error);
        fs::remove("media/p.bank");
        if (test.bank != nullptr)
            writeBank(test.bank);
        m_steps = 0;
        ASSERT_EQ(EventSystem::create(m_system), Result::Ok);
        ASSERT_EQ(m_system->init(8), Result::Ok);
        m_system->setMediaPath("media/");
        ASSERT_EQ(m_system->load("p.fev", m_project), Result::Ok);
        EXPECT_EQ(m_system->getLastBankResult(), test.result);
        EXPECT_EQ(m_system->getLastBankError().rfind(test.error, 0), 0u) << m_system->getLastBankError();
        event(TONE)->start();
        step(5);
        const WavFile wav = finish();
        EXPECT_EQ(wav.peak(0, wav.frames()), 0.0f);
    }
}

TEST_F(MixerOutputTest, AnOutputThatDoesNotOpenLeavesTheSystemSilentWithTheReason)
{
    const testsupport::ScopedEnv noDriver("SDL_AUDIODRIVER", "qv-no-such-driver");
    const struct {
        AudioOutputTarget target;
        std::string file;
        std::string error;
    } cases[] = {
        {AudioOutputTarget::File, "no-such-folder/mix.wav", "cannot write no-such-folder/mix.wav"},
        {AudioOutputTarget::Device, "", "the audio"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.error);
        AudioMachine machine = audioMachine();
        machine.output = test.target;
        machine.outputFile = test.file;
        m_audioMachine.use(machine);
        ASSERT_EQ(EventSystem::create(m_system), Result::Ok);
        ASSERT_EQ(m_system->init(8), Result::Ok);
        EXPECT_FALSE(m_system->isMixing());
        EXPECT_EQ(m_system->getOutputError().rfind(test.error, 0), 0u) << m_system->getOutputError();
        m_system->setMediaPath("media/");
        ASSERT_EQ(m_system->load("p.fev", m_project), Result::Ok);
        const std::shared_ptr<Event> tone = event(TONE);
        tone->start();
        EXPECT_EQ(m_system->update(STEP), Result::Ok);
        EXPECT_TRUE(tone->isPlaying());
        m_project.reset();
        m_system.reset();
    }
}

TEST_F(MixerOutputTest, HeadlessTheSystemMixesNothing)
{
    AudioMachine machine = audioMachine();
    machine.output = AudioOutputTarget::Silent;
    m_audioMachine.use(machine);
    ASSERT_EQ(EventSystem::create(m_system), Result::Ok);
    ASSERT_EQ(m_system->init(8), Result::Ok);
    m_system->setMediaPath("media/");
    ASSERT_EQ(m_system->load("p.fev", m_project), Result::Ok);
    EXPECT_FALSE(m_system->isMixing());
    EXPECT_TRUE(m_system->getOutputError().empty());
    const std::shared_ptr<Event> beep = event(BEEP);
    beep->start();
    for (int i = 0; i < 100; ++i)
        m_system->update(STEP);
    EXPECT_TRUE(beep->isPlaying()); // a headless one-shot plays until it is stopped
    EXPECT_FALSE(fs::exists(WAV));
}

// A run killed before it closes its file leaves a file whose header holds every whole second written.
TEST_F(MixerOutputTest, AFileNeverClosedStillHoldsEveryWholeSecondWritten)
{
    platform::audio::WavFileWriter writer;
    std::string error;
    ASSERT_TRUE(writer.open("unclosed.wav", error)) << error;
    const std::vector<float> halfSecond(48000, 0.25f); // 24,000 stereo frames
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(writer.write(halfSecond.data(), halfSecond.size() / 2));
    const WavFile unclosed("unclosed.wav");
    EXPECT_EQ(unclosed.rate(), 48000u);
    EXPECT_EQ(unclosed.frames(), 48000u);
    EXPECT_NEAR(unclosed.sample(47999, 1), 0.25f, 0.001f);
}
