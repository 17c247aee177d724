/*
 * Holds the parts of packet ownership that call ENet or replace a packet already held.
 */
#include "platform/net/OutgoingPacket.h"

#include <enet/enet.h>

namespace platform::net {

OutgoingPacket& OutgoingPacket::operator=(OutgoingPacket&& other) noexcept
{
    // Without this test, moving a packet onto itself would destroy it.
    if (this != &other) {
        if (m_packet != nullptr)
            destroy();
        m_packet = std::exchange(other.m_packet, nullptr);
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

void OutgoingPacket::destroy()
{
    enet_packet_destroy(m_packet);
    m_packet = nullptr;
    m_data = nullptr;
    m_size = 0;
}

} // namespace platform::net
