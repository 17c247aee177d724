/*
 * Holds the categories, loaded projects, music player and reverb settings, and feeds them to a mix
 * when there is an output. The output system is set up first, then init reads it, and only then do
 * load, update and the event lookups work. Lookups ask the projects in load order. Without a mix
 * the calls still succeed and only settings and states are kept.
 */
#include "platform/audio/EventSystem.h"

#include "platform/audio/AudioMachine.h"
#include "platform/audio/DeviceAudioOutput.h"
#include "platform/audio/FileAudioOutput.h"
#include "platform/audio/ProjectFileParser.h"

#include <algorithm>
#include <cmath>

namespace platform::audio {

namespace {

const std::string MASTER_CATEGORY = "master";

} // namespace

Result EventSystem::create(std::unique_ptr<EventSystem>& system)
{
    if (!audioMachine().canCreateEventSystem)
        return Result::OutputFailed;
    system = std::make_unique<EventSystem>();
    return Result::Ok;
}

EventSystem::EventSystem()
{
    // addCategory relies on this root being present: its at() lookups would throw without it.
    m_categories.emplace(MASTER_CATEGORY, std::make_shared<EventCategory>(MASTER_CATEGORY, std::weak_ptr<EventCategory>()));
}

Result EventSystem::getOutputSystem(OutputSystem*& output)
{
    output = &m_output;
    return Result::Ok;
}

Result EventSystem::init(std::int32_t maxChannels)
{
    ++m_initAttempts;
    if (maxChannels <= 0)
        return Result::InvalidParameter;
    const bool hardwareOutput = m_output.getOutput() != OutputType::NoSound;
    // Returns before the channel count is set, so the caller can switch the output to Stereo and
    // call init again.
    if (hardwareOutput && audioMachine().hardwareBuffersNeedStereo && m_output.getSpeakerMode() != SpeakerMode::Stereo)
        return Result::HardwareBufferFailed;
    m_channels = maxChannels;
    if (audioMachine().hasMusic)
        m_music = std::make_shared<MusicPlayer>();
    // A repeated init keeps the mix it already has. If the output does not open, m_mix stays null
    // and init still returns Ok.
    if (hardwareOutput && m_mix == nullptr)
        openOutput();
    return Result::Ok;
}

void EventSystem::openOutput()
{
    m_outputError.clear();
    std::unique_ptr<AudioOutput> output;
    switch (audioMachine().output) {
    case AudioOutputTarget::Silent:
        return;
    case AudioOutputTarget::Device:
        output = DeviceAudioOutput::open(m_output.getDspBufferLength(), m_outputError);
        break;
    case AudioOutputTarget::File:
        output = FileAudioOutput::open(audioMachine().outputFile, m_outputError);
        break;
    }
    if (output != nullptr)
        m_mix = std::make_unique<MixBuilder>(std::move(output));
}

// A bank that fails does not make load fail: the outcome is kept in m_lastBankResult and
// m_lastBankError, and the project stays loaded.
void EventSystem::loadBank(const Project& project, const std::string& fileName)
{
    m_lastBankResult = Result::Ok;
    m_lastBankError.clear();
    if (m_mix == nullptr)
        return;
    const std::string projectPath = m_mediaPath + fileName;
    const std::size_t slash = projectPath.rfind('/');
    const std::size_t dot = projectPath.rfind('.');
    // Only a dot in the last path part starts an extension: "data/sound.prj" becomes
    // "data/sound.bank", while "data.v1/sound" becomes "data.v1/sound.bank".
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string bankPath = (hasExtension ? projectPath.substr(0, dot) : projectPath) + ".bank";
    m_lastBankResult = m_mix->loadBank(project, bankPath, m_lastBankError);
    if (m_lastBankResult != Result::Ok)
        m_lastBankError = bankPath + ": " + m_lastBankError;
}

Result EventSystem::setMediaPath(const std::string& path)
{
    // File names are appended as they are, so a folder needs its closing slash: "data" and "a.prj"
    // would give "dataa.prj".
    m_mediaPath = path;
    return Result::Ok;
}

Result EventSystem::update(float elapsedSeconds)
{
    if (!isInitialized())
        return Result::NotInitialized;
    ++m_updateCount;
    // Runs before the mix is updated, so the scene handed over already reflects the fade-outs
    // ended here.
    for (const auto& project : m_projects)
        project->finishFadeOuts();
    if (m_mix != nullptr) {
        const auto music = m_categories.find("music");
        const EventCategory* const musicCategory = music != m_categories.end() ? music->second.get() : nullptr;
        // A negative, NaN or infinite time is passed on as 0.
        m_mix->update(MixBuilder::Scene{m_projects, m_music.get(), musicCategory, m_reverb},
                      std::isfinite(elapsedSeconds) ? std::max(0.0f, elapsedSeconds) : 0.0f);
    }
    return Result::Ok;
}

// Makes missing parents first, by recursion: "sfx/ui/click" adds "sfx", then "sfx/ui", then the
// leaf. A node that exists is returned with its volume and pause untouched, so projects naming the
// same category share it. An empty name gives the root.
std::shared_ptr<EventCategory> EventSystem::addCategory(const std::string& path)
{
    const std::string name = normalizePath(path);
    if (name.empty())
        return m_categories.at(MASTER_CATEGORY);
    const auto found = m_categories.find(name);
    if (found != m_categories.end())
        return found->second;
    const auto slash = name.rfind('/');
    const auto parent = slash == std::string::npos ? m_categories.at(MASTER_CATEGORY) : addCategory(name.substr(0, slash));
    auto category = std::make_shared<EventCategory>(name, parent);
    m_categories.emplace(name, category);
    return category;
}

Result EventSystem::load(const std::string& fileName, std::shared_ptr<Project>& project)
{
    if (!isInitialized())
        return Result::NotInitialized;
    m_lastLoadError.clear();
    // A machine that lists the file stands in for the disk; otherwise the file is read.
    ProjectDefinition definition;
    const auto& files = audioMachine().projectFiles;
    const auto found = files.find(m_mediaPath + fileName);
    if (found != files.end()) {
        // A copy, because the definition is moved into the project below while the machine's own
        // must serve later loads.
        definition = found->second;
    } else {
        // A failed parse returns before anything is registered, so no category, cue or project is
        // left behind.
        switch (ProjectFileParser::parseFile(m_mediaPath + fileName, definition, m_lastLoadError)) {
        case ProjectFileParser::FileResult::Ok:
            break;
        case ProjectFileParser::FileResult::FileNotFound:
            return Result::FileNotFound;
        case ProjectFileParser::FileResult::InvalidFile:
            return Result::InvalidFile;
        }
    }

    for (const auto& category : definition.categories)
        addCategory(category);
    // The cues must be read before the definition is moved into the project.
    if (m_music != nullptr)
        m_music->addCues(definition.musicCues, definition.musicParameters);
    // The callback also creates a category the definition did not list. It captures this, so it
    // must not be called once the system is destroyed.
    project = std::make_shared<Project>(fileName, std::move(definition),
        [this](const std::string& path) { return std::weak_ptr<EventCategory>(addCategory(path)); });
    m_projects.push_back(project);
    loadBank(*project, fileName);
    return Result::Ok;
}

Result EventSystem::unload(const std::shared_ptr<Project>& project)
{
    // Matches by pointer, so null or a project already unloaded gives InvalidParameter.
    const auto found = std::find(m_projects.begin(), m_projects.end(), project);
    if (found == m_projects.end())
        return Result::InvalidParameter;
    // The mix drops the project while it is still in the list. The categories and music cues that
    // load added are not taken back here.
    if (m_mix != nullptr)
        m_mix->forget(*project);
    m_projects.erase(found);
    return Result::Ok;
}

Result EventSystem::getEvent(const std::string& path, std::shared_ptr<Event>& event)
{
    if (!isInitialized())
        return Result::NotInitialized;
    for (const auto& project : m_projects) {
        const Result result = project->getEvent(path, event);
        // Only NotFound passes the search on; a project that fails for another reason, such as
        // having no free instance, ends it with that result.
        if (result != Result::NotFound)
            return result;
    }
    return Result::NotFound;
}

Result EventSystem::getGroup(const std::string& path, EventCache cache, EventGroup*& group)
{
    if (!isInitialized())
        return Result::NotInitialized;
    for (const auto& project : m_projects) {
        if (project->getGroup(path, group) == Result::Ok) {
            // Asking with caching off does not undo an earlier On, because the group keeps the
            // flag once it is set.
            group->setCachingEvents(cache == EventCache::On);
            return Result::Ok;
        }
    }
    return Result::NotFound;
}

Result EventSystem::getCategory(const std::string& name, std::shared_ptr<EventCategory>& category)
{
    // Normalized the same way as in addCategory, so both find the same key. This needs no init, as
    // the root exists from construction.
    const auto found = m_categories.find(normalizePath(name));
    if (found == m_categories.end())
        return Result::NotFound;
    category = found->second;
    return Result::Ok;
}

Result EventSystem::getReverbPreset(const std::string& name, ReverbProperties& properties) const
{
    // When several projects have a preset of this name, the one loaded first wins.
    for (const auto& project : m_projects) {
        if (project->getReverbPreset(name, properties) == Result::Ok)
            return Result::Ok;
    }
    return Result::NotFound;
}

Result EventSystem::getReverbProperties(ReverbProperties& properties) const
{
    properties = m_reverb;
    return Result::Ok;
}

Result EventSystem::setReverbProperties(const ReverbProperties& properties)
{
    // Only stored here; the mix receives it with the next update.
    m_reverb = properties;
    return Result::Ok;
}

Result EventSystem::getMusicPlayer(std::shared_ptr<MusicPlayer>& player)
{
    if (!isInitialized())
        return Result::NotInitialized;
    // Tells a machine without music apart from a system that was not initialized.
    if (m_music == nullptr)
        return Result::Unavailable;
    player = m_music;
    return Result::Ok;
}

std::vector<std::shared_ptr<Event>> EventSystem::getInstances(const std::string& path) const
{
    // Joins the projects' lists in load order, so the result is empty when none of them has an
    // instance.
    std::vector<std::shared_ptr<Event>> all;
    for (const auto& project : m_projects) {
        const auto instances = project->getInstances(path);
        all.insert(all.end(), instances.begin(), instances.end());
    }
    return all;
}

} // namespace platform::audio
