/*
 * Drives SoundSystem, MusicSystem and the handles they give out against an audio machine described
 * in memory, and checks the outcome through the event system underneath and through captured log
 * lines. The fixture installs a machine holding one small project before a test builds its
 * SoundSystem, because start-up and loading work from the machine in use. A typical test then
 * loads the project, fetches handles, starts them and moves time on by hand with update. The two
 * tests at the end swap in other machines for each case, so they install the machine and clear the
 * log before building the next system.
 */
#include "support/ScopedEnv.h"
#include "support/ScopedAudioMachine.h"
#include "support/LogCapture.h"

#include "engine/core/Log.h"
#include "engine/core/TextConversion.h"
#include "engine/media/MusicSystem.h"
#include "engine/media/SoundSystem.h"
#include "platform/audio/AudioMachine.h"
#include "platform/audio/EventSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace tamsic;
using namespace tamsic::media;
using namespace platform::audio;

namespace {

// Joined to project names by plain concatenation, so the trailing slash is needed.
const std::string MEDIA = "data/sounds/";
const std::string PROJECT = "master/QuarvelSoundProject.fev";
const std::string EXPLOSION = "sfx/ingame/general/explosion";

// Builds the project whose names the tests look up. The failure tests rely on names missing here,
// such as "voices", "Cave" and cue 99, so adding one of those would break them.
ProjectDefinition gameProject()
{
    ProjectDefinition project;
    project.groups = {"sfx/ingame/general"};
    // Listing "sfx/ingame" also makes its parent "sfx" addressable, which the nesting test uses.
    project.categories = {"music", "sfx/ingame"};
    // The 2 is the number of instances the explosion can have: with both started, a further
    // getEvent is refused.
    project.events = {
        EventDefinition{EXPLOSION, "sfx/ingame", 2, 1.0f, {"intensity"}},
        EventDefinition{"music/menu", "music", 1, 1.0f, {}},
    };
    ReverbProperties space;
    space.room = -1000.0f;
    space.decayTime = 7.5f;
    project.reverbPresets["Space"] = space;
    project.musicCues = {1, 2};
    project.musicParameters = {7};
    return project;
}

class SoundSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AudioMachine machine;
        // The key is the media path plus the project name, so "missing.fev" has no entry and fails
        // to load.
        machine.projectFiles[MEDIA + PROJECT] = gameProject();
        m_audioMachine.use(machine);
    }

    testsupport::ScopedAudioMachine m_audioMachine;
    testsupport::LogCapture m_log;
};

// Starts from -1, which no test expects as a volume, so a lookup that leaves the output untouched
// also fails the caller's comparison.
float categoryVolume(SoundSystem& sound, const std::string& name)
{
    float volume = -1.0f;
    EXPECT_TRUE(sound.getCategoryVolume(name, volume));
    return volume;
}

} // namespace

// With no event system behind it, the SoundSystem itself has to answer. Unknown names such as
// "nothing" therefore succeed here, while an enabled system rejects them.
TEST_F(SoundSystemTest, DisabledSoundTakesEveryCallAsAHarmlessNoOp)
{
    SoundSystem sound(MEDIA, SoundMode::Disabled);
    EXPECT_EQ(sound.getEventSystem(), nullptr);
    EXPECT_TRUE(sound.loadProject(PROJECT));

    SoundEvent event;
    ASSERT_TRUE(sound.getEvent(EXPLOSION, event));
    // The handle is empty yet remembers its path, and it still accepts start, volume, stop and
    // parameter calls.
    EXPECT_TRUE(event.isEmpty());
    EXPECT_EQ(event.getPath(), EXPLOSION);
    event.start();
    event.setVolume(0.5f);
    event.stop();
    EXPECT_EQ(event.setParameter("intensity", 1.0f), Result::Ok);

    float volume = -1.0f;
    EXPECT_TRUE(sound.getCategoryVolume("music", volume));
    // A disabled system overwrites the -1 with 0 instead of leaving the caller's variable alone.
    EXPECT_EQ(volume, 0.0f);
    EXPECT_TRUE(sound.setCategoryVolume("nothing", 0.5f));
    EXPECT_TRUE(sound.fadeCategoryVolume("nothing", 0.5f, 1.0f));
    EXPECT_TRUE(sound.setReverbPreset("nothing"));
    sound.pauseCategory("master");
    sound.resumeCategory("master");
    sound.loadEventGroup("nothing");
    sound.restoreReverb();
    sound.update(0.016f);

    MusicSystem music(sound);
    MusicCue cue;
    // Unlike getEvent, getCue returns false when sound is disabled; the cue stays empty and begin
    // leaves it inactive.
    EXPECT_FALSE(music.getCue(1, cue));
    EXPECT_TRUE(cue.isEmpty());
    cue.begin();
    EXPECT_FALSE(cue.isActive());
    music.pause();
    music.promptCue(1);
    EXPECT_EQ(music.getMusicPlayer(), nullptr);
    EXPECT_TRUE(m_log.at(util::LogLevel::Error).empty());
}

