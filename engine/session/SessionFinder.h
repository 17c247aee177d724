#pragma once

#include "engine/core/Signal.h"
#include "engine/core/Timer.h"
#include "engine/network/NetworkAddress.h"
#include "engine/network/NetworkMessage.h"
#include "engine/session/SessionInfo.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tamsic::network {
class NetworkMC;
class NetworkPeer;
} // namespace tamsic::network

namespace tamsic::session {

// The server browser: LAN sessions found by a broadcast ping and their pong data, public sessions
// read from the master server's games table. Listed sessions are pinged every 3 s; LAN sessions
// that stop answering are dropped. Every change is told through the signals.
class SessionFinder {
public:
    using SessionList = std::vector<SessionInfo>;

    explicit SessionFinder(std::uint32_t version);
    ~SessionFinder();
    SessionFinder(const SessionFinder&) = delete;
    SessionFinder& operator=(const SessionFinder&) = delete;

    util::Signal<> publicSessionsCleared;
    util::Signal<const SessionList&> publicSessionsUpdated;
    util::Signal<const SessionInfo&> sessionFound;
    util::Signal<const SessionInfo&> sessionLost;
    util::Signal<const SessionInfo&> sessionUpdated;

    void setLanPort(std::int32_t port) { m_lanPort = port; }
    std::int32_t getLanPort() const { return m_lanPort; }
    void setLanSearchDelay(float seconds);
    void setMasterServerSearchDelay(float seconds);
    void setMasterServers(const std::vector<network::NetworkAddress>& masterServers);
    void createMasterServerClient();
    // Starts or stops the LAN or Internet search.
    enum class Search : std::uint8_t { Stop, Start };
    void searchLan(Search search);
    void searchPublic(Search search);
    void update(float seconds);

    const SessionList& getPublicSessions() const { return m_publicSessions; }
    const SessionList& getLanSessions() const { return m_lanSessions; }
    void clearSessions();
    // The master server last connected to, which also introduces players to its public games; it
    // stays known after the finder has let that connection go.
    network::NetworkAddress getFacilitatorAddress() const { return m_facilitator; }
    std::int32_t getBuildVersion() const { return m_buildVersion; }

private:
    void createPeer();
    void pingLan(std::int32_t port);
    // Asks for a fresh list in this round, making a client when there is none.
    void connectMasterServer();
    bool makeMasterServerClient();
    void dropMasterServerClient();
    void failPublicSearch();
    void updateMasterServerClient();
    void pingSessions();
    void onPong(const network::NetworkMessage& message);
    void rebuildPublicSessions();

    std::shared_ptr<network::NetworkMC> m_masterServerClient;
    std::shared_ptr<network::NetworkPeer> m_peer;
    util::Timer m_masterServerTimer;
    util::Timer m_lanTimer;
    bool m_listRequested = false;
    // The server information is asked for at most once per search round.
    bool m_serverInfoRequested = false;
    float m_pingTimer = 0.0f;
    const std::uint32_t m_version;
    std::vector<network::NetworkAddress> m_masterServers;
    network::NetworkAddress m_facilitator = network::UNASSIGNED_NETWORK_ADDRESS;
    std::int32_t m_lanPort = -1;
    std::int32_t m_buildVersion = 0;
    SessionList m_publicSessions;
    SessionList m_lanSessions;
};

} // namespace tamsic::session
