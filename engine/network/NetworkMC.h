#pragma once

#include "engine/network/NetworkAddress.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tamsic::network {

class NetworkMCImpl;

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
    std::vector<Row> getGames() const;
    std::int32_t getBuildVersion() const;
    // The master server's address (it is also the punch-through facilitator), or UNASSIGNED_NETWORK_ADDRESS.
    NetworkAddress getServerAddress() const;
    // Mean round trip to the master server in milliseconds, or -1.
    std::int32_t getPing() const;

private:
    std::unique_ptr<NetworkMCImpl> m_impl;
};

} // namespace tamsic::network
