#pragma once

#include "engine/network/MessagePayload.h"
#include "engine/network/NetworkAddress.h"
#include "platform/net/Endpoint.h"
#include "platform/net/PacketBytes.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace tamsic::network {

// Whether writeBytes() puts the block's length (32 bits) before it, as readBytes() expects, or writes
// the bare bytes (read back with readRaw() or as part of a larger record).
enum class LengthPrefix : std::uint8_t { None, Int32 };

// One message between two processes: an id (the hash of its name), the sender, two time stamps and a
// payload of typed values packed without alignment. Copies share one payload, and with it one read
// and write position. Reads past the end yield 0 / false / empty and leave the read position alone.
class NetworkMessage {
public:
    // With data and length > 0 the payload starts as a copy of those bytes; otherwise it is empty.
    explicit NetworkMessage(std::uint32_t id = 0, std::uint32_t senderTime = 0, std::uint32_t receiveTime = 0,
        const std::uint8_t* data = nullptr, std::size_t length = 0);
    // The payload is length bytes at offset of a received packet, read in place; the message keeps the packet.
    NetworkMessage(std::uint32_t id, std::uint32_t senderTime, std::uint32_t receiveTime, platform::net::PacketBytes&& bytes,
        std::size_t offset, std::size_t length);

    std::uint32_t getId() const { return m_id; }
    // The sender's text is made on the first ask: most messages are handled without it.
    const NetworkAddress& getSender() const;
    void setSender(const NetworkAddress& sender);
    void setSender(const platform::net::Endpoint& sender)
    {
        m_senderEndpoint = sender;
        m_senderPending = true;
    }
    std::uint32_t getSenderTime() const { return m_senderTime; }
    std::uint32_t getReceiveTime() const { return m_receiveTime; }

    // Inline, as they are asked of every message sent and received.
    std::size_t getDataSize() const { return m_payload->getStream().getByteSize(); }
    const std::uint8_t* getData() const { return m_payload->getStream().getData(); }
    void setReadPosition(std::size_t bitOffset) const { m_payload->getStream().setReadPosition(bitOffset); }
    // Inline too: a record reader asks it what is left of a message before it reads a list's elements.
    std::size_t getReadPosition() const { return m_payload->getStream().getReadPosition(); }

    void writeInt8(std::int32_t value);
    void writeInt16(std::int32_t value);
    void writeInt32(std::int32_t value);
    void writeFloat(float value);
    void writeBool(bool value);
    void writeString(const std::string& text);
    void writeWString(const std::wstring& text);
    void writeBytes(const void* data, std::size_t length, LengthPrefix prefix)
    {
        if (prefix == LengthPrefix::Int32)
            writeInt32(static_cast<std::int32_t>(length));
        m_payload->getStream().writeBytes(static_cast<const std::uint8_t*>(data), length);
    }
    void writeAddress(const NetworkAddress& address);

    std::int8_t readInt8() const;
    std::int16_t readInt16() const;
    std::int32_t readInt32() const;
    float readFloat() const;
    bool readBool() const;
    // The same reads, saying whether the value was there whole; past the end the value is 0 / false.
    // Inline, as a record reads every number of a message through them.
    bool tryRead(std::int8_t& value) const { return readLittleEndian(value); }
    bool tryRead(std::int16_t& value) const { return readLittleEndian(value); }
    bool tryRead(std::int32_t& value) const { return readLittleEndian(value); }
    bool tryRead(float& value) const { return readLittleEndian(value); }
    bool tryRead(bool& value) const { return m_payload->getStream().readBit(value); }
    std::string readString() const;
    std::wstring readWString() const;
    // Reads a 32-bit length, then that many bytes; a length of 0 or less, or one longer than what is
    // left, gives an empty block.
    std::vector<std::uint8_t> readBytes() const;
    // Exactly count bytes with no length before them; false (and zeros) when fewer are left.
    bool readRaw(void* buffer, std::size_t count) const;
    NetworkAddress readAddress() const;

private:
    // A value of sizeof(Value) bytes, as tryRead gives it.
    template <typename Value>
    bool readLittleEndian(Value& value) const
    {
        std::uint8_t bytes[sizeof(Value)] = {};
        const bool whole = m_payload->getStream().readBytes(bytes, sizeof(Value));
        std::uint32_t raw = 0;
        for (std::size_t i = 0; i < sizeof(Value); ++i)
            raw |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
        if constexpr (std::is_floating_point_v<Value>)
            value = std::bit_cast<Value>(raw);
        else
            value = static_cast<Value>(raw);
        return whole;
    }
    void writeUInt(std::size_t bytes, std::uint32_t value);
    // Reads a 32-bit count of units of unitBytes each; positive only when that many bytes are left.
    std::int32_t readCount(std::size_t unitBytes) const;

    MessagePayload::Ref m_payload;
    std::uint32_t m_id;
    // Empty until a sender is set or its text asked for, so a message handled without it makes no text.
    mutable std::optional<NetworkAddress> m_sender;
    platform::net::Endpoint m_senderEndpoint;
    mutable bool m_senderPending = false;
    std::uint32_t m_senderTime;
    std::uint32_t m_receiveTime;
};

} // namespace tamsic::network