TEST_F(SoundSystemTest, EventsAreFoundByPathWithOrWithoutLeadingSlash)
{
    SoundSystem sound(MEDIA, SoundMode::Enabled);
    ASSERT_TRUE(sound.loadProject(PROJECT));
    EXPECT_EQ(m_log.count(util::LogLevel::Info, L"Loading sound project: master/QuarvelSoundProject.fev"), 1u);

    SoundEvent first;
    SoundEvent second;
    ASSERT_TRUE(sound.getEvent(EXPLOSION, first));
    // Starting the first handle makes its instance busy, so the next lookup has to give out the
    // other one. Both spellings of the path draw on the same two instances.
    first.start();
    ASSERT_TRUE(sound.getEvent("/" + EXPLOSION, second));
    second.start();
    const auto instances = sound.getEventSystem()->getInstances(EXPLOSION);
    ASSERT_EQ(instances.size(), 2u);
    EXPECT_TRUE(instances[0]->isPlaying());
    EXPECT_TRUE(instances[1]->isPlaying());
}

// The explosion has two instances; these tests start both through the system first.
TEST_F(SoundSystemTest, AParameterReachesTheEventsInstanceAndAnUnknownOneIsNotFound)
{
    SoundSystem sound(MEDIA, SoundMode::Enabled);
    ASSERT_TRUE(sound.loadProject(PROJECT));
    SoundEvent first;
    SoundEvent second;
    ASSERT_TRUE(sound.getEvent(EXPLOSION, first));
    first.start();
    ASSERT_TRUE(sound.getEvent(EXPLOSION, second));
    second.start();
    const auto instances = sound.getEventSystem()->getInstances(EXPLOSION);
    ASSERT_EQ(instances.size(), 2u);

    // instances[0] is the one that first holds, so a value set through the handle can be read back
    // from the instance. A live handle answers NotFound to an unknown parameter, whereas an empty
    // one answers Ok.
    EXPECT_EQ(first.setParameter("intensity", 0.75f), Result::Ok);
    EXPECT_EQ(first.setParameter("missing", 1.0f), Result::NotFound);
    float intensity = 0.0f;
    ASSERT_EQ(instances[0]->getParameterValue("intensity", intensity), Result::Ok);
    EXPECT_EQ(intensity, 0.75f);
}

TEST_F(SoundSystemTest, WithEveryInstanceBusyAnotherIsRefusedWithoutALogLine)
{
    SoundSystem sound(MEDIA, SoundMode::Enabled);
    ASSERT_TRUE(sound.loadProject(PROJECT));
    SoundEvent first;
    SoundEvent second;
    ASSERT_TRUE(sound.getEvent(EXPLOSION, first));
    first.start();
    ASSERT_TRUE(sound.getEvent(EXPLOSION, second));
    second.start();

    // The event's own rule refuses a third, and the handle given keeps what it held.
    SoundEvent third(std::weak_ptr<Event>(), "kept");
    // Running out of instances is kept apart from an unknown path, which does log an Error. The
    // path "kept" shows that a refused request leaves the output handle unwritten.
    EXPECT_FALSE(sound.getEvent(EXPLOSION, third));
    EXPECT_EQ(third.getPath(), "kept");
    EXPECT_TRUE(m_log.at(util::LogLevel::Error).empty());
}

