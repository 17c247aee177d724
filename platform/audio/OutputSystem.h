#pragma once

#include "platform/audio/AudioMachine.h"
#include "platform/audio/AudioResult.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::audio {

enum class OutputType { Automatic, NoSound };
enum class SampleFormat { Pcm16, PcmFloat };
enum class Resampler { Linear, Cubic };

struct SoftwareFormat {
    std::int32_t sampleRate = 48000;
    SampleFormat format = SampleFormat::Pcm16;
    std::int32_t extraChannels = 0;
    Resampler resampler = Resampler::Linear;

    bool operator==(const SoftwareFormat&) const = default;
};

// The mixer under the event system: drivers, speakers and buffers. Settings are made before the
// event system is initialised and stay readable afterwards.
class OutputSystem {
public:
    Result getVersion(std::uint32_t& version) const;
    Result getDriverCount(std::int32_t& count) const;
    Result getDriverCaps(std::int32_t driver, bool& emulated, SpeakerMode& speakerMode) const;
    // Copies at most maxLength - 1 bytes of the name, as a fixed buffer would hold.
    Result getDriverName(std::int32_t driver, std::string& name, std::size_t maxLength) const;

    Result setSpeakerMode(SpeakerMode mode);
    Result setDspBuffer(std::uint32_t length, std::int32_t count);
    Result setSoftwareFormat(const SoftwareFormat& format);
    Result setOutput(OutputType output);

    SpeakerMode getSpeakerMode() const { return m_speakerMode; }
    std::uint32_t getDspBufferLength() const { return m_dspBufferLength; }
    std::int32_t getDspBufferCount() const { return m_dspBufferCount; }
    const SoftwareFormat& getSoftwareFormat() const { return m_softwareFormat; }
    OutputType getOutput() const { return m_output; }

private:
    const AudioDriver* driver(std::int32_t index) const;

    SpeakerMode m_speakerMode = SpeakerMode::Stereo;
    std::uint32_t m_dspBufferLength = 512;
    std::int32_t m_dspBufferCount = 4;
    SoftwareFormat m_softwareFormat;
    OutputType m_output = OutputType::Automatic;
};

} // namespace platform::audio
