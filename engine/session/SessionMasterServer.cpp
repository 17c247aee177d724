#include "engine/session/Session.h"

#include "engine/core/Exception.h"
#include "engine/core/Log.h"
#include "engine/core/TextConversion.h"
#include "engine/network/NetworkMC.h"
#include "engine/network/NetworkPeer.h"

// A public game's upkeep on the master server: its row of the "Games" table and the facilitator connection.

namespace tamsic::session {

using network::NetworkAddress;
using network::NetworkMC;
using network::UNASSIGNED_NETWORK_ADDRESS;
using namespace tamsic::util;

namespace {

constexpr float MASTER_SERVER_REFRESH_SECONDS = 10.0f;
// A changed player count is listed at the next update, but no sooner than this after the row was last
// written: players joining and leaving at will make the host write to the master server at most once a
// second.
constexpr float MASTER_SERVER_SOONEST_SECONDS = 1.0f;

} // namespace

void Session::registerPublicServer(const std::vector<NetworkAddress>& masterServers)
{
    m_masterServers = masterServers;
    m_masterServerTimer = 0.0f;
    if (m_masterServers.empty()) {
        // Nothing to dial: the game is open to those who know its address, but it is listed nowhere.
        m_masterServerClient.reset();
        log(LogLevel::Warning, L"Session::registerPublicServer() - no master server is set: the game is not listed");
        return;
    }
    createMasterServerClient();
}

void Session::createMasterServerClient()
{
    m_masterServerClient.reset();
    try {
        m_masterServerClient = std::make_shared<NetworkMC>(m_masterServers);
    } catch (const Exception& error) {
        log(LogLevel::Error, L"Session::registerPublicServer: Could not setup master server connection ", std::string(error.what()));
    }
}

void Session::updateMasterServerConnection(float seconds)
{
    if (!m_masterServerClient)
        return;
    switch (m_masterServerClient->update()) {
    case NetworkMC::STATUS_ACCEPTED: {
        log(LogLevel::Debug, L"Session::updateMasterServerConnection() - connected to master server, registering");
        updateMasterServerData();
        const NetworkAddress server = m_masterServerClient->getServerAddress();
        if (server == UNASSIGNED_NETWORK_ADDRESS)
            return;
        m_facilitator.host = server.host;
        connectFacilitator();
        return;
    }
    case NetworkMC::STATUS_CONNECTED:
        m_masterServerTimer += seconds;
        if (m_masterServerTimer > MASTER_SERVER_REFRESH_SECONDS) {
            m_masterServerTimer = 0.0f;
            // The row is written only while the facilitator knows us; one that was out of reach is tried again.
            connectFacilitator();
            updateMasterServerData();
        } else if (isListedCountStale() && m_masterServerTimer >= MASTER_SERVER_SOONEST_SECONDS) {
            // A browser's next list shows the game as it is, not as it was at the last upkeep.
            updateMasterServerData();
        }
        return;
    case NetworkMC::STATUS_ALL_FAILED:
        log(LogLevel::Debug, L"Session::updateMasterServerConnection() - Master server connection failed,trying to reconnect");
        masterServerConnectionFailed.emit();
        createMasterServerClient();
        return;
    case NetworkMC::STATUS_LOST:
        log(LogLevel::Debug, L"Session::updateMasterServerConnection() - Master server connection lost, trying to reconnect");
        masterServerConnectionLost.emit();
        createMasterServerClient();
        return;
    default:
        return;
    }
}

void Session::connectFacilitator()
{
    if (m_facilitator == UNASSIGNED_NETWORK_ADDRESS || !m_peer || m_facilitatorDialling || m_peer->isConnected(m_facilitator))
        return;
    log(LogLevel::Debug, L"Session::create() - connecting to facilitator ", m_facilitator.host, L" ", m_facilitator.port);
    m_facilitatorDialling = m_peer->connect(m_facilitator, "", UNASSIGNED_NETWORK_ADDRESS);
    if (!m_facilitatorDialling)
        reportFacilitatorUnreachable();
}

void Session::onFacilitatorConnected(const network::NetworkMessage& message)
{
    if (message.getSender() != m_facilitator)
        return;
    m_facilitatorDialling = false;
    m_facilitatorFailureReported = false;
    log(LogLevel::Info, L"Connected to facilitator: ", m_facilitator);
    // Listed at once rather than at the next upkeep.
    updateMasterServerData();
}

void Session::onFacilitatorConnectionFailed(const network::NetworkMessage& message)
{
    if (message.getSender() != m_facilitator)
        return;
    m_facilitatorDialling = false;
    reportFacilitatorUnreachable();
}

void Session::reportFacilitatorUnreachable()
{
    const LogLevel level = m_facilitatorFailureReported ? LogLevel::Debug : LogLevel::Warning;
    m_facilitatorFailureReported = true;
    log(level, L"Session - the punch-through facilitator at ", m_facilitator,
        L" cannot be reached: the game is listed on the master server once it is (the master server's address with "
        L"the punch-through port of the game rules)");
}

void Session::updateMasterServerData()
{
    if (!m_peer || !m_masterServerClient || !m_peer->isConnected(m_facilitator))
        return;
    Properties row;
    if (m_propertiesCallback)
        m_propertiesCallback(row);
    const NetworkAddress external = m_peer->getExternalAddressFor(m_facilitator);
    logTopic(LogLevel::Debug, "nat", L"Session::updateMasterServerData() - external ip: ", external);
    row["ping"] = std::to_string(m_masterServerClient->getPing());
    row["port"] = std::to_string(external.port);
    row["version"] = std::to_string(m_version);
    row["name"] = wideToUtf8(m_sessionName);
    const std::int32_t players = getPlayerCount();
    row["numPlayers"] = std::to_string(players);
    row["maxNumPlayers"] = std::to_string(m_maxPlayers);
    try {
        m_masterServerClient->registerGame(row);
        m_listedPlayerCount = players;
        // Whatever wrote the row (the upkeep, the master server's welcome, the facilitator's), the
        // next changed count waits its second from here.
        m_masterServerTimer = 0.0f;
    } catch (const Exception& error) {
        log(LogLevel::Warning, L"Session::updateMasterServerData() - ", std::string(error.what()));
    }
}

bool Session::isListedCountStale() const
{
    return m_listedPlayerCount != getPlayerCount() && m_peer && m_peer->isConnected(m_facilitator);
}

} // namespace tamsic::session
