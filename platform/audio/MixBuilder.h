#pragma once

#include "platform/audio/AudioOutput.h"
#include "platform/audio/AudioResult.h"
#include "platform/audio/EventCategory.h"
#include "platform/audio/MusicPlayer.h"
#include "platform/audio/Project.h"
#include "platform/audio/ReverbProperties.h"
#include "platform/audio/SoundRecipe.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform::audio {

// What the event system adds when it has an output: the projects' sounds synthesized from their banks,
// and at every update the state of the events, the music and the reverb turned into a mix state for
// the output. Each sound is synthesized by the update that first plays it, on the caller's thread, so
// loading a bank costs its reading alone and a sound never played is never made; the output's thread
// only ever gets finished sounds. A one-shot event ends, and its instance is free again, once its
// sound has played for the game time its length takes. A one-shot started while paused is not kept
// for later: it ends unheard at the update that finds it so. Its moment has passed by the time the
// pause ends, and every start held back over a pause would sound at once on its end, louder than
// anything in play; a one-shot paused while it plays goes on from where it stopped.
class MixBuilder {
public:
    explicit MixBuilder(std::unique_ptr<AudioOutput> output);

    // Reads the bank at bankPath and checks its recipes against the project. FileNotFound or
    // InvalidFile with the reason in error; the project's events then stay silent.
    Result loadBank(const Project& project, const std::string& bankPath, std::string& error);
    void forget(const Project& project);

    struct Scene {
        const std::vector<std::shared_ptr<Project>>& projects;
        const MusicPlayer* music;
        const EventCategory* musicCategory;
        const ReverbProperties& reverb;
    };
    void update(const Scene& scene, double seconds);

private:
    // A buffer is empty until the sound first plays.
    struct EventSound {
        std::shared_ptr<const SoundBuffer> buffer;
        EventRecipe recipe;
    };
    struct CueSound {
        std::shared_ptr<const SoundBuffer> base;
        std::shared_ptr<const SoundBuffer> accent;
        CueRecipe recipe;
    };
    struct PlayClock {
        std::int32_t startCount = 0;
        double elapsed = 0.0;
        bool heard = false; // handed to the output unpaused since its start
    };

    void addVoices(const Project& project, double seconds, MixState& state, std::map<std::uint64_t, PlayClock>& clocks);
    MusicRequest musicRequest(const Scene& scene);

    std::unique_ptr<AudioOutput> m_output;
    std::map<const Project*, std::map<const EventDefinition*, EventSound>> m_events;
    std::map<const Project*, std::map<std::int32_t, CueSound>> m_cues;
    std::map<std::uint64_t, PlayClock> m_clocks; // by instance serial
};

} // namespace platform::audio
