/*
 * Plays one simulated client against a master server on the local machine, over a transport of its
 * own. Each step advances that transport, takes in what arrived and then, if the client is
 * connected and not quiet, sends what its role calls for. Arrivals come first because they set
 * what sending relies on: the connected flag, the server's endpoint and whether a query is still
 * open. When a connection ends, a new transport replaces the old one and the client goes on with
 * the same role and id. All counts go into the Figures object the caller passes in.
 */
#include "tools/masterserver/LoadClient.h"

#include "platform/os/Clock.h"

#include <algorithm>

namespace tools {

namespace {

using platform::net::DatabaseRequest;
using platform::net::DatabaseTable;
using platform::net::Reliability;

constexpr std::uint32_t HOST_REFRESH_MS = 1000;
constexpr std::uint32_t FLOOD_PERIOD_MS = 500; // a flooder reads (and acknowledges) this seldom
constexpr int FLOOD_BURST = 100;
constexpr int MALFORMED_PER_STEP = 3;
// A table flooder keeps this much of its queries on the way to the server, topped up at each step by
// at most a burst: far more than the server takes from a connection at once, so the server sees a
// query whenever it reads, and the queries the connection has not carried yet do not pile up in the
// load program, whose own work on them would slow the run.
constexpr std::size_t TABLE_FLOOD_BACKLOG_BYTES = std::size_t{16} * 1024;
constexpr int TABLE_FLOOD_BURST = 256;
// Equal to the fourth edge in WAIT_BUCKET_MS, so the first four buckets together hold exactly the
// answers counted as within a second.
constexpr std::uint32_t ANSWER_GOAL_MS = 1000;
// Shared by hostRow, which writes it, and countCompleteHostRows, which picks honest rows by it;
// rows of other clients must not start with it.
const std::string HONEST_PREFIX = "honest-";

DatabaseRequest::CellUpdate textCell(const std::string& column, const std::string& value)
{
    return {{column, DatabaseTable::CellType::Text}, DatabaseTable::Cell::text(value)};
}

// The server keeps the game's columns as text, so it refuses a number written to one of them; only
// the refused writer sends such cells.
DatabaseRequest::CellUpdate numberCell(const std::string& column, std::int32_t value)
{
    return {{column, DatabaseTable::CellType::Numeric}, DatabaseTable::Cell::numeric(value)};
}

} // namespace

// Counts and summed waits are added, while the three longest times take the maximum. A new field
// has to be merged here too, or it is missing from the totals.
void LoadClient::Figures::add(const Figures& other)
{
    honestQueries += other.honestQueries;
    honestAnswers += other.honestAnswers;
    honestAnswersWithinSecond += other.honestAnswersWithinSecond;
    lateAnswersAfterStall += other.lateAnswersAfterStall;
    tableFloodQueries += other.tableFloodQueries;
    tableFloodReplies += other.tableFloodReplies;
    longestWaitMs = std::max(longestWaitMs, other.longestWaitMs);
    answeredWaitMs += other.answeredWaitMs;
    for (std::size_t bucket = 0; bucket < waitBuckets.size(); ++bucket)
        waitBuckets[bucket] += other.waitBuckets[bucket];
    honestRowsChecked += other.honestRowsChecked;
    incompleteHonestRows += other.incompleteHonestRows;
    honestConnectionsLost += other.honestConnectionsLost;
    honestClosedByServer += other.honestClosedByServer;
    honestTimedOut += other.honestTimedOut;
    honestAttemptsFailed += other.honestAttemptsFailed;
    honestRefused += other.honestRefused;
    longestHonestRoundTripMs = std::max(longestHonestRoundTripMs, other.longestHonestRoundTripMs);
    longestRoundTripAtTimeOutMs = std::max(longestRoundTripAtTimeOutMs, other.longestRoundTripAtTimeOutMs);
    floodedQueries += other.floodedQueries;
    malformedRequests += other.malformedRequests;
    refusedWrites += other.refusedWrites;
    abruptDisconnects += other.abruptDisconnects;
}

const char* LoadClient::roleName(Role role)
{
    switch (role) {
    case Role::Host:
        return "honest hosts";
    case Role::Browser:
        return "honest browsers";
    case Role::QueryFlooder:
        return "query flooders";
    case Role::Malformed:
        return "malformed senders";
    case Role::RefusedWriter:
        return "refused writers";
    case Role::Dropper:
        return "abrupt droppers";
    case Role::TableFlooder:
        return "table flooders";
    }
    // Reached only for a value that is none of the enumerators.
    return "clients";
}

// Seeding from the id gives a client the same sequence of random numbers in each run; id 3 seeds
// with 3 * 7919 + 17 = 23774.
LoadClient::LoadClient(Role role, int id, std::uint16_t serverPort)
    : m_role(role), m_id(id), m_port(serverPort), m_random(static_cast<std::uint32_t>(id) * 7919u + 17u)
{
    connect();
}

// The values depend on the id alone, so a reader can rebuild the whole row from the number in the
// name. Id 100 gives port 20100, ping 3 (100 % 97) and 4 players (100 % 6).
std::vector<std::pair<std::string, std::string>> LoadClient::hostRow(int id)
{
    const std::string number = std::to_string(id);
    return {{"name", HONEST_PREFIX + number}, {"port", std::to_string(20000 + id)}, {"version", "7"},
        {"ping", std::to_string(id % 97)}, {"numPlayers", std::to_string(id % 6)}, {"maxNumPlayers", "6"},
        {"modifiers", "0"}, {"gameMode", "0"}, {"isSinglePlayerGame", "0"}, {"acceptingJoinRequests", "1"},
        {"playerName", "player " + number}, {"currentGameModeValue", "12.5"}, {"maxGameModeValue", "300"}};
}

// Rebuilds the expected row from the id in the name and compares it cell by cell. The figures grow
// with each call, so a row seen in ten replies is counted ten times.
std::size_t LoadClient::countCompleteHostRows(const DatabaseTable& games, Figures& figures)
{
    const int nameColumn = games.columnIndex("name");
    if (nameColumn < 0)
        return 0;
    std::size_t complete = 0;
    for (const DatabaseTable::Row& row : games.getRows()) {
        const std::string name = row[static_cast<std::size_t>(nameColumn)].bytes;
        if (name.rfind(HONEST_PREFIX, 0) != 0)
            continue;
        ++figures.honestRowsChecked;
        // A name without digits after the prefix yields 0 and then fails against "honest-0", so it
        // counts as incomplete.
        const int id = std::atoi(name.c_str() + HONEST_PREFIX.size());
        bool whole = true;
        for (const auto& [column, value] : hostRow(id)) {
            const int index = games.columnIndex(column);
            // The order of the tests matters: a missing column has index -1, and the check for it
            // must stop the expression before the index is used.
            whole = whole && index >= 0 && games.getColumns()[static_cast<std::size_t>(index)].type == DatabaseTable::CellType::Text
                && row[static_cast<std::size_t>(index)].isSet && row[static_cast<std::size_t>(index)].bytes == value;
        }
        if (whole)
            ++complete;
        else
            ++figures.incompleteHonestRows;
    }
    return complete;
}

// Both ends are included: jitter(50, 200) adds 0 to 150 to 50. The low end must not exceed the
// high one.
std::uint32_t LoadClient::jitter(std::uint32_t low, std::uint32_t high)
{
    return low + static_cast<std::uint32_t>(m_random() % (high - low + 1));
}

// Also forgets an open query: it stays counted as asked but never gets an answer, and its wait
// enters no figure.
void LoadClient::connect()
{
    m_transport = std::make_unique<platform::net::Transport>(platform::os::clockMilliseconds());
    m_connected = false;
    m_waitingSince.reset();
    if (m_transport->startup(1, 0))
        m_transport->connect("127.0.0.1", m_port, "");
}

// Needs the endpoint that the accepted connection stored in m_server, so callers send only while
// connected.
void LoadClient::send(const std::vector<std::uint8_t>& data)
{
    m_transport->send(
        data.data(), data.size(), Reliability::ReliableOrdered, 0, m_server, platform::net::Recipients::Remote);
}

void LoadClient::sendRow(const std::vector<DatabaseRequest::CellUpdate>& cells, const std::string& table)
{
    DatabaseRequest update;
    update.kind = DatabaseRequest::UPDATE_ROW;
    update.table = table;
    update.cells = cells;
    send(update.encode());
}

void LoadClient::step(std::uint32_t now, Figures& figures)
{
    // A flooder reads seldom, so the server's replies to it stay unacknowledged for long.
    if (m_role == Role::QueryFlooder && m_connected && now < m_nextService)
        return;
    // Set for every role but read only for the query flooder. Until it is connected the flooder is
    // served at each step, so its slow reading does not delay the connection.
    m_nextService = now + FLOOD_PERIOD_MS;
    // Has to be worked out before m_lastStep is overwritten. With the last step at 1000, a step at
    // 1100 is on time and one at 1101 is stalled.
    m_stalled = m_lastStep && now - *m_lastStep > STALL_MS;
    m_lastStep = now;
    m_transport->advanceTime(now);
    m_transport->service();
    handleArrivals(now, figures);
    // The value is kept in a member because countLoss needs it once the connection has gone. A
    // negative ping is raised to 0 first, as the unsigned cast would turn it into a huge round
    // trip.
    if (m_connected && (m_role == Role::Host || m_role == Role::Browser)) {
        m_roundTripMs = static_cast<std::uint32_t>(std::max(m_transport->getAveragePing(m_server), 0));
        figures.longestHonestRoundTripMs = std::max(figures.longestHonestRoundTripMs, m_roundTripMs);
    }
    // A quiet client still serves its transport and counts what arrives; it only starts nothing
    // new here.
    if (m_connected && !m_quiet)
        act(now, figures);
}

// Reads until the transport has no more packets or the connection ends. Transport events drive the
// connection state; of the server's data, only table replies to a browser or a table flooder are
// counted.
void LoadClient::handleArrivals(std::uint32_t now, Figures& figures)
{
    namespace PacketType = platform::net::PacketType;
    const bool honest = m_role == Role::Host || m_role == Role::Browser;
    while (std::optional<platform::net::Packet> packet = m_transport->receive()) {
        const std::uint8_t type = packet->data.empty() ? 0 : packet->data[0];
        if (packet->fromTransport) {
            if (type == PacketType::CONNECTION_ACCEPTED) {
                m_connected = true;
                m_server = packet->sender;
                // Lets the client act in this same step, whatever delay the previous connection
                // had left.
                m_nextAction = now;
                m_dropAt = now + jitter(300, 1500);
            } else if (type == PacketType::DISCONNECTION_NOTIFICATION || type == PacketType::CONNECTION_LOST
                || type == PacketType::CONNECTION_ATTEMPT_FAILED || type == PacketType::NO_FREE_INCOMING_CONNECTIONS) {
                if (honest)
                    countLoss(type, figures);
                // This destroys the transport being read, with anything still queued in it, so the
                // loop ends here.
                connect();
                return;
            }
            continue;
        }
        // Replies are counted by their first byte and not decoded, which keeps the load program's
        // own work on them small.
        if (m_role == Role::TableFlooder) {
            figures.tableFloodReplies += type == DatabaseRequest::TABLE_REPLY ? 1 : 0;
            continue;
        }
        DatabaseTable table;
        // Only a browser with an open query takes a reply, and the type byte is skipped before
        // decoding. A reply that does not decode leaves the query open.
        if (m_role != Role::Browser || type != DatabaseRequest::TABLE_REPLY || !m_waitingSince
            || !DatabaseTable::deserialize(packet->data.data() + 1, packet->data.size() - 1, table))
            continue;
        ++figures.honestAnswers;
        const std::uint32_t waited = now - *m_waitingSince;
        figures.longestWaitMs = std::max(figures.longestWaitMs, waited);
        figures.answeredWaitMs += waited;
        // Finds the first edge not below the wait: 250 ms falls in bucket 1, 251 ms in bucket 2,
        // and 2001 ms in the extra bucket 5.
        const auto bucket = std::lower_bound(WAIT_BUCKET_MS.begin(), WAIT_BUCKET_MS.end(), waited);
        ++figures.waitBuckets[static_cast<std::size_t>(bucket - WAIT_BUCKET_MS.begin())];
        if (waited <= ANSWER_GOAL_MS)
            ++figures.honestAnswersWithinSecond;
        else if (m_stalled)
            ++figures.lateAnswersAfterStall;
        m_waitingSince.reset();
        // The reply does not say which table it is, so this column tells the server information
        // from "Games". The rows are counted before the move takes the table's contents.
        if (table.columnIndex("BuildVersion") < 0) {
            countCompleteHostRows(table, figures);
            m_lastGames = std::move(table);
        }
    }
}

// Each loss adds to the total and to exactly one of the four causes, so the causes sum to the
// total. The last branch relies on the caller passing only the four types it tests for.
void LoadClient::countLoss(std::uint8_t type, Figures& figures) const
{
    namespace PacketType = platform::net::PacketType;
    ++figures.honestConnectionsLost;
    if (type == PacketType::DISCONNECTION_NOTIFICATION)
        ++figures.honestClosedByServer;
    else if (type == PacketType::CONNECTION_LOST) {
        ++figures.honestTimedOut;
        figures.longestRoundTripAtTimeOutMs = std::max(figures.longestRoundTripAtTimeOutMs, m_roundTripMs);
    }
    else if (type == PacketType::CONNECTION_ATTEMPT_FAILED)
        ++figures.honestAttemptsFailed;
    else
        ++figures.honestRefused;
}

// Bypasses the quiet flag and the pacing in act, so it also works after setQuiet(true). The answer
// is counted by a later step.
bool LoadClient::queryNow(std::uint32_t now, Figures& figures)
{
    if (!m_connected || m_waitingSince)
        return false;
    send(DatabaseRequest::encodeQuery("Games"));
    ++figures.honestQueries;
    m_waitingSince = now;
    return true;
}

// The flooders never move m_nextAction, so they send at every step that gets this far; the other
// roles set their own pause.
void LoadClient::act(std::uint32_t now, Figures& figures)
{
    if (now < m_nextAction)
        return;
    switch (m_role) {
    case Role::Host: {
        std::vector<DatabaseRequest::CellUpdate> cells;
        for (const auto& [column, value] : hostRow(m_id))
            cells.push_back(textCell(column, value));
        // All columns go out together each time, so a host's row should be whole from its first
        // write on.
        sendRow(cells);
        m_nextAction = now + jitter(HOST_REFRESH_MS / 2, HOST_REFRESH_MS);
        return;
    }
    case Role::Browser:
        // One start time is all the client keeps, so a second open query would spoil the measured
        // wait.
        if (m_waitingSince)
            return;
        // One in five asks for the server information instead, as a browser does once per round.
        send(DatabaseRequest::encodeQuery(++m_queries % 5 == 0 ? "ServerInfo" : "Games"));
        ++figures.honestQueries;
        m_waitingSince = now;
        m_nextAction = now + jitter(50, 200);
        return;
    // Paced by the service gate in step: 100 queries per 500 ms, or about 200 a second at most.
    case Role::QueryFlooder:
        for (int i = 0; i < FLOOD_BURST; ++i)
            send(DatabaseRequest::encodeQuery(i % 2 == 0 ? "Games" : "ServerInfo"));
        figures.floodedQueries += FLOOD_BURST;
        return;
    case Role::Malformed:
        for (int i = 0; i < MALFORMED_PER_STEP; ++i) {
            std::vector<std::uint8_t> junk(1 + m_random() % 40);
            for (std::uint8_t& byte : junk)
                byte = static_cast<std::uint8_t>(m_random());
            // The server ignores packets that start with any other byte as foreign traffic, so
            // without a request kind here the junk would never reach its decoder.
            junk[0] = m_random() % 2 == 0 ? DatabaseRequest::QUERY_TABLE : DatabaseRequest::UPDATE_ROW;
            send(junk);
        }
        figures.malformedRequests += MALFORMED_PER_STEP;
        m_nextAction = now + 10;
        return;
    case Role::RefusedWriter: {
        // The game's columns as numbers, the server's own column, junk columns past a row's share,
        // a write to "ServerInfo" and a query of a table that does not exist.
        std::vector<DatabaseRequest::CellUpdate> squat = {numberCell("name", m_id), numberCell("port", 1), textCell("_address", "forged")};
        // The id in the column names keeps writers from sharing columns, so each one presses on
        // the table's column limit by itself.
        for (int i = 0; i < 20; ++i)
            squat.push_back(textCell("junk" + std::to_string(m_id) + "_" + std::to_string(i), std::string(255, 'j')));
        sendRow(squat);
        sendRow({numberCell("BuildVersion", 1)}, "ServerInfo");
        send(DatabaseRequest::encodeQuery("Accounts"));
        // Counts requests, not cells: the row, the "ServerInfo" write and the query.
        figures.refusedWrites += 3;
        m_nextAction = now + jitter(20, 60);
        return;
    }
    case Role::TableFlooder: {
        const std::vector<std::uint8_t> query = DatabaseRequest::encodeQuery("Games");
        // The queue is measured again before each query, so a full backlog ends the burst early.
        for (int i = 0; i < TABLE_FLOOD_BURST && m_transport->getQueuedBytes(m_server) < TABLE_FLOOD_BACKLOG_BYTES; ++i) {
            send(query);
            ++figures.tableFloodQueries;
        }
        return;
    }
    case Role::Dropper:
        // Tested only when an action is due, so the drop can come up to 150 ms after m_dropAt. The
        // transport is silenced before connect replaces it, and the next acceptance sets a new
        // drop time.
        if (now >= m_dropAt) {
            m_transport->shutdownSilently();
            ++figures.abruptDisconnects;
            connect();
            return;
        }
        // The name lacks the honest prefix, so a row left behind by a vanished dropper does not
        // enter the honest counts.
        sendRow({textCell("name", "dropper-" + std::to_string(m_id)), textCell("port", "1")});
        for (int i = 0; i < 20; ++i)
            send(DatabaseRequest::encodeQuery("Games"));
        m_nextAction = now + jitter(50, 150);
        return;
    }
}

} // namespace tools
