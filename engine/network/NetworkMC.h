#pragma once

#include "engine/network/NetworkAddress.h"
#include "platform/net/Endpoint.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::net {
class DatabaseTable;
class PacketBytes;
class Transport;
struct Packet;
} // namespace platform::net

namespace tamsic::network {

// The master-server client: connects to the first of a list of master servers that accepts, keeps
// the own row of the "Games" table and reads the "Games" and "ServerInfo" tables. Polled once per
// step through update(), which returns one of the status codes below.
class NetworkMC {
public:
    using Row = std::map<std::string, std::string>;

    static constexpr std::int32_t STATUS_CONNECTING = 0;
    static constexpr std::int32_t STATUS_ACCEPTED = 1;      // returned once
    static constexpr std::int32_t STATUS_ALL_FAILED = 2;    // returned once
    static constexpr std::int32_t STATUS_LOST = 3;          // returned once
    static constexpr std::int32_t STATUS_CONNECTED = 4;
    static constexpr std::int32_t STATUS_NOT_CONNECTED = 5;
    static constexpr std::int32_t STATUS_GAMES_RECEIVED = 6; // a "Games" table came in this call

    // Throws tamsic::util::Exception "ConnectionFailed" when no master server could even be tried.
    explicit NetworkMC(const std::vector<NetworkAddress>& hosts);
    ~NetworkMC();

    NetworkMC(const NetworkMC&) = delete;
    NetworkMC& operator=(const NetworkMC&) = delete;

    std::int32_t update();
    // Writes the own "Games" row; throws "NotConnected" unless connected.
    void registerGame(const Row& columns);
    // Asks for the "Games" table; throws "NotConnected" unless connected.
    void queryGames();
    void queryServerInfo();

    // Rows of the last "Games" table: column to text, plus "address", the registering system's IPv4 text.
    std::vector<Row> getGames() const { return m_games; }
    std::int32_t getBuildVersion() const { return m_buildVersion; }
    // The master server's address (it is also the punch-through facilitator), or UNASSIGNED_NETWORK_ADDRESS.
    NetworkAddress getServerAddress() const;
    // Mean round trip to the master server in milliseconds, or -1.
    std::int32_t getPing() const;

private:
    bool connectToNextHost();
    bool connect(const NetworkAddress& host);
    void shutdownPeer();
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
    std::vector<Row> m_games;
    std::int32_t m_status = STATUS_NOT_CONNECTED;
    std::int32_t m_buildVersion = 0;
};

} // namespace tamsic::network
