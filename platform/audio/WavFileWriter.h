#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace platform::audio {

// Writes 16-bit stereo PCM at the mix rate into a WAV file; the header's sizes are right once it is
// closed (by close() or the destructor).
class WavFileWriter {
public:
    WavFileWriter() = default;
    ~WavFileWriter();
    WavFileWriter(const WavFileWriter&) = delete;
    WavFileWriter& operator=(const WavFileWriter&) = delete;

    // False with the reason when the file cannot be made.
    bool open(const std::string& path, std::string& error);
    // Float samples in -1..1 (clipped beyond), interleaved left and right.
    bool write(const float* stereo, std::size_t frames);
    void close();

    bool isOpen() const { return m_file != nullptr; }
    std::uint64_t getFramesWritten() const { return m_frames; }

private:
    void writeHeader();

    std::FILE* m_file = nullptr;
    std::uint64_t m_frames = 0;
};

} // namespace platform::audio
