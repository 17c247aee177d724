#include "engine/network/NetworkPeer.h"

#include "engine/core/Log.h"
#include "engine/network/ConnectionReason.h"
#include "engine/network/NetworkMessageNames.h"
#include "engine/network/NetworkPeerImpl.h"

namespace tamsic::network {

namespace {

using tamsic::util::LOG_TRACE;
using tamsic::util::log;

} // namespace

NetworkPeer::NetworkPeer() : m_impl(std::make_unique<NetworkPeerImpl>()) {}

NetworkPeer::~NetworkPeer()
{
    *m_alive = false;
    m_impl->shutdown();
    m_handlers.clear();
}

bool NetworkPeer::initialize(std::int32_t maxConnections, std::int32_t port, const std::string& password)
{
    return m_impl->initialize(maxConnections, port, password);
}

bool NetworkPeer::connect(const NetworkAddress& target, const std::string& password, const NetworkAddress& facilitator)
{
    return m_impl->connect(target, password, facilitator);
}

bool NetworkPeer::sendMessage(const NetworkAddress& address, const NetworkMessage& message, SendMode mode)
{
    return m_impl->send(&address, message, mode);
}

bool NetworkPeer::broadcastMessage(const NetworkMessage& message, SendMode mode) { return m_impl->send(nullptr, message, mode); }

void NetworkPeer::setPongMessage(const NetworkMessage& message) { m_impl->setPongData(message); }
void NetworkPeer::ping(const NetworkAddress& address) { m_impl->ping(address); }
void NetworkPeer::disconnect(const NetworkAddress& address) { m_impl->disconnect(address); }
bool NetworkPeer::isConnected(const NetworkAddress& address) const { return m_impl->isConnected(address); }
std::int32_t NetworkPeer::getConnectionIndex(const NetworkAddress& address) const { return m_impl->getConnectionIndex(address); }
NetworkAddress NetworkPeer::getInternalAddress() const { return m_impl->getInternalAddress(); }
NetworkAddress NetworkPeer::getExternalAddress() const { return m_impl->getExternalAddress(nullptr); }
NetworkAddress NetworkPeer::getExternalAddressFor(const NetworkAddress& address) const { return m_impl->getExternalAddress(&address); }

void NetworkPeer::addMessageHandler(std::uint32_t id, Handler handler)
{
    m_handlers[id] = std::make_shared<const Handler>(std::move(handler));
}

void NetworkPeer::update()
{
    const std::weak_ptr<bool> alive = m_alive;
    const bool stillHere = m_impl->receive([this, &alive](const NetworkMessage& message) {
        dispatch(message);
        // A handler that destroyed this peer has returned by now, so the flag is gone with it.
        return !alive.expired();
    });
    if (!stillHere)
        return;
    // What the handlers sent (replies above all) leaves now rather than a whole step later.
    m_impl->flush();
}

void NetworkPeer::dispatch(const NetworkMessage& message)
{
    logConnectionEvent(message);
    const auto found = m_handlers.find(message.getId());
    if (found == m_handlers.end()) {
        log(LOG_TRACE, L"NetworkPeer: no handler for message ", message.getId(), L" from ", message.getSender());
        return;
    }
    const std::shared_ptr<const Handler> handler = found->second;
    (*handler)(message);
}

void NetworkPeer::logConnectionEvent(const NetworkMessage& message)
{
    const std::uint32_t id = message.getId();
    const wchar_t* text = nullptr;
    if (id == msg::PeerConnected)
        text = L"NetworkPeer: A peer connected: ";
    else if (id == msg::ConnectionRequestAccepted)
        text = L"NetworkPeer: Connection request accepted! Connection:";
    else if (id == msg::ConnectionRequestFailed)
        text = reasonText(static_cast<ConnectionFailure>(message.readInt32()));
    else if (id == msg::ConnectionLost)
        text = reasonText(static_cast<ConnectionLoss>(message.readInt32()));
    if (text != nullptr)
        log(LOG_TRACE, text, message.getSender());
    message.setReadPosition(0);
}

} // namespace tamsic::network
