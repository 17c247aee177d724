#pragma once

#include "platform/audio/ProjectDefinition.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace platform::audio {

enum class SpeakerMode { Raw, Mono, Stereo, Quad, Surround, FivePointOne, SevenPointOne };

// Where the event system's mix goes: nowhere (the headless library, which only keeps settings), the
// sound device, or a WAV file that follows the game time of the updates.
enum class AudioOutputTarget { Silent, Device, File };

struct AudioDriver {
    std::string name;
    bool emulated = false;
    SpeakerMode speakerMode = SpeakerMode::Stereo;
};

// The machine the headless sound library runs on: its version, its drivers, what fails on it and the
// project files it can read. Tests replace it to reach the start-up paths of other machines.
struct AudioMachine {
    std::uint32_t libraryVersion = 0x00041809;
    bool canCreateEventSystem = true;
    bool hasMusic = true;
    // Drivers that cannot open hardware buffers in their own speaker mode; stereo always works.
    bool hardwareBuffersNeedStereo = false;
    std::vector<AudioDriver> drivers{AudioDriver{"Headless output"}};
    std::map<std::string, ProjectDefinition> projectFiles; // by the full path given to the loader
    AudioOutputTarget output = AudioOutputTarget::Silent;
    std::string outputFile; // the WAV file of AudioOutputTarget::File
};

const AudioMachine& audioMachine();
void setAudioMachine(AudioMachine machine);
void resetAudioMachine();

} // namespace platform::audio
