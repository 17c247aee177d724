#pragma once

#include "platform/net/DatabaseRequest.h"
#include "platform/net/DatabaseTable.h"
#include "platform/net/Transport.h"

#include <cstdint>
#include <optional>

namespace tools {

// The master server: keeps the "Games" table (one row per registered system, removed when that
// system's connection ends) and the "ServerInfo" table, answers queries, and introduces connected
// systems to each other for punch-through, all on one UDP port.
class MasterServer {
public:
    struct Settings {
        std::uint16_t port = 0;
        std::optional<std::int32_t> buildVersion; // no row in "ServerInfo" without it
        std::uint32_t maxConnections = 256;
    };

    static constexpr std::size_t kMaxRows = 1024;
    static constexpr std::size_t kMaxGameColumns = 64;
    static constexpr std::size_t kMaxTextBytes = 255;
    static constexpr std::size_t kMaxReplyBytes = 1024 * 1024;

    explicit MasterServer(Settings settings);

    bool start();
    std::uint16_t getPort() const;
    void update();
    void stop();

    const platform::net::DatabaseTable& getGames() const { return m_games; }

private:
    void handleRequest(const platform::net::Endpoint& sender, const std::vector<std::uint8_t>& data);
    void updateGameRow(const platform::net::Endpoint& sender, const platform::net::DatabaseRequest& request);
    void removeRowsOf(const platform::net::Endpoint& sender);

    Settings m_settings;
    platform::net::Transport m_transport;
    platform::net::DatabaseTable m_games;
    platform::net::DatabaseTable m_serverInfo;
    std::int32_t m_nextRowId = 0;
};

} // namespace tools