TEST_F(SoundSystemTest, AStoppedEventFadesOutUntilTheNextUpdateAndIsThenHandedOutAgain)
{
    SoundSystem sound(MEDIA, SoundMode::Enabled);
    ASSERT_TRUE(sound.loadProject(PROJECT));
    SoundEvent first;
    SoundEvent second;
    ASSERT_TRUE(sound.getEvent(EXPLOSION, first));
    first.start();
    ASSERT_TRUE(sound.getEvent(EXPLOSION, second));
    second.start();
    const auto instances = sound.getEventSystem()->getInstances(EXPLOSION);
    ASSERT_EQ(instances.size(), 2u);

    SoundEvent third;
    // A stopped instance first goes to Stopping, which still counts as busy, so the request below
    // is refused. The update call is what moves it to Idle and frees it.
    first.stop();
    EXPECT_EQ(instances[0]->getState(), Event::State::Stopping);
    EXPECT_FALSE(sound.getEvent(EXPLOSION, third));
    sound.update(0.016f);
    EXPECT_EQ(instances[0]->getState(), Event::State::Idle);
    ASSERT_TRUE(sound.getEvent(EXPLOSION, third));
    third.start();
    // A start count of 2 shows that third received the very instance first had used.
    EXPECT_EQ(instances[0]->getStartCount(), 2);
}

TEST_F(SoundSystemTest, MissingNamesLogOncePerRequestAndFail)
{
    SoundSystem sound(MEDIA, SoundMode::Enabled);
    // A failed load leaves the system usable: the real project loads right after it.
    EXPECT_FALSE(sound.loadProject("missing.fev"));
    EXPECT_EQ(m_log.count(util::LogLevel::Error, L"Could not load sound project: missing.fev: File not found."), 1u);
    ASSERT_TRUE(sound.loadProject(PROJECT));

    SoundEvent event;
    EXPECT_FALSE(sound.getEvent("sfx/nothing", event));
    EXPECT_FALSE(sound.getEvent("sfx/nothing", event));
    // Two identical requests give two lines, so a failure is reported per call and not remembered
    // by name.
    EXPECT_EQ(m_log.count(util::LogLevel::Error, L"Could not get sound event instance: sfx/nothing: "), 2u);
    EXPECT_TRUE(event.isEmpty());

    EXPECT_FALSE(sound.setCategoryVolume("voices", 0.5f));
    EXPECT_FALSE(sound.fadeCategoryVolume("voices", 0.5f, 1.0f));
    sound.pauseCategory("voices");
    // One line each from set, fade and pause.
    EXPECT_EQ(m_log.count(util::LogLevel::Error, L"Could not get sound event category: voices: "), 3u);

    EXPECT_FALSE(sound.setReverbPreset("Cave"));
    EXPECT_EQ(m_log.count(util::LogLevel::Error, L"Could not find reverb preset: Cave: "), 1u);

    sound.loadEventGroup("sfx/menu");
    EXPECT_EQ(m_log.count(util::LogLevel::Error, L"Could not load sound event group: sfx/menu: "), 1u);
}

