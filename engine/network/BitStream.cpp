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

void BitStream::writeBytesGrowing(const std::uint8_t* data, std::size_t count)
{
    if (count == 0)
        return;
    prepareWrite(count);
    std::uint8_t* out = m_storage.get() + m_bitsWritten / 8;
    const std::size_t offset = m_bitsWritten % 8;
    m_bitsWritten += count * 8;
    if (offset == 0) {
        std::memcpy(out, data, count);
        return;
    }
    // Each byte ends the stored byte begun before it (its free bits are zeros) and begins the next. The
    // byte begun is carried to the next step in a register: read back from where it was just stored, it
    // would wait on that store every byte.
    std::uint8_t begun = out[0];
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t byte = data[i];
        out[i] = static_cast<std::uint8_t>(begun | (byte >> offset));
        begun = static_cast<std::uint8_t>(byte << (8 - offset));
    }
    out[count] = begun;
}

void BitStream::assign(const std::uint8_t* data, std::size_t count)
{
    m_view = nullptr;
    m_bitsWritten = 0;
    m_readPosition = 0;
    writeBytes(data, count);
}

bool BitStream::readPastEnd(std::uint8_t* out, std::size_t count)
{
    if (count > 0)
        std::memset(out, 0, count);
    return false;
}

} // namespace tamsic::network
