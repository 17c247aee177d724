#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace tamsic::network {

// A string of bits without alignment: each byte enters most significant bit first, the stored form
// fills bytes from the top bit down and pads the last byte with zeros. Reads never pass the end:
// a read that needs more bits than are left fails, yields zeros and leaves the read position alone.
class BitStream {
public:
    BitStream() = default;

    // Empties the stream for its next use. Storage of up to keepCapacity bytes stays, so a reused
    // stream writes without allocating; larger storage is let go.
    void clear(std::size_t keepCapacity)
    {
        if (m_capacity > keepCapacity) {
            m_storage.reset();
            m_capacity = 0;
        }
        m_view = nullptr;
        m_bitsWritten = 0;
        m_readPosition = 0;
    }
    // Bytes the stream can hold before it grows.
    std::size_t getCapacity() const { return m_capacity; }

    void writeBit(bool bit);
    // Whole bytes at a byte boundary into room already there (most writes of a message) stay inline.
    void writeBytes(const std::uint8_t* data, std::size_t count)
    {
        if (m_view == nullptr && m_bitsWritten % 8 == 0 && count <= m_capacity - m_bitsWritten / 8) {
            if (count > 0)
                std::memcpy(m_storage.get() + m_bitsWritten / 8, data, count);
            m_bitsWritten += count * 8;
            return;
        }
        writeBytesGrowing(data, count);
    }

    // Inline too: a record reads each of its flags so.
    bool readBit(bool& bit)
    {
        bit = false;
        if (getBitsLeft() < 1)
            return false;
        bit = (getData()[m_readPosition / 8] & (0x80u >> (m_readPosition % 8))) != 0;
        ++m_readPosition;
        return true;
    }
    // Inline, off a byte boundary too: a message's numbers are read so, each a few bytes, and the
    // copy of a known count is then a few instructions.
    bool readBytes(std::uint8_t* out, std::size_t count)
    {
        if (count > getBitsLeft() / 8)
            return readPastEnd(out, count);
        const std::uint8_t* in = getData() + m_readPosition / 8;
        const std::size_t offset = m_readPosition % 8;
        m_readPosition += count * 8;
        if (offset == 0) {
            if (count > 0)
                std::memcpy(out, in, count);
            return true;
        }
        // Each byte is the end of one stored byte and the start of the next; the last of them is
        // there, since the bits read end inside it.
        for (std::size_t i = 0; i < count; ++i)
            out[i] = static_cast<std::uint8_t>((in[i] << offset) | (in[i + 1] >> (8 - offset)));
        return true;
    }

    // Replaces the contents with a copy of whole bytes as written bits.
    void assign(const std::uint8_t* data, std::size_t count);
    // Replaces the contents with bytes kept elsewhere, read in place (a received payload); the owner
    // keeps them alive for as long as the stream uses them. A write first copies them into the stream.
    void view(const std::uint8_t* data, std::size_t count)
    {
        m_view = count > 0 ? data : nullptr;
        m_bitsWritten = count * 8;
        m_readPosition = 0;
    }

    std::size_t getBitsWritten() const { return m_bitsWritten; }
    std::size_t getBitsLeft() const { return m_bitsWritten > m_readPosition ? m_bitsWritten - m_readPosition : 0; }
    std::size_t getReadPosition() const { return m_readPosition; }
    void setReadPosition(std::size_t bit) { m_readPosition = bit; }
    std::size_t getByteSize() const { return (m_bitsWritten + 7) / 8; }
    const std::uint8_t* getData() const { return m_view != nullptr ? m_view : m_storage.get(); }

private:
    void writeBytesGrowing(const std::uint8_t* data, std::size_t count);
    // Fewer bytes are left than a read asks for: zeros, the position left alone, and false.
    static bool readPastEnd(std::uint8_t* out, std::size_t count);
    // Makes a viewed stream its own, with room for at least extra more bytes.
    void prepareWrite(std::size_t extra);
    // Storage for at least bytes bytes, keeping the first `keep` of the current contents.
    void grow(std::size_t bytes, std::size_t keep);

    std::unique_ptr<std::uint8_t[]> m_storage;
    std::size_t m_capacity = 0;
    const std::uint8_t* m_view = nullptr;
    std::size_t m_bitsWritten = 0;
    std::size_t m_readPosition = 0;
};

} // namespace tamsic::network