TEST_F(SoundSystemTest, NestedCategoriesCarryVolumeAndPauseToTheirEvents)
{
    SoundSystem sound(MEDIA, SoundMode::Enabled);
    ASSERT_TRUE(sound.loadProject(PROJECT));
    // Groups accept the leading slash as events do; the event system is asked for the same group
    // without it.
    sound.loadEventGroup("/sfx/ingame/general");
    EventGroup* group = nullptr;
    // The lookup passes EventCache::Off, so the caching state checked below comes from
    // loadEventGroup and not from this call.
    ASSERT_EQ(sound.getEventSystem()->getGroup("sfx/ingame/general", platform::audio::EventSystem::EventCache::Off,
                                               group),
              Result::Ok);
    EXPECT_TRUE(group->isLoaded());
    EXPECT_TRUE(group->isCachingEvents());

    SoundEvent event;
    ASSERT_TRUE(sound.getEvent(EXPLOSION, event));
    event.start();
    event.setVolume(0.5f);
    const auto instance = sound.getEventSystem()->getInstances(EXPLOSION).at(0);

    // Volumes multiply down the tree: event 0.5 times "sfx" 0.5 times "sfx/ingame" 1.0 gives 0.25.
    // A category reports its own setting, so the child still reads 1.0 after its parent was
    // lowered.
    ASSERT_TRUE(sound.setCategoryVolume("sfx", 0.5f));
    EXPECT_FLOAT_EQ(categoryVolume(sound, "sfx"), 0.5f);
    EXPECT_FLOAT_EQ(categoryVolume(sound, "sfx/ingame"), 1.0f);
    EXPECT_FLOAT_EQ(instance->getAudibleVolume(), 0.25f);

    // "master" is not listed in the project, yet it sits above the other categories, so pausing it
    // reaches the explosion two levels down.
    sound.pauseCategory("master");
    EXPECT_TRUE(instance->isPaused());
    sound.resumeCategory("master");
    sound.pauseCategory("sfx");
    EXPECT_TRUE(instance->isPaused());
    sound.resumeCategory("sfx");
    EXPECT_FALSE(instance->isPaused());
}

TEST_F(SoundSystemTest, FadesRunInStepsAndEndExactlyOnTheTarget)
{
    SoundSystem sound(MEDIA, SoundMode::Enabled);
    ASSERT_TRUE(sound.loadProject(PROJECT));
    ASSERT_TRUE(sound.fadeCategoryVolume("music", 0.0f, 2.0f));
    sound.update(0.016f);
    // The fade is linear: after 0.016 of 2 seconds the volume is 1 - 0.016 / 2 = 0.992.
    EXPECT_FLOAT_EQ(categoryVolume(sound, "music"), 0.992f);
    // With the step above, 131 updates of 0.016 make 2.096 seconds, just past the end of the fade.
    // The exact comparison that follows requires the last step to land on the target and not
    // overshoot below 0.
    for (int step = 0; step < 130; ++step)
        sound.update(0.016f);
    EXPECT_EQ(categoryVolume(sound, "music"), 0.0f);

    // The finished fade is gone: it no longer overrides the volume.
    ASSERT_TRUE(sound.setCategoryVolume("music", 0.4f));
    sound.update(0.016f);
    EXPECT_FLOAT_EQ(categoryVolume(sound, "music"), 0.4f);

    // A second fade replaces the first and starts from where the volume stands.
    ASSERT_TRUE(sound.fadeCategoryVolume("music", 1.0f, 1.0f));
    sound.update(0.5f);
    ASSERT_TRUE(sound.fadeCategoryVolume("music", 0.0f, 1.0f));
    // Halfway from 0.4 to 1.0 is 0.7. The replacing fade takes that as its start and does not move
    // before the next update; half a second later it is at 0.35.
    EXPECT_FLOAT_EQ(categoryVolume(sound, "music"), 0.7f);
    sound.update(0.5f);
    EXPECT_FLOAT_EQ(categoryVolume(sound, "music"), 0.35f);
}

TEST_F(SoundSystemTest, FadeWithoutDurationSetsTheVolumeAtOnce)
{
    for (const float duration : {0.0f, -1.0f}) {
        SoundSystem sound(MEDIA, SoundMode::Enabled);
        ASSERT_TRUE(sound.loadProject(PROJECT));
        // A fade is already running when the zero or negative duration arrives, so setting the
        // volume must also cancel it. Otherwise the next update would pull the volume away from
        // 0.25.
        ASSERT_TRUE(sound.fadeCategoryVolume("music", 0.0f, 2.0f));
        sound.update(0.016f);
        ASSERT_TRUE(sound.fadeCategoryVolume("music", 0.25f, duration));
        EXPECT_EQ(categoryVolume(sound, "music"), 0.25f);
        sound.update(0.016f);
        EXPECT_EQ(categoryVolume(sound, "music"), 0.25f) << "duration " << duration;
    }
}

