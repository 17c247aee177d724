#include "platform/net/OutgoingPacket.h"

#include <enet/enet.h>

#include <utility>

namespace platform::net {

OutgoingPacket::~OutgoingPacket()
{
    if (m_packet != nullptr)
        enet_packet_destroy(m_packet);
}

OutgoingPacket::OutgoingPacket(OutgoingPacket&& other) noexcept : m_packet(std::exchange(other.m_packet, nullptr)) {}

OutgoingPacket& OutgoingPacket::operator=(OutgoingPacket&& other) noexcept
{
    if (this != &other) {
        if (m_packet != nullptr)
            enet_packet_destroy(m_packet);
        m_packet = std::exchange(other.m_packet, nullptr);
    }
    return *this;
}

std::uint8_t* OutgoingPacket::data() { return m_packet != nullptr ? m_packet->data : nullptr; }

std::size_t OutgoingPacket::size() const { return m_packet != nullptr ? m_packet->dataLength : 0; }

_ENetPacket* OutgoingPacket::release() { return std::exchange(m_packet, nullptr); }

} // namespace platform::net
