/*
 * Streams float samples to disk as a 16-bit stereo WAV. Opening writes a header with zero sizes to
 * hold its place, each write appends frames after it, and the header is written over with the
 * sizes so far while running and on closing. The frame count is what ties these together: the
 * header's sizes come from it alone.
 */
#include "platform/audio/WavFileWriter.h"

#include "platform/audio/SoundBuffer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

namespace platform::audio {

namespace {

constexpr std::uint16_t CHANNELS = 2;
constexpr std::uint16_t BITS = 16;
constexpr std::uint32_t BYTES_PER_FRAME = CHANNELS * BITS / 8;
// A WAV's sizes are 32-bit; the writer stops before they would overflow.
constexpr std::uint64_t MAX_FRAMES = (0xFFFFFFFFull - 64) / BYTES_PER_FRAME;

void put16(std::uint8_t* at, std::uint16_t value)
{
    at[0] = static_cast<std::uint8_t>(value & 0xFF);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

void put32(std::uint8_t* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF);
}

} // namespace

WavFileWriter::~WavFileWriter()
{
    close();
}

bool WavFileWriter::open(const std::string& path, std::string& error)
{
    // Finishes a file that is still open, so its header is right and its handle is not lost.
    close();
    m_file = std::fopen(path.c_str(), "wb");
    if (m_file == nullptr) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    m_frames = 0;
    writeHeader();
    return true;
}

void WavFileWriter::writeHeader()
{
    const auto dataBytes = static_cast<std::uint32_t>(m_frames * BYTES_PER_FRAME);
    std::array<std::uint8_t, 44> header{};
    std::memcpy(header.data(), "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 of header less 8 is 36, plus the samples.
    put32(header.data() + 4, 36 + dataBytes);
    std::memcpy(header.data() + 8, "WAVEfmt ", 8);
    put32(header.data() + 16, 16);
    put16(header.data() + 20, 1); // PCM
    put16(header.data() + 22, CHANNELS);
    put32(header.data() + 24, static_cast<std::uint32_t>(MIX_RATE));
    put32(header.data() + 28, static_cast<std::uint32_t>(MIX_RATE) * BYTES_PER_FRAME);
    put16(header.data() + 32, static_cast<std::uint16_t>(BYTES_PER_FRAME));
    put16(header.data() + 34, BITS);
    std::memcpy(header.data() + 36, "data", 4);
    put32(header.data() + 40, dataBytes);
    std::fseek(m_file, 0, SEEK_SET);
    std::fwrite(header.data(), 1, header.size(), m_file);
    // Back to the end, or the next samples would overwrite the first ones.
    std::fseek(m_file, 0, SEEK_END);
}

bool WavFileWriter::write(const float* stereo, std::size_t frames)
{
    if (m_file == nullptr)
        return false;
    // Frames past the size limit are dropped. The count never exceeds the limit, so the
    // subtraction cannot wrap around.
    frames = static_cast<std::size_t>(std::min<std::uint64_t>(frames, MAX_FRAMES - m_frames));
    std::vector<std::uint8_t> bytes(frames * BYTES_PER_FRAME);
    for (std::size_t i = 0; i < frames * CHANNELS; ++i) {
        const float clipped = std::clamp(stereo[i], -1.0f, 1.0f);
        // Scaling by 32767 keeps both ends within 16 bits: 1 gives 32767 and -1 gives -32767.
        const auto value = static_cast<std::int16_t>(std::lround(clipped * 32767.0f));
        put16(bytes.data() + 2 * i, static_cast<std::uint16_t>(value));
    }
    const std::uint64_t secondsBefore = m_frames / MIX_RATE;
    m_frames += frames;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), m_file) == bytes.size();
    // A run that is killed never closes its file: the header is brought up to date once a second, so
    // what was written until then stays a whole, playable file.
    if (m_frames / MIX_RATE != secondsBefore) {
        writeHeader();
        std::fflush(m_file);
    }
    return written;
}

void WavFileWriter::close()
{
    if (m_file == nullptr)
        return;
    // The sizes must be written while the file is still open. Clearing the pointer afterwards lets
    // the destructor follow an explicit close without closing twice.
    writeHeader();
    std::fclose(m_file);
    m_file = nullptr;
}

} // namespace platform::audio
