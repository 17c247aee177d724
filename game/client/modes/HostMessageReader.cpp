/*
 * Wraps the message's own read calls with one sticky validity flag. Each read notes the position,
 * calls the message and lets advanced() judge whether the position moved; after a failure, later
 * reads return zero or empty without touching the message. The position lives in the message, so
 * readers of the same message share it.
 */
#include "game/client/modes/HostMessageReader.h"

#include "engine/core/Log.h"
#include "engine/network/NetworkMessage.h"

#include <cmath>

namespace qv {

HostMessageReader::HostMessageReader(const tamsic::network::NetworkMessage& message, std::size_t startBit)
    : m_message(message)
{
    m_message.setReadPosition(startBit);
}

std::size_t HostMessageReader::getBitsLeft() const
{
    // Counted in bits: 3 bytes read up to bit 10 leave 14. At or past the end the answer is 0, as
    // the unsigned subtraction would wrap.
    const std::size_t size = m_message.getDataSize() * 8;
    const std::size_t position = m_message.getReadPosition();
    return position < size ? size - position : 0;
}

bool HostMessageReader::advanced(std::size_t before)
{
    // A returned 0 may be a real value, so an unmoved position is the sign of a failed read.
    if (m_message.getReadPosition() == before)
        m_valid = false;
    return m_valid;
}

std::int32_t HostMessageReader::readInt8()
{
    if (!m_valid)
        return 0;
    const std::size_t before = m_message.getReadPosition();
    // NOLINTNEXTLINE(bugprone-signed-char-misuse): the field is a signed byte on the wire
    const std::int32_t value = m_message.readInt8();
    return advanced(before) ? value : 0;
}

std::uint8_t HostMessageReader::readUInt8()
{
    // The byte 0xFF arrives as -1 and the cast makes it 255; a failed read stays 0.
    return static_cast<std::uint8_t>(readInt8());
}

std::int32_t HostMessageReader::readInt16()
{
    if (!m_valid)
        return 0;
    const std::size_t before = m_message.getReadPosition();
    const std::int32_t value = m_message.readInt16();
    return advanced(before) ? value : 0;
}

std::int32_t HostMessageReader::readInt32()
{
    if (!m_valid)
        return 0;
    const std::size_t before = m_message.getReadPosition();
    const std::int32_t value = m_message.readInt32();
    return advanced(before) ? value : 0;
}

float HostMessageReader::readFloat()
{
    if (!m_valid)
        return 0.0f;
    const std::size_t before = m_message.getReadPosition();
    const float value = m_message.readFloat();
    if (!advanced(before))
        return 0.0f;
    // The position has moved by now, so NaN or infinity needs its own test to fail the reader.
    if (!std::isfinite(value)) {
        m_valid = false;
        return 0.0f;
    }
    return value;
}

bool HostMessageReader::readBool()
{
    if (!m_valid)
        return false;
    const std::size_t before = m_message.getReadPosition();
    const bool value = m_message.readBool();
    return advanced(before) && value;
}

std::wstring HostMessageReader::readWString()
{
    if (!m_valid)
        return {};
    const std::size_t before = m_message.getReadPosition();
    std::wstring value = m_message.readWString();
    return advanced(before) ? value : std::wstring{};
}

bool HostMessageReader::check(const char* handler) const
{
    if (!m_valid)
        tamsic::util::log(tamsic::util::LogLevel::Error, handler, L" - dropped a cut or malformed message");
    return m_valid;
}

} // namespace qv
