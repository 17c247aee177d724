/*
 * Turns each update's scene into one mix state for the output. loadBank checks a bank's recipes
 * and files them under the address of their project; update then walks the playing instances,
 * synthesizes a buffer that is still missing, moves a play clock on for each instance and gathers
 * the voices, the music and the reverb. Events find their recipes by the address of their
 * definition, while a cue is searched for in the bank of every project held. A project's recipes
 * therefore stay in use until forget is called for it.
 */
#include "platform/audio/MixBuilder.h"

#include "platform/audio/SoundBankParser.h"
#include "platform/audio/Synthesizer.h"

#include <algorithm>
#include <cmath>

namespace platform::audio {

namespace {

constexpr float NO_REVERB_MILLIBELS = -10000.0f;

// The joint effect of a sound's mappings, starting from values that change nothing: factors at 1,
// the pan and the accent at 0.
struct Mapped {
    float pitch = 1.0f;
    float pan = 0.0f;
    float level = 1.0f;
    float accent = 0.0f;
};

// Several parameters may drive one target: pitches and levels multiply, the largest accent wins.
// Pans add up and are clamped after each step, so their order can matter: 0.8, 0.8 and -0.5 give
// 1, then 0.5, not 1.
void applyMapping(const ParameterMapping& mapping, float value, Mapped& into)
{
    const float mapped = mapping.map(value);
    switch (mapping.target) {
    case ParameterTarget::Pitch:
        into.pitch *= mapped;
        break;
    case ParameterTarget::Pan:
        into.pan = std::clamp(into.pan + mapped, -1.0f, 1.0f);
        break;
    case ParameterTarget::Level:
        into.level *= mapped;
        break;
    case ParameterTarget::Accent:
        into.accent = std::max(into.accent, mapped);
        break;
    }
}

ReverbRequest reverbRequest(const ReverbProperties& reverb)
{
    ReverbRequest request;
    // At -10000 or below the wet gain stays exactly 0, which the mixer takes as reverb off; the
    // formula would give 0.00001 and keep it running. A room of -2000 gives 0.1, and one above 0
    // is held at 1.
    if (reverb.room > NO_REVERB_MILLIBELS)
        request.wet = std::min(1.0f, std::pow(10.0f, reverb.room / 2000.0f));
    request.decaySeconds = reverb.decayTime;
    return request;
}

} // namespace

MixBuilder::MixBuilder(std::unique_ptr<AudioOutput> output) : m_output(std::move(output))
{
}

Result MixBuilder::loadBank(const Project& project, const std::string& bankPath, std::string& error)
{
    SoundBank bank;
    switch (SoundBankParser::parseFile(bankPath, bank, error)) {
    case SoundBankParser::FileResult::Ok:
        break;
    case SoundBankParser::FileResult::FileNotFound:
        return Result::FileNotFound;
    case SoundBankParser::FileResult::InvalidFile:
        return Result::InvalidFile;
    }

    // Every recipe names something of the project; a bank for another project is refused whole.
    const ProjectDefinition& definition = project.getDefinition();
    // Filled aside and stored only when every recipe has passed, so a refused bank leaves the
    // recipes already held as they were.
    std::map<const EventDefinition*, EventSound> events;
    for (const auto& [path, recipe] : bank.events) {
        const auto event = std::find_if(definition.events.begin(), definition.events.end(),
                                        [&path = path](const EventDefinition& candidate) { return candidate.path == path; });
        if (event == definition.events.end()) {
            error = "line " + std::to_string(recipe.line) + ": no event \"" + path + "\" in the project";
            return Result::InvalidFile;
        }
        events[&*event] = EventSound{nullptr, recipe};
    }
    for (const auto& [id, recipe] : bank.cues) {
        if (std::find(definition.musicCues.begin(), definition.musicCues.end(), id) == definition.musicCues.end()) {
            error = "line " + std::to_string(recipe.line) + ": no cue " + std::to_string(id) + " in the project";
            return Result::InvalidFile;
        }
    }

    std::map<std::int32_t, CueSound> cues;
    for (const auto& [id, recipe] : bank.cues)
        cues[id] = CueSound{nullptr, nullptr, recipe};
    m_events[&project] = std::move(events);
    m_cues[&project] = std::move(cues);
    return Result::Ok;
}

void MixBuilder::forget(const Project& project)
{
    m_events.erase(&project);
    m_cues.erase(&project);
}

void MixBuilder::update(const Scene& scene, double seconds)
{
    MixState state;
    // Built anew at each update: an instance that gets no voice this time drops out, so old
    // serials do not pile up.
    std::map<std::uint64_t, PlayClock> clocks;
    for (const auto& project : scene.projects)
        addVoices(*project, seconds, state, clocks);
    m_clocks = std::move(clocks);
    state.music = musicRequest(scene);
    state.reverb = reverbRequest(scene.reverb);
    // The state goes first, so an output that mixes inside advance renders this step's time with
    // this step's settings.
    m_output->submit(std::move(state));
    m_output->advance(seconds);
}

void MixBuilder::addVoices(const Project& project, double seconds, MixState& state,
                           std::map<std::uint64_t, PlayClock>& clocks)
{
    const auto sounds = m_events.find(&project);
    if (sounds == m_events.end())
        return;
    project.forEachInstance([&](const EventDefinition& definition, Event& event) {
        if (!event.isPlaying())
            return;
        const auto found = sounds->second.find(&definition);
        // An event without a recipe gets neither a voice nor a clock, so its instance is not ended
        // here.
        if (found == sounds->second.end())
            return;
        EventSound& sound = found->second;
        if (sound.buffer == nullptr)
            sound.buffer = std::make_shared<const SoundBuffer>(Synthesizer::synthesizeEvent(sound.recipe));

        Mapped mapped;
        for (const ParameterMapping& mapping : sound.recipe.mappings) {
            float value = 0.0f;
            // A parameter the event cannot answer for is skipped and leaves its target as it was.
            if (event.getParameterValue(mapping.parameter, value) == Result::Ok)
                applyMapping(mapping, value, mapped);
        }
        const bool paused = event.isPaused();

        PlayClock clock;
        const auto known = m_clocks.find(event.getSerial());
        // Another start count means the instance was started again since the last update, so its
        // clock begins at zero with nothing heard yet.
        if (known != m_clocks.end() && known->second.startCount == event.getStartCount())
            clock = known->second;
        clock.startCount = event.getStartCount();
        // Tested before this step's time is added, so the end comes one update after the clock
        // passes the length. A 0.25 s sound in steps of 0.1 s reads 0.1, 0.2 and 0.3, and is
        // stopped by the fourth update.
        const bool playedOut = clock.elapsed >= sound.buffer->seconds();
        if (!sound.buffer->loop && (playedOut || (paused && !clock.heard))) {
            event.stop(); // played to its end, or never to be heard: the instance is free from here on
            event.finishFadeOut();
            return;
        }
        if (!paused) {
            // The clock counts sound time, not game time: at pitch 2 a 1 s sound is over after 0.5
            // s. The limits must match the mixer's pitch limits, or the instance would end before
            // or after its voice does.
            clock.elapsed += seconds * static_cast<double>(std::clamp(mapped.pitch, 0.125f, 8.0f));
            clock.heard = true;
        }
        clocks[event.getSerial()] = clock;

        VoiceRequest request;
        request.instance = event.getSerial();
        request.startCount = event.getStartCount();
        request.event = reinterpret_cast<std::uintptr_t>(&definition); // its identity only, for the voice bound
        request.maxVoices = definition.maxInstances;
        request.sound = sound.buffer;
        request.gain = event.getAudibleVolume() * mapped.level;
        request.pan = mapped.pan;
        request.pitch = mapped.pitch;
        request.paused = paused;
        state.voices.push_back(std::move(request));
    });
}

// Looks the cue up in each bank held and takes the first that has it. With no cue begun, or none
// found, the request keeps cue -1, which makes the mixer fade out the music that plays.
MusicRequest MixBuilder::musicRequest(const Scene& scene)
{
    MusicRequest request;
    if (scene.music == nullptr || scene.music->getCurrentCue() < 0)
        return request;
    const std::int32_t cue = scene.music->getCurrentCue();
    for (auto& [project, cues] : m_cues) {
        const auto found = cues.find(cue);
        if (found == cues.end())
            continue;
        CueSound& sound = found->second;
        // Both layers are made together, so testing the base is enough.
        if (sound.base == nullptr) {
            sound.base = std::make_shared<const SoundBuffer>(Synthesizer::synthesizeCue(sound.recipe, Synthesizer::CueLayers::Base));
            sound.accent = std::make_shared<const SoundBuffer>(Synthesizer::synthesizeCue(sound.recipe, Synthesizer::CueLayers::Accent));
        }
        Mapped mapped;
        // A cue's mapping names its parameter by number, so the text must parse as one here.
        for (const ParameterMapping& mapping : sound.recipe.mappings)
            applyMapping(mapping, scene.music->getParameterValue(std::stoi(mapping.parameter)), mapped);
        request.cue = cue;
        request.base = sound.base;
        request.accent = sound.accent;
        const float categoryVolume = scene.musicCategory != nullptr ? scene.musicCategory->getVolumeInTree() : 1.0f;
        request.gain = scene.music->getVolume() * categoryVolume * mapped.level;
        // Stays 0 unless a mapping targets the accent, so without one only the base loop is heard.
        request.accentGain = mapped.accent;
        request.pitch = mapped.pitch;
        request.paused = scene.music->isPaused() || (scene.musicCategory != nullptr && scene.musicCategory->isPausedInTree());
        return request;
    }
    return request;
}

} // namespace platform::audio