TEST_F(SoundSystemTest, ReverbPresetsApplyAndTheStartingRoomComesBack)
{
    SoundSystem sound(MEDIA, SoundMode::Enabled);
    ASSERT_TRUE(sound.loadProject(PROJECT));
    // Read before the preset is applied, so the comparison holds whatever room the system starts
    // with.
    const ReverbProperties start = sound.getEventSystem()->getReverbProperties();
    ASSERT_TRUE(sound.setReverbPreset("Space"));
    EXPECT_EQ(sound.getEventSystem()->getReverbProperties().decayTime, 7.5f);
    sound.restoreReverb();
    EXPECT_EQ(sound.getEventSystem()->getReverbProperties(), start);
}

TEST_F(SoundSystemTest, MusicCuesBeginEndAndFollowPause)
{
    SoundSystem sound(MEDIA, SoundMode::Enabled);
    ASSERT_TRUE(sound.loadProject(PROJECT));
    MusicSystem music(sound);
    MusicPlayer* const player = music.getMusicPlayer();
    ASSERT_NE(player, nullptr);

    MusicCue cue;
    ASSERT_TRUE(music.getCue(2, cue));
    cue.begin();
    EXPECT_TRUE(cue.isActive());
    cue.end();
    EXPECT_FALSE(cue.isActive());
    music.promptCue(1);
    // Cue 2 was begun through its handle and cue 1 through promptCue. Both ways add to one list in
    // order of play, and ending cue 2 does not take it out.
    EXPECT_EQ(player->getPlayedCues(), (std::vector<std::int32_t>{2, 1}));

    MusicCue kept;
    EXPECT_FALSE(music.getCue(99, kept));
    EXPECT_TRUE(kept.isEmpty());
    EXPECT_EQ(m_log.count(util::LogLevel::Error, L"Could not get music cue: 99: "), 1u);

    music.setParameterValue(7, 0.5f);
    music.setVolume(0.3f);
    // Pausing and resuming must leave the parameter and the volume set just before as they were.
    music.pause();
    EXPECT_TRUE(player->isPaused());
    music.resume();
    EXPECT_FALSE(player->isPaused());
    EXPECT_EQ(player->getParameterValue(7), 0.5f);
    EXPECT_FLOAT_EQ(player->getVolume(), 0.3f);
    music.reset();
    EXPECT_TRUE(player->getPlayedCues().empty());
}

TEST_F(SoundSystemTest, HandlesOutlivingTheSoundSystemStayHarmless)
{
    SoundEvent event;
    {
        // The inner scope destroys the system while the handle lives on. The handle refers to its
        // event weakly, so it turns empty instead of dangling, and its calls become the same
        // no-ops as with disabled sound.
        SoundSystem sound(MEDIA, SoundMode::Enabled);
        ASSERT_TRUE(sound.loadProject(PROJECT));
        ASSERT_TRUE(sound.getEvent(EXPLOSION, event));
        EXPECT_FALSE(event.isEmpty());
    }
    EXPECT_TRUE(event.isEmpty());
    event.start();
    event.stop();
    EXPECT_EQ(event.setParameter("intensity", 1.0f), Result::Ok);
}

namespace {

struct MachineCase {
    // Appears in failure traces and is also compared by text below to choose the checks of a
    // single case, so renaming a case can silently drop its checks.
    const char* name;
    AudioMachine machine;
    bool enabled;
    // Looked for inside the first Error line, so a part of that line is enough.
    const wchar_t* errorLine; // empty: no Error line at all
};

// Replaces the driver list with this one driver and leaves the rest of the machine at its
// defaults.
AudioMachine withDriver(AudioDriver driver)
{
    AudioMachine machine;
    machine.drivers = {std::move(driver)};
    return machine;
}

} // namespace

