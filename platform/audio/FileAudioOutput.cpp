/*
 * Mixes into a WAV file on the caller's thread: submit passes the new state to the mixer, and
 * advance renders and writes the frames due for the elapsed time.
 */
#include "platform/audio/FileAudioOutput.h"

#include <cmath>

namespace platform::audio {

std::unique_ptr<FileAudioOutput> FileAudioOutput::open(const std::string& path, std::string& error)
{
    auto output = std::make_unique<FileAudioOutput>();
    if (!output->m_writer.open(path, error))
        return nullptr;
    return output;
}

void FileAudioOutput::submit(MixState state)
{
    m_mixer.apply(state);
}

void FileAudioOutput::advance(double seconds)
{
    if (!(seconds > 0.0) || !std::isfinite(seconds))
        return;
    // Fractions of a frame carry over, so the file's length follows the sum of the steps.
    m_owedFrames += seconds * MIX_RATE;
    // A step of 0.0101 s owes 484.8 frames: 484 are written and 0.8 is carried, so the next such
    // step writes 485.
    const double whole = std::floor(m_owedFrames);
    m_owedFrames -= whole;
    auto frames = static_cast<std::size_t>(whole);
    while (frames > 0) {
        const std::size_t block = std::min<std::size_t>(frames, 4096);
        m_block.resize(2 * block);
        m_mixer.render(m_block.data(), block);
        m_writer.write(m_block.data(), block);
        frames -= block;
    }
}

} // namespace platform::audio
