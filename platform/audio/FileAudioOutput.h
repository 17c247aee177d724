#pragma once

#include "platform/audio/AudioOutput.h"
#include "platform/audio/Mixer.h"
#include "platform/audio/WavFileWriter.h"

#include <memory>
#include <string>
#include <vector>

namespace platform::audio {

// The mix written to a WAV file (48 kHz, 16-bit stereo) on the game thread, as many frames as the game
// time that passed: the file is the same on every run of the same steps.
class FileAudioOutput : public AudioOutput {
public:
    // Null with the reason when the file cannot be written.
    static std::unique_ptr<FileAudioOutput> open(const std::string& path, std::string& error);

    void submit(MixState state) override;
    void advance(double seconds) override;

    const Mixer& getMixer() const { return m_mixer; }

private:
    Mixer m_mixer;
    WavFileWriter m_writer;
    std::vector<float> m_block;
    double m_owedFrames = 0.0;
};

} // namespace platform::audio
