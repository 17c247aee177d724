#include "engine/network/NetworkMC.h"

#include "engine/core/Exception.h"
#include "engine/network/NetworkMCImpl.h"

namespace tamsic::network {

NetworkMC::NetworkMC(const std::vector<NetworkAddress>& hosts) : m_impl(std::make_unique<NetworkMCImpl>(hosts))
{
    if (!m_impl->connectToNextHost())
        throw tamsic::util::Exception("ConnectionFailed");
}

NetworkMC::~NetworkMC() = default;

std::int32_t NetworkMC::update() { return m_impl->update(); }
void NetworkMC::registerGame(const Row& columns) { m_impl->registerGame(columns); }
void NetworkMC::queryGames() { m_impl->queryGames(); }
void NetworkMC::queryServerInfo() { m_impl->queryServerInfo(); }
std::vector<NetworkMC::Row> NetworkMC::getGames() const { return m_impl->getGames(); }
std::int32_t NetworkMC::getBuildVersion() const { return m_impl->getBuildVersion(); }
NetworkAddress NetworkMC::getServerAddress() const { return m_impl->getServerAddress(); }
std::int32_t NetworkMC::getPing() const { return m_impl->getPing(); }

} // namespace tamsic::network
