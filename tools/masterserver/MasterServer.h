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
// counted and logged at most once a second per connection, and within a server-wide bound of lines
// shared with the connections lost by their time-out, each connection's requests are bounded
// per second (the ones over the bound are refused and counted alike, and the transport reads nothing
// more from it until that second is over; a connection far over it is closed), what a connection's
// requests may hold before they are read is bounded, and so is the work reading its datagrams makes
// (a connection that sends packets out of order makes the transport walk past those it holds), and a
// row holds no more than its share of a reply, so a reply always carries every row. A connection that
// went over its bound is a flooder from then on: quiet connections are answered first, flooders share
// a small part of the budget, and a flooder that does not take its reply is closed. The columns the
// game writes keep the type the game writes them with; other columns last only as long as some row has
// a value in them.
class MasterServer {
public:
    // The port the tool serves on unless told otherwise: the port the shipped game rules name for the
    // master server and for its punch-through facilitator alike.
    static constexpr std::uint16_t DEFAULT_PORT = 1338;

    struct Settings {
        std::uint16_t port = 0;
        std::optional<std::int32_t> buildVersion; // no row in "ServerInfo" without it
        std::uint32_t maxConnections = 256;
        // Replies wait while the transport holds more than this for all connections together.
        std::size_t maxQueuedBytes = std::size_t{16} * 1024 * 1024;
        // What replies to flooders (connections that went over their request bound) may hold
        // together: they are answered after the quiet ones, and a reply to one that does not read
        // holds little, as does the transport's work on it at each pass.
        std::size_t maxQueuedBytesToFlooders = std::size_t{1024} * 1024;
        // A flooder whose reply has not left within this is closed: it has gone, or reads too slowly
        // to be worth its share of the budget until the transport gives up on it.
        std::uint32_t flooderReplyTimeoutMs = 2000;
        // Queries and row updates one connection may make in a second; the rest of that second's are
        // refused. A game writes its row every ten seconds and a browser asks a few times a search.
        std::uint32_t maxRequestsPerSecond = 50;
        // What one connection's requests may hold here before they are read, those held out of order
        // behind a lost datagram counted with what the transport keeps for each
        // (platform::net::WaitingBound::HELD_PACKET_COST).
        // Past it the transport takes nothing more from that connection but the request the held ones
        // wait for, and the connection sends the rest again later: a game sends a few requests at a
        // time, far within it. A request larger than it is never taken.
        std::size_t maxWaitingBytesPerConnection = std::size_t{64} * 1024;
        // The work reading one connection's datagrams may make in a second, in packets looked at
        // (platform::net::WaitingBound): the packets its datagrams carry, and those it holds out of
        // order that the transport walks past for them. A browser reading a table of a thousand games
        // once a second acknowledges about a thousand packets; a connection that sends packets out of
        // order makes the transport walk past the hundreds it holds for each. A datagram over what is
        // left of the share is dropped unread, and its sender sends it again later.
        std::uint32_t maxWorkPerSecondPerConnection = 4096;
        // Refusal and lost-connection lines all connections together may write in a second; the ones
        // past them are told in one line each at the end of that second, so connections that come and
        // go cannot flood the log.
        std::uint32_t maxRefusalLinesPerSecond = 20;
        // The local address to serve on, dotted; every local address when empty.
        std::string bindAddress = {};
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
        TooManyRequests,
    };
    static std::wstring refusalText(Refusal reason);

    static constexpr std::size_t MAX_ROWS = 1024;
    // Columns beyond the game's own: in all, and with a value in any one row.
    static constexpr std::size_t MAX_OTHER_COLUMNS = 48;
    static constexpr std::size_t MAX_OTHER_COLUMNS_PER_ROW = 8;
    static constexpr std::size_t MAX_TEXT_BYTES = 255;
    static constexpr std::size_t MAX_REPLY_BYTES = std::size_t{1024} * 1024;
    static constexpr std::uint32_t REFUSAL_LOG_INTERVAL_MS = 1000;
    // A connection that asks this many times its bound more in one second is closed: reading and
    // refusing what it sends would still cost us for every request.
    static constexpr std::uint32_t FLOOD_CLOSE_FACTOR = 10;
    static constexpr std::uint32_t REQUEST_WINDOW_MS = 1000;

