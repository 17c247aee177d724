#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

struct _ENetPacket;

namespace platform::net {

// A packet the caller fills in place before Transport::send takes it: the bytes are written straight
// into the transport's own buffer. One not sent is released with this object. Everything but the
// release is inline, as a packet is made, filled and handed over once per message.
class OutgoingPacket {
public:
    OutgoingPacket() = default;
    ~OutgoingPacket()
    {
        if (m_packet != nullptr)
            destroy();
    }

    OutgoingPacket(OutgoingPacket&& other) noexcept
        : m_packet(std::exchange(other.m_packet, nullptr))
        , m_data(std::exchange(other.m_data, nullptr))
        , m_size(std::exchange(other.m_size, 0))
    {
    }
    OutgoingPacket& operator=(OutgoingPacket&& other) noexcept;
    OutgoingPacket(const OutgoingPacket&) = delete;
    OutgoingPacket& operator=(const OutgoingPacket&) = delete;

    explicit operator bool() const { return m_packet != nullptr; }
    std::uint8_t* data() { return m_data; }
    std::size_t size() const { return m_size; }

private:
    friend class Transport;
    OutgoingPacket(_ENetPacket* packet, std::uint8_t* data, std::size_t size) : m_packet(packet), m_data(data), m_size(size) {}
    _ENetPacket* release()
    {
        m_data = nullptr;
        m_size = 0;
        return std::exchange(m_packet, nullptr);
    }
    void destroy();

    _ENetPacket* m_packet = nullptr;
    std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
};

} // namespace platform::net
