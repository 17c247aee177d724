#pragma once

#include "platform/net/DatabaseRequest.h"
#include "platform/net/DatabaseTable.h"
#include "platform/net/Transport.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tools {

// The master server: keeps the "Games" table (one row per registered system, removed when that
// system's connection ends) and the "ServerInfo" table, answers queries, and introduces connected
// systems to each other for punch-through, all on one UDP port.
//
// Anyone may connect, so nothing a connection does makes the server hold more than a bound: one
// reply per connection is queued at a time (queries that come meanwhile are answered once, by a
// reply made after them), the replies queued to all connections stay under a budget, refusals are
// counted and logged at most once a second per connection, and a row holds no more than its share
// of a reply, so a reply always carries every row. The columns the game writes keep the type the game writes them with; other columns last
// only as long as some row has a value in them.
class MasterServer {
public:
    struct Settings {
        std::uint16_t port = 0;
        std::optional<std::int32_t> buildVersion; // no row in "ServerInfo" without it
        std::uint32_t maxConnections = 256;
        // Replies wait while the transport holds more than this for all connections together.
        std::size_t maxQueuedBytes = 16 * 1024 * 1024;
    };

    // Why a request was turned down, in the refusal log line.
    enum class Refusal : std::uint8_t {
        Malformed,
        UnknownTable,
        NotWritable,
        TableFull,
        OwnColumn,
        WrongType,
        TooManyColumns,
        RowTooLarge,
    };
    static std::wstring refusalText(Refusal reason);

    static constexpr std::size_t MAX_ROWS = 1024;
    // Columns beyond the game's own: in all, and with a value in any one row.
    static constexpr std::size_t MAX_OTHER_COLUMNS = 48;
    static constexpr std::size_t MAX_OTHER_COLUMNS_PER_ROW = 8;
    static constexpr std::size_t MAX_TEXT_BYTES = 255;
    static constexpr std::size_t MAX_REPLY_BYTES = 1024 * 1024;
    static constexpr std::uint32_t REFUSAL_LOG_INTERVAL_MS = 1000;

    explicit MasterServer(Settings settings);

    bool start();
    std::uint16_t getPort() const;
    void update();
    void stop();

    const platform::net::DatabaseTable& getGames() const { return m_games; }
    // What the transport still holds of our replies, for all connections together.
    std::size_t getQueuedBytes() const { return m_transport.getQueuedBytes(); }

private:
    struct Client {
        std::uint32_t refused = 0; // since the last refusal line
        Refusal lastRefusal = Refusal::Malformed;
        std::optional<std::uint32_t> lastLogged;
        bool wantsGames = false;
        bool wantsServerInfo = false;
        bool waiting = false; // in m_waiting
    };

    void handleRequest(const platform::net::Endpoint& sender, const platform::net::PacketBytes& data);
    void updateGameRow(const platform::net::Endpoint& sender, const platform::net::DatabaseRequest& request);
    std::optional<Refusal> updateCell(platform::net::DatabaseTable::Row& row, const platform::net::DatabaseRequest::CellUpdate& update);
    void dropUnusedColumns();
    void removeRowsOf(const platform::net::Endpoint& sender);

    void wantReply(const platform::net::Endpoint& sender, bool games);
    void sendWaitingReplies();
    const std::vector<std::uint8_t>& gamesReply();

    void refuse(const platform::net::Endpoint& sender, Refusal reason);
    void logRefusals(const platform::net::Endpoint& sender, Client& client, bool dueOnly);
    Client* findClient(const platform::net::Endpoint& sender);

    Settings m_settings;
    platform::net::Transport m_transport;
    platform::net::DatabaseTable m_games;
    platform::net::DatabaseTable m_serverInfo;
    std::size_t m_fixedColumns = 0; // the server's own and the game's columns, never dropped
    std::int32_t m_nextRowId = 0;
    std::unordered_map<std::uint64_t, Client> m_clients;
    std::deque<platform::net::Endpoint> m_waiting; // connections with a query to answer, oldest first
    std::vector<std::uint8_t> m_gamesReply;        // made again after "Games" changed
    bool m_gamesReplyValid = false;
    std::vector<std::uint8_t> m_serverInfoReply;
};

} // namespace tools
