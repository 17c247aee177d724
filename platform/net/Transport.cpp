#include "platform/net/Transport.h"

#include "platform/net/TransportImpl.h"

namespace platform::net {

Transport::Transport() : m_impl(std::make_unique<TransportImpl>()) {}
Transport::~Transport() = default;

bool Transport::startup(std::uint32_t maxConnections, std::uint16_t port) { return m_impl->startup(maxConnections, port); }
bool Transport::isActive() const { return m_impl->isActive(); }
void Transport::shutdown(std::uint32_t blockMs) { m_impl->shutdown(blockMs); }
void Transport::shutdownSilently() { m_impl->shutdownSilently(); }
void Transport::setMaximumIncomingConnections(std::uint32_t count) { m_impl->setMaximumIncomingConnections(count); }
void Transport::setIncomingPassword(const std::string& password) { m_impl->setIncomingPassword(password); }
void Transport::setFacilitator(bool enabled) { m_impl->setFacilitator(enabled); }

bool Transport::connect(const std::string& host, std::uint16_t port, const std::string& password)
{
    return m_impl->connect(host, port, password);
}

bool Transport::natConnect(const std::string& host, std::uint16_t port, const std::string& password, const Endpoint& facilitator)
{
    return m_impl->natConnect(host, port, password, facilitator);
}

void Transport::closeConnection(const Endpoint& remote, bool notify) { m_impl->closeConnection(remote, notify); }

bool Transport::send(const std::uint8_t* data, std::size_t length, Reliability reliability, std::uint8_t channel,
    const Endpoint& remote, bool broadcast)
{
    return m_impl->send(data, length, reliability, channel, remote, broadcast);
}

void Transport::service() { m_impl->service(); }
std::optional<Packet> Transport::receive() { return m_impl->receive(); }

bool Transport::ping(const std::string& host, std::uint16_t port, bool onlyIfAccepting)
{
    return m_impl->ping(host, port, onlyIfAccepting);
}

bool Transport::setOfflinePingResponse(const std::uint8_t* data, std::size_t length)
{
    return m_impl->setOfflinePingResponse(data, length);
}

bool Transport::isConnected(const Endpoint& remote) const { return m_impl->isConnected(remote); }
int Transport::getConnectionIndex(const Endpoint& remote) const { return m_impl->getConnectionIndex(remote); }
Endpoint Transport::getAddressFromIndex(int index) const { return m_impl->getAddressFromIndex(index); }
std::uint32_t Transport::numberOfConnections() const { return m_impl->numberOfConnections(); }
int Transport::getAveragePing(const Endpoint& remote) const { return m_impl->getAveragePing(remote); }
std::size_t Transport::getQueuedBytes(const Endpoint& remote) const { return m_impl->getQueuedBytes(remote); }
std::size_t Transport::getQueuedBytes() const { return m_impl->getQueuedBytes(); }
Endpoint Transport::getInternalAddress() const { return m_impl->getInternalAddress(); }
Endpoint Transport::getExternalAddress(const Endpoint& remote) const { return m_impl->getExternalAddress(remote); }

} // namespace platform::net
