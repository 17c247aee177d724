/*
 * Loads a WAV file whole in the constructor and answers level questions about it from memory. The
 * header fields and samples are decoded once into members that never change afterwards. The level
 * methods walk those samples by frame through sample(), with the range end cut to frames(), so a
 * file that was rejected measures as silence.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testsupport {

// A 16-bit stereo WAV file read back as the mixer's file output writes it: frames of left and right
// in -1..1. Empty (frames() == 0) when the file is missing or not such a file.
class WavFile {
public:
    explicit WavFile(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // The data chunk must start at byte 36, directly after a 44-byte header; a file with
        // another chunk before it is rejected. Returning here leaves the channel count at 0, which
        // is what makes frames() report 0.
        if (bytes.size() < 44 || std::string(bytes.begin(), bytes.begin() + 4) != "RIFF" ||
            std::string(bytes.begin() + 36, bytes.begin() + 40) != "data")
            return;
        m_rate = read32(bytes, 24);
        m_channels = bytes[22];
        // A header that claims more data than the file holds is cut to the bytes present, so the
        // loop stays inside the buffer.
        const std::size_t dataBytes = std::min<std::size_t>(read32(bytes, 40), bytes.size() - 44);
        for (std::size_t at = 44; at + 1 < 44 + dataBytes; at += 2) {
            // Little-endian pairs go through int16 to regain their sign: FF 7F becomes 32767 and
            // reads as 1.0.
            const auto value = static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8)));
            m_samples.push_back(static_cast<float>(value) / 32767.0f);
        }
    }

    std::uint32_t rate() const { return m_rate; }
    std::uint32_t channels() const { return m_channels; }
    // Samples are stored interleaved, so a file that isn't stereo counts no frames even though its
    // samples were read.
    std::size_t frames() const { return m_channels == 2 ? m_samples.size() / 2 : 0; }
    // Does no range check; the frame must be below frames() and the channel 0 or 1.
    float sample(std::size_t frame, std::size_t channel) const { return m_samples[2 * frame + channel]; }

    // The frame at a time in seconds.
    std::size_t frameAt(double seconds) const { return static_cast<std::size_t>(std::llround(seconds * m_rate)); }

    // The root-mean-square level of one channel (0 left, 1 right, 2 both) over frames [from, to).
    double rms(std::size_t from, std::size_t to, int channel = 2) const
    {
        to = std::min(to, frames());
        if (from >= to)
            return 0.0;
        double sum = 0.0;
        for (std::size_t frame = from; frame < to; ++frame) {
            for (std::size_t side = 0; side < 2; ++side) {
                if (channel == 2 || static_cast<std::size_t>(channel) == side)
                    sum += static_cast<double>(sample(frame, side)) * sample(frame, side);
            }
        }
        // Both channels together give two samples a frame. With left at a steady 0.5 and right
        // silent, channel 2 gives sqrt(0.125), about 0.354, and channel 0 gives 0.5.
        return std::sqrt(sum / static_cast<double>((to - from) * (channel == 2 ? 2 : 1)));
    }

    float peak(std::size_t from, std::size_t to) const
    {
        float most = 0.0f;
        for (std::size_t frame = from; frame < std::min(to, frames()); ++frame)
            most = std::max({most, std::abs(sample(frame, 0)), std::abs(sample(frame, 1))});
        return most;
    }

private:
    static std::uint32_t read32(const std::vector<unsigned char>& bytes, std::size_t at)
    {
        return static_cast<std::uint32_t>(bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16)) |
               (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
    }

    std::uint32_t m_rate = 0;
    std::uint32_t m_channels = 0;
    std::vector<float> m_samples;
};

} // namespace testsupport
