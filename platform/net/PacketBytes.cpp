/*
 * Keeps one pointer and size valid over two kinds of storage, an adopted ENet packet or an owned
 * vector, so readers need not know which of them holds the bytes.
 */
#include "platform/net/PacketBytes.h"

#include <enet/enet.h>

#include <utility>

namespace platform::net {

PacketBytes::PacketBytes(std::vector<std::uint8_t> bytes)
    : m_bytes(std::move(bytes)), m_data(m_bytes.data()), m_size(m_bytes.size())
{
}

PacketBytes& PacketBytes::operator=(PacketBytes&& other) noexcept
{
    if (this != &other) {
        if (m_packet != nullptr)
            release();
        m_packet = std::exchange(other.m_packet, nullptr);
        m_bytes = std::move(other.m_bytes);
        // A moved vector hands over its heap buffer, so the pointer taken from the other object
        // still points at the same bytes.
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

PacketBytes PacketBytes::adopt(ENetPacket* packet)
{
    PacketBytes bytes;
    bytes.m_packet = packet;
    bytes.m_data = packet->data;
    bytes.m_size = packet->dataLength;
    return bytes;
}

void PacketBytes::release()
{
    enet_packet_destroy(m_packet);
    m_packet = nullptr;
    m_data = nullptr;
    m_size = 0;
}

} // namespace platform::net
