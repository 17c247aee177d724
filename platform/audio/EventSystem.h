#pragma once

// How the sound library speaks, and how the mixer translates it
//
// The event system keeps the vocabulary of the event sound library the engine above was written
// against: a sound designer's projects of events, categories, reverb presets and music cues, driven
// by name. It keeps every setting so a caller's doings can be read back; the mixer below it turns them
// into sound when the machine has an output, and nothing above the platform sees the mixer.
//
// Results. Every call answers with a Result, which errorText names.
// Paths. Events, groups and categories are named by path ("global/sfx/click"), the same with or
//   without a leading "/"; an event or group path is searched in every loaded project.
// Instances. An event hands out at most its "max" instances; a stopped one stays Stopping until the
//   next update and is free for reuse after it.
// Volumes and pause. Volumes are linear gains 0..1. An instance sounds at its own volume times every
//   category's up to "master", and is paused while any of them is. With an output, a one-shot started
//   while paused is not kept for the pause's end: it ends unheard at the next update.
// Parameters. An event's parameters are named floats; its recipe in the bank maps each onto a pitch
//   ratio, a pan or a level (a cue's onto its accent layer). A parameter the recipe does not map
//   changes nothing that is heard.
// Reverb. Properties are in the library's units (levels in millibels, -10000 for none, decay in
//   seconds). The mixer hears the room level as its wet gain (10^(room / 2000), at most 1) and the
//   decay time; the other properties are kept for reading back only.
// Music. Cues and music parameters are numbers; the cue begun last sounds until it ends. The mixer
//   loops the cue's recipe and mixes in its accent layer as far as the parameters mapped onto it ask.
// Output. Drivers, speaker modes, DSP buffers and the software format are kept as set; the machine
//   (AudioMachine.h) says which drivers exist and what fails on it. Whatever the format, the mixer
//   makes 48 kHz stereo floats, sent to the sound device in blocks of the DSP buffer's length (256..4096 frames), or
//   written to a 16-bit WAV file as the game time of the updates passes.
// Sounds. Nothing is read from sample files: each project's sounds are synthesized from the bank beside
//   it (the project's file name with ".bank" in place of its extension), each when it first plays.

#include "platform/audio/AudioResult.h"
#include "platform/audio/Event.h"
#include "platform/audio/EventCategory.h"
#include "platform/audio/EventGroup.h"
#include "platform/audio/MixBuilder.h"
#include "platform/audio/MusicPlayer.h"
#include "platform/audio/OutputSystem.h"
#include "platform/audio/Project.h"
#include "platform/audio/ReverbProperties.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform::audio {

// The event sound library. Headless (the machine's output Silent, or the output type NoSound) it mixes
// nothing. Otherwise init opens the machine's output, the sound device or a WAV file; an output that
// does not open leaves the system silent with the reason kept, and so does a bank that is missing or
// refused for the events of its project.
class EventSystem {
public:
    static Result create(std::unique_ptr<EventSystem>& system);

    EventSystem();
    EventSystem(const EventSystem&) = delete;
    EventSystem& operator=(const EventSystem&) = delete;

    Result getOutputSystem(OutputSystem*& output);
    Result init(std::int32_t maxChannels);
    Result setMediaPath(const std::string& path);
    // Hands the events' state to the mixer; a file output mixes the game time that passed.
    Result update(float elapsedSeconds = 0.0f);

    // The file below the media path; InvalidFile when it is no sound project (the reason is kept).
    Result load(const std::string& fileName, std::shared_ptr<Project>& project);
    const std::string& getLastLoadError() const { return m_lastLoadError; }
    // How the last load read its project's bank: Ok, FileNotFound or InvalidFile with the reason.
    Result getLastBankResult() const { return m_lastBankResult; }
    const std::string& getLastBankError() const { return m_lastBankError; }
    Result unload(const std::shared_ptr<Project>& project);

    Result getEvent(const std::string& path, std::shared_ptr<Event>& event);
    // Whether the group keeps the events it makes for reuse once found.
    enum class EventCache : std::uint8_t { Off, On };
    Result getGroup(const std::string& path, EventCache cache, EventGroup*& group);
    Result getCategory(const std::string& name, std::shared_ptr<EventCategory>& category);
    Result getReverbPreset(const std::string& name, ReverbProperties& properties) const;
    Result getReverbProperties(ReverbProperties& properties) const;
    Result setReverbProperties(const ReverbProperties& properties);
    Result getMusicPlayer(std::shared_ptr<MusicPlayer>& player);

    bool isInitialized() const { return m_channels > 0; }
    bool isMixing() const { return m_mix != nullptr; }
    // Why the machine's output did not open at init; empty when it did or none was asked for.
    const std::string& getOutputError() const { return m_outputError; }
    std::int32_t getChannelCount() const { return m_channels; }
    std::int32_t getInitAttempts() const { return m_initAttempts; }
    const std::string& getMediaPath() const { return m_mediaPath; }
    std::int32_t getUpdateCount() const { return m_updateCount; }
    const ReverbProperties& getReverbProperties() const { return m_reverb; }
    const std::vector<std::shared_ptr<Project>>& getProjects() const { return m_projects; }
    std::vector<std::shared_ptr<Event>> getInstances(const std::string& path) const;

private:
    std::shared_ptr<EventCategory> addCategory(const std::string& path);
    void openOutput();
    void loadBank(const Project& project, const std::string& fileName);

    OutputSystem m_output;
    std::int32_t m_channels = 0;
    std::int32_t m_initAttempts = 0;
    std::int32_t m_updateCount = 0;
    std::string m_mediaPath;
    std::string m_lastLoadError;
    ReverbProperties m_reverb;
    std::map<std::string, std::shared_ptr<EventCategory>> m_categories;
    std::vector<std::shared_ptr<Project>> m_projects;
    std::shared_ptr<MusicPlayer> m_music;
    std::string m_outputError;
    Result m_lastBankResult = Result::Ok;
    std::string m_lastBankError;
    std::unique_ptr<MixBuilder> m_mix; // declared last: the output stops before the projects go
};

} // namespace platform::audio
