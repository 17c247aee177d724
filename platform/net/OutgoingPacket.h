#pragma once

#include <cstddef>
#include <cstdint>

struct _ENetPacket;

namespace platform::net {

// A packet the caller fills in place before Transport::send takes it: the bytes are written straight
// into the transport's own buffer. One not sent is released with this object.
class OutgoingPacket {
public:
    OutgoingPacket() = default;
    ~OutgoingPacket();

    OutgoingPacket(OutgoingPacket&& other) noexcept;
    OutgoingPacket& operator=(OutgoingPacket&& other) noexcept;
    OutgoingPacket(const OutgoingPacket&) = delete;
    OutgoingPacket& operator=(const OutgoingPacket&) = delete;

    explicit operator bool() const { return m_packet != nullptr; }
    std::uint8_t* data();
    std::size_t size() const;

private:
    friend class Transport;
    explicit OutgoingPacket(_ENetPacket* packet) : m_packet(packet) {}
    _ENetPacket* release();

    _ENetPacket* m_packet = nullptr;
};

} // namespace platform::net
