#include "engine/network/NetworkPeer.h"

#include "engine/core/Log.h"
#include "engine/network/ConnectionReason.h"
#include "engine/network/NetworkMessageNames.h"
#include "engine/network/NetworkPeerImpl.h"

namespace tamsic::network {

namespace {

using tamsic::util::LogLevel;
using tamsic::util::log;

} // namespace

NetworkPeer::NetworkPeer() : m_impl(std::make_unique<NetworkPeerImpl>()) {}

NetworkPeer::~NetworkPeer()
{
    m_dispatch->alive = false;
    m_impl->shutdown();
    // A handler that destroys the peer is still running: it stays until update() is done with it.
    if (m_dispatch->depth > 0) {
        for (auto& entry : m_handlers)
            m_dispatch->retired.push_back(std::move(entry.second));
    }
    m_handlers.clear();
    m_lastHandler = nullptr;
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
    std::unique_ptr<const Handler>& slot = m_handlers[id];
    // A handler may replace its own registration while it runs.
    if (slot != nullptr && m_dispatch->depth > 0)
        m_dispatch->retired.push_back(std::move(slot));
    slot = std::make_unique<const Handler>(std::move(handler));
    m_lastHandler = nullptr;
}

void NetworkPeer::update()
{
    // Held for the whole call, so it outlives a handler that destroys this peer.
    const std::shared_ptr<DispatchState> state = m_dispatch;
    struct Depth {
        DispatchState& m_state;
        explicit Depth(DispatchState& dispatching) : m_state(dispatching) { ++m_state.depth; }
        ~Depth()
        {
            if (--m_state.depth == 0)
                m_state.retired.clear();
        }
    } depth(*state);
    const bool stillHere = m_impl->receive([this, &state](const NetworkMessage& message) {
        dispatch(message);
        return state->alive;
    });
    if (!stillHere)
        return;
    // What the handlers sent (replies above all) leaves now rather than a whole step later.
    m_impl->flush();
}

void NetworkPeer::dispatch(const NetworkMessage& message)
{
    logConnectionEvent(message);
    const Handler* handler = findHandler(message.getId());
    if (handler == nullptr) {
        log(LogLevel::Trace, L"NetworkPeer: no handler for message ", message.getId(), L" from ", message.getSender());
        return;
    }
    // Replacing or dropping it while it runs retires it rather than destroying it.
    (*handler)(message);
}

const NetworkPeer::Handler* NetworkPeer::findHandler(std::uint32_t id)
{
    if (m_lastHandler != nullptr && m_lastHandlerId == id)
        return m_lastHandler;
    const auto found = m_handlers.find(id);
    if (found == m_handlers.end())
        return nullptr;
    m_lastHandlerId = id;
    m_lastHandler = found->second.get();
    return m_lastHandler;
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
    if (text == nullptr)
        return;
    log(LogLevel::Trace, text, message.getSender());
    // The handler reads the reason again.
    message.setReadPosition(0);
}

} // namespace tamsic::network
