/*
 * Answers driver queries from the data behind audioMachine() and stores the output settings for
 * later reading. Choosing NoSound hides the drivers: the count becomes 0 and every lookup by index
 * fails. Setters that check their input do so before storing, so a refused call leaves the old
 * settings whole.
 */
#include "platform/audio/OutputSystem.h"

namespace platform::audio {

Result OutputSystem::getVersion(std::uint32_t& version) const
{
    version = audioMachine().libraryVersion;
    return Result::Ok;
}

Result OutputSystem::getDriverCount(std::int32_t& count) const
{
    count = m_output == OutputType::NoSound ? 0 : static_cast<std::int32_t>(audioMachine().drivers.size());
    return Result::Ok;
}

const AudioDriver* OutputSystem::driver(std::int32_t index) const
{
    const auto& drivers = audioMachine().drivers;
    // The negative test comes before the cast, which would turn -1 into a huge unsigned index.
    // With two drivers, 0 and 1 pass and 2 gives null.
    if (m_output == OutputType::NoSound || index < 0 || static_cast<std::size_t>(index) >= drivers.size())
        return nullptr;
    return &drivers[static_cast<std::size_t>(index)];
}

Result OutputSystem::getDriverCaps(std::int32_t index, bool& emulated, SpeakerMode& speakerMode) const
{
    const AudioDriver* const found = driver(index);
    if (found == nullptr)
        return Result::InvalidParameter;
    emulated = found->emulated;
    speakerMode = found->speakerMode;
    return Result::Ok;
}

Result OutputSystem::getDriverName(std::int32_t index, std::string& name, std::size_t maxLength) const
{
    const AudioDriver* const found = driver(index);
    // A zero maxLength must stop here, because maxLength - 1 would wrap to the largest size and
    // copy the whole name.
    if (found == nullptr || maxLength == 0)
        return Result::InvalidParameter;
    name = found->name.substr(0, maxLength - 1);
    return Result::Ok;
}

Result OutputSystem::setSpeakerMode(SpeakerMode mode)
{
    m_speakerMode = mode;
    return Result::Ok;
}

Result OutputSystem::setDspBuffer(std::uint32_t length, std::int32_t count)
{
    if (length == 0 || count <= 0)
        return Result::InvalidParameter;
    m_dspBufferLength = length;
    m_dspBufferCount = count;
    return Result::Ok;
}

Result OutputSystem::setSoftwareFormat(const SoftwareFormat& format)
{
    if (format.sampleRate <= 0 || format.extraChannels < 0)
        return Result::InvalidParameter;
    m_softwareFormat = format;
    return Result::Ok;
}

Result OutputSystem::setOutput(OutputType output)
{
    m_output = output;
    return Result::Ok;
}

} // namespace platform::audio