TEST_F(SoundSystemTest, StartUpAdaptsToTheMachineOrDisablesSound)
{
    AudioMachine noEventSystem;
    noEventSystem.canCreateEventSystem = false;
    AudioMachine oldLibrary;
    // 0x41808 is 268296 in decimal, the number in the expected log line and one below the required
    // 268297.
    oldLibrary.libraryVersion = 0x41808;
    AudioMachine noDrivers;
    noDrivers.drivers.clear();
    AudioMachine stereoOnly = withDriver({"Surround card", false, SpeakerMode::FivePointOne});
    // The first initialization fails on this surround driver and a second one in stereo succeeds,
    // hence the two attempts checked below.
    stereoOnly.hardwareBuffersNeedStereo = true;

    // "no drivers" counts as enabled although its log line speaks of disabling: the event system
    // exists and plays into a NoSound output.
    const std::vector<MachineCase> cases = {
        {"no event system", noEventSystem, false, L"FMOD error: The sound output could not be started.. Sound and music will be disabled."},
        {"old library", oldLibrary, false, L"You are using an old version of FMOD 268296. This program requires 268297"},
        {"no drivers", noDrivers, true, L"No sound drivers found, sound and music will be disabled."},
        {"stereo only", stereoOnly, true, L""},
        {"emulated", withDriver({"Emulated", true, SpeakerMode::Quad}), true, L""},
        {"float format", withDriver({"SigmaTel High Definition Audio", false, SpeakerMode::Stereo}), true, L""},
    };

    for (const MachineCase& test : cases) {
        SCOPED_TRACE(test.name);
        // A copy, because the cases are const and the project has to be added. The machine must be
        // in place and the log empty before SoundSystem is built, so that errors[0] belongs to
        // this case.
        AudioMachine machine = test.machine;
        machine.projectFiles[MEDIA + PROJECT] = gameProject();
        m_audioMachine.use(machine);
        m_log.clear();

        SoundSystem sound(MEDIA, SoundMode::Enabled);
        EXPECT_EQ(sound.isEnabled(), test.enabled);
        const auto errors = m_log.at(util::LogLevel::Error);
        if (std::wstring(test.errorLine).empty()) {
            EXPECT_TRUE(errors.empty());
        } else {
            ASSERT_FALSE(errors.empty());
            EXPECT_NE(errors[0].find(test.errorLine), std::wstring::npos) << std::string(errors[0].begin(), errors[0].end());
        }
        if (!test.enabled) {
            EXPECT_EQ(sound.getEventSystem(), nullptr);
            EXPECT_EQ(m_log.count(L"Could not initialize windows specific FMOD settings!"), std::string(test.name) == "old library" ? 1u : 0u);
            // Without an event system the checks below would dereference null.
            continue;
        }

        // Wherever sound starts, events play (silently without drivers).
        EventSystem* const events = sound.getEventSystem();
        EXPECT_EQ(events->getChannelCount(), 64);
        EXPECT_EQ(events->getMediaPath(), MEDIA);
        ASSERT_TRUE(sound.loadProject(PROJECT));
        SoundEvent event;
        ASSERT_TRUE(sound.getEvent(EXPLOSION, event));
        event.start();
        EXPECT_TRUE(events->getInstances(EXPLOSION).at(0)->isPlaying());

        OutputSystem* output = nullptr;
        ASSERT_EQ(events->getOutputSystem(output), Result::Ok);
        const std::string name = test.name;
        if (name == "no drivers") {
            EXPECT_EQ(output->getOutput(), OutputType::NoSound);
        }
        if (name == "stereo only") {
            EXPECT_EQ(events->getInitAttempts(), 2);
            EXPECT_EQ(output->getSpeakerMode(), SpeakerMode::Stereo);
        }
        if (name == "emulated") {
            EXPECT_EQ(output->getSpeakerMode(), SpeakerMode::Quad);
            EXPECT_EQ(output->getDspBufferLength(), 1024u);
            EXPECT_EQ(output->getDspBufferCount(), 10);
        }
        if (name == "float format") {
            EXPECT_EQ(output->getSoftwareFormat().format, SampleFormat::PcmFloat);
        }
    }
}

