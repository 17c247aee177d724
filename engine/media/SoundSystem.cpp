#include "engine/media/SoundSystem.h"

#include "engine/core/Log.h"
#include "platform/audio/AudioMachine.h"
#include "platform/audio/EventSystem.h"

#include <cmath>
#include <utility>

namespace tamsic::media {

using namespace tamsic::util;
using platform::audio::Result;
using platform::audio::errorText;

namespace {

constexpr std::uint32_t REQUIRED_LIBRARY_VERSION = 0x41809;
constexpr std::int32_t CHANNELS = 64;
constexpr std::size_t DRIVER_NAME_LENGTH = 256;

void logCategoryError(const std::string& name, Result result)
{
    log(LogLevel::Error, "Could not get sound event category: ", name, ": ", errorText(result));
}

} // namespace

void SoundSystem::playOnDevice()
{
    platform::audio::AudioMachine machine = platform::audio::audioMachine();
    machine.output = platform::audio::AudioOutputTarget::Device;
    platform::audio::setAudioMachine(std::move(machine));
}

void SoundSystem::recordToFile(const std::string& path)
{
    platform::audio::AudioMachine machine = platform::audio::audioMachine();
    machine.output = platform::audio::AudioOutputTarget::File;
    machine.outputFile = path;
    platform::audio::setAudioMachine(std::move(machine));
}

SoundSystem::SoundSystem(const std::string& mediaFolder, SoundMode mode) : m_enabled(mode == SoundMode::Enabled)
{
    if (!m_enabled)
        return;

    const Result created = platform::audio::EventSystem::create(m_eventSystem);
    if (created != Result::Ok) {
        log(LogLevel::Error, "FMOD error: ", errorText(created), ". Sound and music will be disabled.");
        m_enabled = false;
        return;
    }
    if (!initializeSoundLibrary()) {
        log(LogLevel::Error, "Could not initialize windows specific FMOD settings! Sound and music will be disabled.");
        m_eventSystem.reset();
        m_enabled = false;
        return;
    }
    // An Error, not a Warning: the game's default log level keeps only Errors, and a player without
    // sound must find the reason in the log.
    if (!m_eventSystem->getOutputError().empty())
        log(LogLevel::Error, "Sound output could not start (", m_eventSystem->getOutputError(), "); the game goes on silent.");
    m_eventSystem->setMediaPath(mediaFolder);
    m_eventSystem->getReverbProperties(m_savedReverb);
}

SoundSystem::~SoundSystem()
{
    if (m_project != nullptr)
        m_eventSystem->unload(m_project);
    m_project.reset();
    m_eventSystem.reset();
    m_fades.clear();
}

// The steps go in this order because each needs what the one before it settled:
// - the library's version first: an older library is refused before anything is set on it;
// - then the drivers: a machine with none is switched to no output, so that init() opens none;
// - then the first driver's speaker mode and, for an emulated driver, the DSP buffer: init() opens the
//   output device and reads both only then, so set afterwards they would change nothing;
// - init() last: a driver that cannot open hardware buffers in its own speaker mode refuses it
//   (HardwareBufferFailed), and gets a second try in stereo, which every driver takes.
// The constructor then reads the output's error, which exists only once init() has tried to open it.
bool SoundSystem::initializeSoundLibrary()
{
    platform::audio::OutputSystem* output = nullptr;
    if (m_eventSystem->getOutputSystem(output) != Result::Ok)
        return false;

    std::uint32_t version = 0;
    const Result versionResult = output->getVersion(version);
    if (versionResult != Result::Ok) {
        log(LogLevel::Error, "FMOD error: ", errorText(versionResult), ", stage: ", "GetVersion");
        return false;
    }
    if (version < REQUIRED_LIBRARY_VERSION) {
        log(LogLevel::Error, "You are using an old version of FMOD ", version, ". This program requires ", REQUIRED_LIBRARY_VERSION);
        return false;
    }

    std::int32_t drivers = 0;
    output->getDriverCount(drivers);
    if (drivers == 0) {
        log(LogLevel::Error, "No sound drivers found, sound and music will be disabled.");
        output->setOutput(platform::audio::OutputType::NoSound);
    } else {
        bool emulated = false;
        platform::audio::SpeakerMode speakerMode{};
        if (output->getDriverCaps(0, emulated, speakerMode) == Result::Ok) {
            output->setSpeakerMode(speakerMode);
            if (emulated)
                output->setDspBuffer(1024, 10);
        }
        std::string name;
        if (output->getDriverName(0, name, DRIVER_NAME_LENGTH) == Result::Ok && name.find("SigmaTel") != std::string::npos)
            output->setSoftwareFormat({48000, platform::audio::SampleFormat::PcmFloat, 0, platform::audio::Resampler::Linear});
    }

    Result initResult = m_eventSystem->init(CHANNELS);
    if (initResult == Result::HardwareBufferFailed) {
        output->setSpeakerMode(platform::audio::SpeakerMode::Stereo);
        initResult = m_eventSystem->init(CHANNELS);
    }
    if (initResult != Result::Ok) {
        log(LogLevel::Error, "FMOD error: ", errorText(initResult), ", stage: ", "System init");
        return false;
    }
    return true;
}

bool SoundSystem::loadProject(const std::string& path)
{
    if (!m_enabled)
        return true;
    log(LogLevel::Info, "Loading sound project: ", path);
    std::shared_ptr<platform::audio::Project> project;
    const Result result = m_eventSystem->load(path, project);
    if (result != Result::Ok) {
        if (result == Result::InvalidFile)
            log(LogLevel::Error, "Could not load sound project: ", path, ": ", errorText(result), " (",
                m_eventSystem->getLastLoadError(), ")");
        else
            log(LogLevel::Error, "Could not load sound project: ", path, ": ", errorText(result));
        return false;
    }
    m_project = project;
    // The game goes on without its sounds, so this line is all that says why it is silent: an Error,
    // which the default log level keeps, whether the bank is missing, unreadable or refused.
    if (m_eventSystem->getLastBankResult() != Result::Ok)
        log(LogLevel::Error, "Could not load sound bank: ", m_eventSystem->getLastBankError(),
            "; the sound project's events are silent.");
    return true;
}

bool SoundSystem::getEvent(const std::string& path, SoundEvent& event)
{
    if (!m_enabled) {
        event = SoundEvent({}, path);
        return true;
    }
    std::shared_ptr<platform::audio::Event> instance;
    const Result result = m_eventSystem->getEvent(path, instance);
    if (result == Result::EventFailed)
        return false; // every instance busy: the sound designer's "just fail" rule, not an error
    if (result != Result::Ok) {
        log(LogLevel::Error, "Could not get sound event instance: ", path, ": ", errorText(result));
        return false;
    }
    event = SoundEvent(instance, path);
    return true;
}

void SoundSystem::loadEventGroup(const std::string& path)
{
    if (!m_enabled)
        return;
    platform::audio::EventGroup* group = nullptr;
    Result result = m_eventSystem->getGroup(path, platform::audio::EventSystem::EventCache::On, group);
    if (result == Result::Ok)
        result = group->loadEventData();
    if (result != Result::Ok)
        log(LogLevel::Error, "Could not load sound event group: ", path, ": ", errorText(result));
}

std::shared_ptr<platform::audio::EventCategory> SoundSystem::findCategory(const std::string& name)
{
    std::shared_ptr<platform::audio::EventCategory> category;
    const Result result = m_eventSystem->getCategory(name, category);
    if (result != Result::Ok) {
        logCategoryError(name, result);
        return nullptr;
    }
    return category;
}

bool SoundSystem::setCategoryVolume(const std::string& name, float volume)
{
    if (!m_enabled)
        return true;
    const auto category = findCategory(name);
    return category != nullptr && category->setVolume(volume) == Result::Ok;
}

bool SoundSystem::getCategoryVolume(const std::string& name, float& volume)
{
    if (!m_enabled) {
        volume = 0.0f;
        return true;
    }
    const auto category = findCategory(name);
    return category != nullptr && category->getVolume(volume) == Result::Ok;
}

void SoundSystem::setCategoryPaused(const std::string& name, bool paused)
{
    if (!m_enabled)
        return;
    if (const auto category = findCategory(name))
        category->setPaused(paused);
}

void SoundSystem::pauseCategory(const std::string& name) { setCategoryPaused(name, true); }

void SoundSystem::resumeCategory(const std::string& name) { setCategoryPaused(name, false); }

bool SoundSystem::fadeCategoryVolume(const std::string& name, float target, float duration)
{
    if (!m_enabled)
        return true;
    const auto category = findCategory(name);
    if (category == nullptr)
        return false;
    // A fade with no time left to run is the volume itself; dividing by its duration would not be.
    if (!(duration > 0.0f)) {
        m_fades.erase(name);
        return category->setVolume(target) == Result::Ok;
    }
    m_fades[name] = Fade{category->getVolume(), target, 0.0f, duration};
    return true;
}

bool SoundSystem::setReverbPreset(const std::string& name)
{
    if (!m_enabled)
        return true;
    platform::audio::ReverbProperties properties;
    const Result result = m_eventSystem->getReverbPreset(name, properties);
    if (result != Result::Ok) {
        log(LogLevel::Error, "Could not find reverb preset: ", name, ": ", errorText(result));
        return false;
    }
    m_eventSystem->setReverbProperties(properties);
    return true;
}

void SoundSystem::restoreReverb()
{
    if (m_enabled)
        m_eventSystem->setReverbProperties(m_savedReverb);
}

void SoundSystem::update(float dt)
{
    if (!m_enabled)
        return;
    updateFades(dt);
    m_eventSystem->update(dt);
}

void SoundSystem::updateFades(float dt)
{
    for (auto it = m_fades.begin(); it != m_fades.end();) {
        Fade& fade = it->second;
        fade.elapsed += dt;
        if (fade.elapsed > fade.duration)
            fade.elapsed = fade.duration;
        const float t = fade.elapsed / fade.duration;
        const float volume = (1.0f - t) * fade.from + t * fade.to;

        std::shared_ptr<platform::audio::EventCategory> category;
        if (m_eventSystem->getCategory(it->first, category) == Result::Ok)
            category->setVolume(volume);

        if (fade.elapsed == fade.duration)
            it = m_fades.erase(it);
        else
            ++it;
    }
}

} // namespace tamsic::media
