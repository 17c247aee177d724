/*
 * Packs typed values into a message's bit stream and reads them back. Numbers are little-endian
 * and go through writeUInt() and readLittleEndian(); strings and blocks have a 32-bit count in
 * front, which readCount() checks before memory is reserved. Nothing in the payload marks a
 * value's type, so a reader must ask for the same types in the order they were written. Reading is
 * const but moves the position shared by all copies of the message.
 */
#include "engine/network/NetworkMessage.h"

#include "engine/core/TextConversion.h"
#include "engine/network/AddressConversion.h"
#include "engine/network/MessagePayload.h"

#include <bit>
#include <cstring>
#include <type_traits>

namespace tamsic::network {

NetworkMessage::NetworkMessage(std::uint32_t id, std::uint32_t senderTime, std::uint32_t receiveTime,
    const std::uint8_t* data, std::size_t length)
    : m_payload(MessagePayload::make())
    , m_id(id)
    , m_senderTime(senderTime)
    , m_receiveTime(receiveTime)
{
    if (data != nullptr && length > 0)
        m_payload->getStream().assign(data, length);
}

NetworkMessage::NetworkMessage(std::uint32_t id, std::uint32_t senderTime, std::uint32_t receiveTime,
    platform::net::PacketBytes&& bytes, std::size_t offset, std::size_t length)
    : m_payload(MessagePayload::make())
    , m_id(id)
    , m_senderTime(senderTime)
    , m_receiveTime(receiveTime)
{
    m_payload->adopt(std::move(bytes), offset, length);
}

// Converts a pending endpoint once and keeps the text. Without a sender it returns a static empty
// address, so the reference is valid in that case too.
const NetworkAddress& NetworkMessage::getSender() const
{
    static const NetworkAddress NO_SENDER;
    if (m_senderPending) {
        m_sender = toNetworkAddress(m_senderEndpoint);
        m_senderPending = false;
    }
    return m_sender ? *m_sender : NO_SENDER;
}

void NetworkMessage::setSender(const NetworkAddress& sender)
{
    m_sender = sender;
    // Without this, an endpoint set earlier would overwrite the new text at the next getSender().
    m_senderPending = false;
}

// Takes at most 4 bytes, the size of the buffer. For example, writeInt16(-2) arrives as 0xFFFFFFFE
// and writes FE, then FF.
void NetworkMessage::writeUInt(std::size_t bytes, std::uint32_t value)
{
    // Little-endian into a block first, so that a value at a byte boundary is copied in at once.
    std::uint8_t buffer[4] = {};
    for (std::size_t i = 0; i < bytes; ++i)
        buffer[i] = static_cast<std::uint8_t>(value >> (8 * i));
    m_payload->getStream().writeBytes(buffer, bytes);
}

// Higher bits are cut off without notice: writeInt8(300), which is 0x12C, stores 0x2C, or 44.
void NetworkMessage::writeInt8(std::int32_t value) { writeUInt(1, static_cast<std::uint32_t>(value)); }
void NetworkMessage::writeInt16(std::int32_t value) { writeUInt(2, static_cast<std::uint32_t>(value)); }
void NetworkMessage::writeInt32(std::int32_t value) { writeUInt(4, static_cast<std::uint32_t>(value)); }
void NetworkMessage::writeFloat(float value) { writeUInt(4, std::bit_cast<std::uint32_t>(value)); }
// Takes a single bit, so the values after it may start inside a byte.
void NetworkMessage::writeBool(bool value) { m_payload->getStream().writeBit(value); }

// The text "abc" becomes 03 00 00 00 followed by its three bytes, with no terminator.
void NetworkMessage::writeString(const std::string& text)
{
    writeInt32(static_cast<std::int32_t>(text.size()));
    writeBytes(text.data(), text.size(), LengthPrefix::None);
}

void NetworkMessage::writeWString(const std::wstring& text)
{
    // The count is in UTF-16 units, not in wchar_t, so that it is the same whatever the size of
    // wchar_t. A character beyond U+FFFF counts as 2 and takes 4 bytes.
    const std::u16string units = tamsic::util::toUtf16(text);
    writeInt32(static_cast<std::int32_t>(units.size()));
    for (const char16_t unit : units)
        writeUInt(2, unit);
}

void NetworkMessage::writeAddress(const NetworkAddress& address)
{
    writeString(address.host);
    writeInt32(address.port);
}

namespace {

// Drops the information whether the value was there; a caller that must tell a real 0 from a
// missing value uses tryRead().
template <typename Value>
Value readOrZero(const NetworkMessage& message)
{
    Value value{};
    static_cast<void>(message.tryRead(value));
    return value;
}

} // namespace

std::int8_t NetworkMessage::readInt8() const { return readOrZero<std::int8_t>(*this); }
std::int16_t NetworkMessage::readInt16() const { return readOrZero<std::int16_t>(*this); }
std::int32_t NetworkMessage::readInt32() const { return readOrZero<std::int32_t>(*this); }
float NetworkMessage::readFloat() const { return readOrZero<float>(*this); }
bool NetworkMessage::readBool() const { return readOrZero<bool>(*this); }

std::int32_t NetworkMessage::readCount(std::size_t unitBytes) const
{
    BitStream& stream = m_payload->getStream();
    const std::size_t start = stream.getReadPosition();
    std::int32_t count = 0;
    // A count of zero or less stays consumed, so reading goes on behind its four bytes.
    if (!readLittleEndian(count) || count <= 0)
        return 0;
    // Checked before anything is reserved: a count from a peer must fit in what the payload still holds.
    if (static_cast<std::uint64_t>(count) * unitBytes > stream.getBitsLeft() / 8) {
        // Goes back to before the count, so a failed read leaves the position alone. With 19 whole
        // bytes left, a count of 10 two-byte units needs 20 and ends here.
        stream.setReadPosition(start);
        return 0;
    }
    return count;
}

std::string NetworkMessage::readString() const
{
    const std::int32_t count = readCount(1);
    std::string text(static_cast<std::size_t>(count), '\0');
    if (count > 0)
        m_payload->getStream().readBytes(reinterpret_cast<std::uint8_t*>(text.data()), text.size());
    return text;
}

std::wstring NetworkMessage::readWString() const
{
    const std::int32_t count = readCount(2);
    std::u16string units(static_cast<std::size_t>(count), u'\0');
    // readCount() has made sure that the units are all there, so the result of the single reads
    // can be ignored.
    for (char16_t& unit : units) {
        std::int16_t value = 0;
        static_cast<void>(readLittleEndian(value));
        // The cast restores the bits: 0xD83D is read as -10179 and becomes 0xD83D again.
        unit = static_cast<char16_t>(value);
    }
    return tamsic::util::fromUtf16(units);
}

std::vector<std::uint8_t> NetworkMessage::readBytes() const
{
    const std::int32_t count = readCount(1);
    std::vector<std::uint8_t> block(static_cast<std::size_t>(count));
    if (count > 0)
        m_payload->getStream().readBytes(block.data(), block.size());
    return block;
}

bool NetworkMessage::readRaw(void* buffer, std::size_t count) const
{
    return m_payload->getStream().readBytes(static_cast<std::uint8_t*>(buffer), count);
}

NetworkAddress NetworkMessage::readAddress() const
{
    NetworkAddress address;
    address.host = readString();
    address.port = readInt32();
    return address;
}

} // namespace tamsic::network
