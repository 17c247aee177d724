#pragma once

#include "engine/network/NetworkMC.h"
#include "platform/net/DatabaseTable.h"
#include "platform/net/Transport.h"

#include <memory>
#include <optional>

namespace tamsic::network {

class NetworkMCImpl {
public:
    explicit NetworkMCImpl(std::vector<NetworkAddress> hosts);
    ~NetworkMCImpl();

    bool connectToNextHost();
    std::int32_t update();
    void registerGame(const NetworkMC::Row& columns);
    void queryGames();
    void queryServerInfo();

    const std::vector<NetworkMC::Row>& getGames() const { return m_games; }
    std::int32_t getBuildVersion() const { return m_buildVersion; }
    NetworkAddress getServerAddress() const;
    std::int32_t getPing() const;

private:
    bool connect(const NetworkAddress& host);
    void requireConnected() const;
    void send(const std::vector<std::uint8_t>& request);
    // Returns true when the table was the games table.
    bool handleTable(const platform::net::PacketBytes& data);
    void readServerInfo(const platform::net::DatabaseTable& table, int column);
    void readGames(const platform::net::DatabaseTable& table);
    // A status code to return at once, or nothing to go on with the next packet.
    std::optional<std::int32_t> handleEvent(const platform::net::Packet& packet);

    std::vector<NetworkAddress> m_hosts;
    std::int32_t m_hostIndex = -1;
    std::unique_ptr<platform::net::Transport> m_peer;
    // The master server that accepted us. A refused attempt may still hold the first connection slot
    // while it closes, so the slot index does not say which connection is the server.
    platform::net::Endpoint m_server = platform::net::UNASSIGNED_ENDPOINT;
    std::vector<NetworkMC::Row> m_games;
    std::int32_t m_status = NetworkMC::STATUS_NOT_CONNECTED;
    std::int32_t m_buildVersion = 0;
};

} // namespace tamsic::network
