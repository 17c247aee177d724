#include "engine/network/BitStream.h"

#include <algorithm>
#include <cstring>

namespace tamsic::network {

namespace {

// Enough for most messages in one step, so a fresh stream rarely grows twice.
constexpr std::size_t MIN_CAPACITY = 64;

} // namespace

void BitStream::grow(std::size_t bytes, std::size_t keep)
{
    const std::size_t capacity = std::max({bytes, MIN_CAPACITY, m_capacity * 2});
    std::unique_ptr<std::uint8_t[]> storage = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
    if (keep > 0)
        std::memcpy(storage.get(), m_storage.get(), keep);
    m_storage = std::move(storage);
    m_capacity = capacity;
}

void BitStream::prepareWrite(std::size_t extra)
{
    const std::size_t size = getByteSize();
    if (m_view == nullptr) {
        if (size + extra > m_capacity)
            grow(size + extra, size);
        return;
    }
    if (size + extra > m_capacity)
        grow(size + extra, 0);
    std::memcpy(m_storage.get(), m_view, size);
    m_view = nullptr;
}

void BitStream::writeBit(bool bit)
{
    prepareWrite(1);
    const std::size_t offset = m_bitsWritten % 8;
    std::uint8_t& last = m_storage[m_bitsWritten / 8];
    if (offset == 0)
        last = 0;
    if (bit)
        last |= static_cast<std::uint8_t>(0x80u >> offset);
    ++m_bitsWritten;
}

void BitStream::writeByte(std::uint8_t byte)
{
    prepareWrite(1);
    const std::size_t offset = m_bitsWritten % 8;
    const std::size_t index = m_bitsWritten / 8;
    if (offset == 0) {
        m_storage[index] = byte;
    } else {
        m_storage[index] |= static_cast<std::uint8_t>(byte >> offset);
        m_storage[index + 1] = static_cast<std::uint8_t>(byte << (8 - offset));
    }
    m_bitsWritten += 8;
}

void BitStream::writeBytesGrowing(const std::uint8_t* data, std::size_t count)
{
    if (count == 0)
        return;
    if (m_bitsWritten % 8 != 0) {
        for (std::size_t i = 0; i < count; ++i)
            writeByte(data[i]);
        return;
    }
    prepareWrite(count);
    std::memcpy(m_storage.get() + m_bitsWritten / 8, data, count);
    m_bitsWritten += count * 8;
}

void BitStream::assign(const std::uint8_t* data, std::size_t count)
{
    m_view = nullptr;
    m_bitsWritten = 0;
    m_readPosition = 0;
    writeBytes(data, count);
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

bool BitStream::readBytesUnaligned(std::uint8_t* out, std::size_t count)
{
    if (getBitsLeft() / 8 < count) {
        if (count > 0)
            std::memset(out, 0, count);
        return false;
    }
    for (std::size_t i = 0; i < count; ++i)
        readByte(out[i]);
    return true;
}

} // namespace tamsic::network