    explicit MasterServer(Settings settings);

    bool start();
    std::uint16_t getPort() const;
    void update();
    // Blocks until a datagram arrives or timeoutMs passed.
    void waitForTraffic(std::uint32_t timeoutMs) const { m_transport.waitForTraffic(timeoutMs); }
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
        std::uint32_t requestWindowStart = 0;
        std::uint32_t requestsInWindow = 0;
        std::uint32_t overBoundInWindow = 0;
        bool flooder = false; // went over its request bound once: answered last from then on
        std::uint32_t replySentAt = 0;
    };

    void handleRequest(const platform::net::Endpoint& sender, const platform::net::PacketBytes& data);
    // Counts a request against the connection's bound for this second; false when it is over.
    bool withinRequestRate(Client& client, std::uint32_t now) const;
    void closeFlooder(const platform::net::Endpoint& sender, Client& client);
    void closeAtOnce(const platform::net::Endpoint& remote);
    void updateGameRow(const platform::net::Endpoint& sender, const platform::net::DatabaseRequest& request);
    std::optional<Refusal> updateCell(platform::net::DatabaseTable::Row& row, const platform::net::DatabaseRequest::CellUpdate& update);
    void dropUnusedColumns();
    void removeRowsOf(const platform::net::Endpoint& sender);

    // The two tables a connection may query.
    enum class Table : std::uint8_t { Games, ServerInfo };
    void wantReply(const platform::net::Endpoint& sender, Table table);
    // Whether a connection went over its request bound; its replies then come last.
    enum class Kind : std::uint8_t { Quiet, Flooding };
    struct ReplyPass {
        std::uint32_t now = 0;
        std::size_t toFlooders = 0; // what the replies to flooding connections hold
        bool floodersWait = false;
        bool sent = false;
    };
    void sendWaitingReplies();
    bool answerWaiting(ReplyPass& pass, Kind kind);
    bool sendReply(ReplyPass& pass, const platform::net::Endpoint& remote, Client& client, Kind kind);
    // What the replies to flooders still hold; those that have left are forgotten, and a flooder
    // whose reply is stuck is closed.
    std::size_t queuedToFlooders(std::uint32_t now);
    const std::vector<std::uint8_t>& gamesReply();

    void refuse(const platform::net::Endpoint& sender, Refusal reason);
    // Whether a connection's refusals are told now, or only once the last line about them is old enough.
    enum class LogTiming : std::uint8_t { AtOnce, WhenDue };
    void logRefusals(const platform::net::Endpoint& sender, Client& client, LogTiming timing);
    void startRefusalSecondIfDue(std::uint32_t now);
    bool takeRefusalLine(std::uint32_t now);
    void logWithheldRefusals();
    void logLost(const platform::net::Endpoint& remote);
    Client* findClient(const platform::net::Endpoint& sender);

    Settings m_settings;
    platform::net::Transport m_transport;
    platform::net::DatabaseTable m_games;
    platform::net::DatabaseTable m_serverInfo;
    std::size_t m_fixedColumns = 0; // the server's own and the game's columns, never dropped
    std::int32_t m_nextRowId = 0;
    std::unordered_map<std::uint64_t, Client> m_clients;
    std::deque<platform::net::Endpoint> m_waiting; // connections with a query to answer, oldest first
    std::vector<platform::net::Endpoint> m_floodersAnswered; // flooders whose reply may still be queued
    std::uint32_t m_lastStuckCheck = 0;
    std::vector<std::uint8_t> m_gamesReply;        // made again after "Games" changed
    bool m_gamesReplyValid = false;
    std::vector<std::uint8_t> m_serverInfoReply;
    // The server-wide bound on refusal lines: this second's lines, and the refusals not written.
    std::uint32_t m_refusalLineWindowStart = 0;
    std::uint32_t m_refusalLinesInWindow = 0;
    std::uint32_t m_withheldRefusals = 0;
    std::uint32_t m_withheldSenders = 0;
    std::uint32_t m_withheldLosses = 0;
};

} // namespace tools
