#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

struct _ENetPacket;

namespace platform::net {

// The bytes of one packet the transport hands up: either the transport's own receive buffer, taken
// over without a copy, or bytes the transport made itself. Moving it moves the ownership.
class PacketBytes {
public:
    PacketBytes() = default;
    PacketBytes(std::vector<std::uint8_t> bytes);
    // Inline, as a packet is moved several times on its way up.
    ~PacketBytes()
    {
        if (m_packet != nullptr)
            release();
    }

    PacketBytes(PacketBytes&& other) noexcept
        : m_packet(std::exchange(other.m_packet, nullptr))
        , m_bytes(std::move(other.m_bytes))
        , m_data(std::exchange(other.m_data, nullptr))
        , m_size(std::exchange(other.m_size, 0))
    {
    }
    PacketBytes& operator=(PacketBytes&& other) noexcept;
    PacketBytes(const PacketBytes&) = delete;
    PacketBytes& operator=(const PacketBytes&) = delete;

    // Takes over a packet ENet received; it is released with this object.
    static PacketBytes adopt(_ENetPacket* packet);

    const std::uint8_t* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    std::uint8_t operator[](std::size_t index) const { return m_data[index]; }
    const std::uint8_t* begin() const { return m_data; }
    const std::uint8_t* end() const { return m_data + m_size; }

private:
    // Lets go of an adopted packet.
    void release();

    _ENetPacket* m_packet = nullptr;
    std::vector<std::uint8_t> m_bytes;
    const std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
};

} // namespace platform::net
