/*
 * Reads values from a private copy of a message, comparing the bits left with the bits needed
 * before it takes a value. m_position counts the bits consumed and has to advance by exactly what
 * the message's own read consumes, or later length checks go wrong. A refused read leaves
 * m_position where it was.
 */
#include "engine/session/PayloadReader.h"

namespace tamsic::session {

using network::NetworkMessage;

PayloadReader::PayloadReader(const NetworkMessage& message)
    : m_message(message)
    , m_sizeBits(static_cast<std::size_t>(message.getDataSize()) * 8)
{
    // The copy may carry the read position of the message it came from, while m_position starts at
    // 0.
    m_message.setReadPosition(0);
}

bool PayloadReader::readUInt8(std::uint8_t& value)
{
    if (getBitsLeft() < 8)
        return false;
    value = static_cast<std::uint8_t>(m_message.readInt8());
    m_position += 8;
    return true;
}

bool PayloadReader::readInt32(std::int32_t& value)
{
    if (getBitsLeft() < 32)
        return false;
    value = m_message.readInt32();
    m_position += 32;
    return true;
}

bool PayloadReader::readUInt32(std::uint32_t& value)
{
    std::int32_t raw = 0;
    if (!readInt32(raw))
        return false;
    value = static_cast<std::uint32_t>(raw);
    return true;
}

bool PayloadReader::readBool(bool& value)
{
    if (getBitsLeft() < 1)
        return false;
    // A bool takes one bit, so the values after it need not start on a byte boundary; that is why
    // positions are kept in bits.
    value = m_message.readBool();
    m_position += 1;
    return true;
}

bool PayloadReader::peekCount(std::int32_t& count)
{
    if (getBitsLeft() < 32)
        return false;
    count = m_message.readInt32();
    // Steps back, because readString and readWString of the message read the count again
    // themselves.
    m_message.setReadPosition(m_position);
    return true;
}

bool PayloadReader::readString(std::string& value, std::int32_t maxBytes)
{
    std::int32_t count = 0;
    if (!peekCount(count) || count < 0 || count > maxBytes)
        return false;
    // A count of 5 needs 32 + 40 = 72 bits. The count is known to be non-negative here, so the
    // cast cannot turn it into a huge size.
    const std::size_t bits = 32 + static_cast<std::size_t>(count) * 8;
    if (getBitsLeft() < bits)
        return false;
    value = m_message.readString();
    m_position += bits;
    return true;
}

bool PayloadReader::readWString(std::wstring& value, std::int32_t maxUnits)
{
    std::int32_t count = 0;
    if (!peekCount(count) || count < 0 || count > maxUnits)
        return false;
    // Each unit takes 16 bits in the payload, whatever the size of wchar_t: 3 units need 80 bits.
    const std::size_t bits = 32 + static_cast<std::size_t>(count) * 16;
    if (getBitsLeft() < bits)
        return false;
    value = m_message.readWString();
    m_position += bits;
    return true;
}

bool PayloadReader::readAddress(network::NetworkAddress& address)
{
    // A dotted address or host name; anything longer is not an address.
    constexpr std::int32_t MAX_HOST_BYTES = 255;
    std::int32_t port = 0;
    if (!readString(address.host, MAX_HOST_BYTES) || !readInt32(port))
        return false;
    address.port = port;
    return true;
}

bool PayloadReader::readBytes(void* out, std::size_t count)
{
    if (getBitsLeft() < count * 8)
        return false;
    m_message.setReadPosition(m_position);
    if (!m_message.readRaw(out, count))
        return false;
    m_position += count * 8;
    return true;
}

bool PayloadReader::readBlock(std::vector<std::uint8_t>& bytes)
{
    std::int32_t length = 0;
    if (!peekCount(length) || length < 0)
        return false;
    const std::size_t bits = 32 + static_cast<std::size_t>(length) * 8;
    if (getBitsLeft() < bits)
        return false;
    // Steps over the length, which peekCount left unread.
    m_message.readInt32();
    // Sized after the check against the bits left, so a length larger than the payload allocates
    // nothing.
    bytes.resize(static_cast<std::size_t>(length));
    if (length > 0)
        m_message.readRaw(bytes.data(), static_cast<std::size_t>(length));
    m_position += bits;
    return true;
}

} // namespace tamsic::session
