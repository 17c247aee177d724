#include "engine/network/BitStream.h"

#include <cstring>

namespace tamsic::network {

BitStream::BitStream(std::vector<std::uint8_t> storage) : m_bytes(std::move(storage))
{
    m_bytes.clear();
}

std::vector<std::uint8_t> BitStream::releaseStorage()
{
    std::vector<std::uint8_t> storage = std::move(m_bytes);
    storage.clear();
    m_bytes.clear();
    m_view = nullptr;
    m_bitsWritten = 0;
    m_readPosition = 0;
    return storage;
}

void BitStream::own()
{
    if (m_view == nullptr)
        return;
    m_bytes.assign(m_view, m_view + getByteSize());
    m_view = nullptr;
}

void BitStream::writeBit(bool bit)
{
    own();
    const std::size_t offset = m_bitsWritten % 8;
    if (offset == 0)
        m_bytes.push_back(0);
    if (bit)
        m_bytes.back() |= static_cast<std::uint8_t>(0x80u >> offset);
    ++m_bitsWritten;
}

void BitStream::writeByte(std::uint8_t byte)
{
    own();
    const std::size_t offset = m_bitsWritten % 8;
    if (offset == 0) {
        m_bytes.push_back(byte);
    } else {
        m_bytes.back() |= static_cast<std::uint8_t>(byte >> offset);
        m_bytes.push_back(static_cast<std::uint8_t>(byte << (8 - offset)));
    }
    m_bitsWritten += 8;
}

void BitStream::writeBytes(const std::uint8_t* data, std::size_t count)
{
    if (count == 0)
        return;
    own();
    if (m_bitsWritten % 8 == 0) {
        m_bytes.insert(m_bytes.end(), data, data + count);
        m_bitsWritten += count * 8;
        return;
    }
    for (std::size_t i = 0; i < count; ++i)
        writeByte(data[i]);
}

void BitStream::assign(const std::uint8_t* data, std::size_t count)
{
    m_view = nullptr;
    m_bytes.assign(data, data + count);
    m_bitsWritten = count * 8;
    m_readPosition = 0;
}

void BitStream::view(const std::uint8_t* data, std::size_t count)
{
    m_bytes.clear();
    m_view = count > 0 ? data : nullptr;
    m_bitsWritten = count * 8;
    m_readPosition = 0;
}

bool BitStream::readBit(bool& bit)
{
    bit = false;
    if (getBitsLeft() < 1)
        return false;
    bit = (getData()[m_readPosition / 8] & (0x80u >> (m_readPosition % 8))) != 0;
    ++m_readPosition;
    return true;
}

bool BitStream::readByte(std::uint8_t& byte)
{
    byte = 0;
    if (getBitsLeft() < 8)
        return false;
    const std::size_t index = m_readPosition / 8;
    const std::size_t offset = m_readPosition % 8;
    const std::uint8_t* bytes = getData();
    if (offset == 0)
        byte = bytes[index];
    else
        byte = static_cast<std::uint8_t>((bytes[index] << offset) | (bytes[index + 1] >> (8 - offset)));
    m_readPosition += 8;
    return true;
}

bool BitStream::readBytes(std::uint8_t* out, std::size_t count)
{
    if (getBitsLeft() / 8 < count) {
        if (count > 0)
            std::memset(out, 0, count);
        return false;
    }
    if (m_readPosition % 8 == 0) {
        if (count > 0)
            std::memcpy(out, getData() + m_readPosition / 8, count);
        m_readPosition += count * 8;
        return true;
    }
    for (std::size_t i = 0; i < count; ++i)
        readByte(out[i]);
    return true;
}

} // namespace tamsic::network