// Sound never stops the game: an output that does not open, a bank that is missing or refused, is one
// line in the log, and every call goes on working on a silent mix.
TEST_F(SoundSystemTest, AnOutputOrBankThatFailsIsOneLineAndTheGameGoesOnSilent)
{
    std::filesystem::create_directories(MEDIA + "master");
    // The bank is looked for beside the project file, with .bank in place of .fev.
    const std::string bank = MEDIA + "master/QuarvelSoundProject.bank";
    // SDL takes its audio driver from this variable, so an unknown name makes opening a device
    // fail whatever hardware the test runs on. The cases that write to a file are not affected.
    const testsupport::ScopedEnv noDriver("SDL_AUDIODRIVER", "qv-no-such-driver");
    // The bank is missing in the "no device" case too, yet one line is expected: when the output
    // fails, the bank is not reported on top.
    const struct {
        const char* name;
        AudioOutputTarget output;
        const char* bankText; // null: no bank file
        util::LogLevel level;
        std::wstring line;
    } cases[] = {
        {"no device", AudioOutputTarget::Device, nullptr, util::LogLevel::Error, L"Sound output could not start (the audio"},
        {"no bank", AudioOutputTarget::File, nullptr, util::LogLevel::Error,
         L"Could not load sound bank: " + util::utf8ToWide(bank) + L": no such file"},
        {"unknown event", AudioOutputTarget::File, "QVBANK 1\nsound sfx/elsewhere\ntone sine length=1\n", util::LogLevel::Error,
         L"Could not load sound bank: " + util::utf8ToWide(bank) + L": line 2: no event \"sfx/elsewhere\" in the project"},
        {"impossible recipe", AudioOutputTarget::File, "QVBANK 1\nsound music/menu\ntone sine length=1 level=-3\n",
         util::LogLevel::Error, L"Could not load sound bank: " + util::utf8ToWide(bank) + L": line 3: level must be 0..1"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // A bank left from the previous case or an earlier run would change which failure this
        // case meets.
        std::filesystem::remove(bank);
        // The temporary stream closes at the end of its statement, so the text is in the file
        // before the SoundSystem opens it.
        if (test.bankText != nullptr)
            std::ofstream(bank) << test.bankText;
        // Starts from the machine in use to keep the project that SetUp put there; loadProject is
        // expected to succeed below.
        AudioMachine machine = audioMachine();
        machine.output = test.output;
        machine.outputFile = "sound-system.wav";
        m_audioMachine.use(machine);
        m_log.clear();
        {
            SoundSystem sound(MEDIA, SoundMode::Enabled);
            EXPECT_TRUE(sound.isEnabled());
            EXPECT_TRUE(sound.loadProject(PROJECT));
            SoundEvent event;
            ASSERT_TRUE(sound.getEvent(EXPLOSION, event));
            event.start();
            sound.update(0.016f);
        }
        // Counted after the system is destroyed, so problems logged while it shuts down are
        // included.
        std::size_t problems = 0;
        for (const auto& line : m_log.lines())
            problems += line.level == util::LogLevel::Warning || line.level == util::LogLevel::Error ? 1 : 0;
        EXPECT_EQ(problems, 1u);
        ASSERT_EQ(m_log.at(test.level).size(), 1u);
        // rfind with position 0 tests for a prefix, so the line may go on with details such as the
        // reason a device failed.
        EXPECT_EQ(m_log.at(test.level)[0].rfind(test.line, 0), 0u) << util::wideToUtf8(m_log.at(test.level)[0]);
    }
    std::filesystem::remove(bank);
}
