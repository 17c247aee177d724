#include "tools/masterserver/MasterServer.h"

#include "engine/core/Log.h"
#include "platform/os/Clock.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tools {

namespace {

using platform::net::DatabaseRequest;
using platform::net::DatabaseTable;
using platform::net::Endpoint;
using tamsic::util::LogLevel;
using tamsic::util::log;
using CellType = DatabaseTable::CellType;

// The server's own columns come first in "Games"; game columns may not start with this mark.
constexpr char OWN_COLUMN_MARK = '_';
constexpr std::size_t ADDRESS_COLUMN = 0;
constexpr std::size_t UPDATED_COLUMN = 1;
constexpr std::size_t ROW_ID_COLUMN = 2;
constexpr std::uint32_t SHUTDOWN_BLOCK_MS = 1000;
constexpr std::uint32_t STUCK_CHECK_MS = 100;

// What a public game writes into its row, all as text: the session's own values and those of the
// game mode.
constexpr std::array<const char*, 13> GAME_COLUMNS = {"ping", "port", "version", "name", "numPlayers",
    "maxNumPlayers", "modifiers", "gameMode", "isSinglePlayerGame", "acceptingJoinRequests", "playerName",
    "currentGameModeValue", "maxGameModeValue"};

// A reply holds every row whatever the rows hold: a row's encoding, counting one byte for each column
// the table could have, stays within its share of the reply.
constexpr std::size_t MOST_COLUMNS = 3 + GAME_COLUMNS.size() + MasterServer::MAX_OTHER_COLUMNS;
constexpr std::size_t MOST_HEADER_BYTES = 2 + MOST_COLUMNS * (1 + DatabaseTable::MAX_COLUMN_NAME + 1) + 4;
constexpr std::size_t MAX_ROW_BYTES = (MasterServer::MAX_REPLY_BYTES - MOST_HEADER_BYTES) / MasterServer::MAX_ROWS;
static_assert(MAX_ROW_BYTES >= 800, "room for a game's row with long names");

std::size_t cellBytes(CellType type, const DatabaseTable::Cell& cell)
{
    if (!cell.isSet)
        return 1;
    return type == CellType::Numeric ? 1 + 4 : 1 + 2 + cell.bytes.size();
}

std::size_t rowBytes(const DatabaseTable& table, const DatabaseTable::Row& row)
{
    const auto& columns = table.getColumns();
    std::size_t bytes = MOST_COLUMNS - columns.size();
    for (std::size_t i = 0; i < columns.size(); ++i)
        bytes += cellBytes(columns[i].type, row[i]);
    return bytes;
}

std::string endpointBytes(const Endpoint& endpoint)
{
    std::uint8_t bytes[Endpoint::WIRE_SIZE];
    endpoint.writeTo(bytes);
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

std::uint64_t clientKey(const Endpoint& endpoint) { return (std::uint64_t{endpoint.ip} << 16) | endpoint.port; }

} // namespace

std::wstring MasterServer::refusalText(Refusal reason)
{
    switch (reason) {
    case Refusal::Malformed:
        return L"malformed request";
    case Refusal::UnknownTable:
        return L"unknown table";
    case Refusal::NotWritable:
        return L"row update refused";
    case Refusal::TableFull:
        return L"games table full";
    case Refusal::OwnColumn:
        return L"write to a server column";
    case Refusal::WrongType:
        return L"cell of the wrong type";
    case Refusal::TooManyColumns:
        return L"too many columns";
    case Refusal::RowTooLarge:
        return L"row too large";
    case Refusal::TooManyRequests:
        return L"too many requests";
    }
    return L"refused";
}

MasterServer::MasterServer(Settings settings)
    : m_settings(std::move(settings)), m_transport(platform::os::clockMilliseconds())
{
    m_games.addColumn("_address", CellType::Binary);
    m_games.addColumn("_updated", CellType::Numeric);
    m_games.addColumn("_row", CellType::Numeric);
    for (const char* name : GAME_COLUMNS)
        m_games.addColumn(name, CellType::Text);
    m_fixedColumns = m_games.getColumns().size();
    m_serverInfo.addColumn("BuildVersion", CellType::Numeric);
    if (m_settings.buildVersion)
        m_serverInfo.addRow()[0] = DatabaseTable::Cell::numeric(*m_settings.buildVersion);
    m_serverInfoReply = DatabaseRequest::encodeReply(m_serverInfo, MAX_REPLY_BYTES);
}

bool MasterServer::start()
{
    m_transport.setMaximumIncomingConnections(m_settings.maxConnections);
    m_transport.setFacilitator(true);
    m_transport.setMaximumWaitingBytes(m_settings.maxWaitingBytesPerConnection);
    m_transport.setMaximumWorkPerSecond(m_settings.maxWorkPerSecondPerConnection);
    return m_transport.startup(m_settings.maxConnections, m_settings.port, m_settings.bindAddress);
}

std::uint16_t MasterServer::getPort() const { return m_transport.getInternalAddress().port; }

void MasterServer::stop() { m_transport.shutdown(SHUTDOWN_BLOCK_MS); }

void MasterServer::update()
{
    m_transport.advanceTime(platform::os::clockMilliseconds());
    m_transport.service();
    while (std::optional<platform::net::Packet> packet = m_transport.receive()) {
        if (!packet->fromTransport) {
            handleRequest(packet->sender, packet->data);
            continue;
        }
        const std::uint8_t type = packet->data[0];
        if (type == platform::net::PacketType::NEW_INCOMING_CONNECTION) {
            log(LogLevel::Debug, L"Master server: connection from ", packet->sender.toString());
            m_clients[clientKey(packet->sender)] = Client{};
        } else if (type == platform::net::PacketType::DISCONNECTION_NOTIFICATION
            || type == platform::net::PacketType::CONNECTION_LOST) {
            if (type == platform::net::PacketType::CONNECTION_LOST)
                logLost(packet->sender);
            else
                log(LogLevel::Debug, L"Master server: connection closed ", packet->sender.toString());
            if (Client* client = findClient(packet->sender))
                logRefusals(packet->sender, *client, LogTiming::AtOnce);
            m_clients.erase(clientKey(packet->sender));
            removeRowsOf(packet->sender);
        }
    }
    sendWaitingReplies();
    // Stuck replies to flooders are looked for now and then even while no flooder waits for the share.
    const std::uint32_t now = platform::os::clockMilliseconds();
    if (now - m_lastStuckCheck >= STUCK_CHECK_MS) {
        m_lastStuckCheck = now;
        queuedToFlooders(now);
    }
    for (auto& [key, client] : m_clients) {
        if (client.refused > 0) {
            const Endpoint sender{static_cast<std::uint32_t>(key >> 16), static_cast<std::uint16_t>(key)};
            logRefusals(sender, client, LogTiming::WhenDue);
        }
    }
    startRefusalSecondIfDue(now);
}

MasterServer::Client* MasterServer::findClient(const Endpoint& sender)
{
    const auto found = m_clients.find(clientKey(sender));
    return found == m_clients.end() ? nullptr : &found->second;
}

void MasterServer::handleRequest(const Endpoint& sender, const platform::net::PacketBytes& data)
{
    // A public host is connected to us as its facilitator, so its broadcasts to its players reach us
    // too. They are no requests of ours and come at game rates: drop them without counting them.
    if (data.empty() || (data[0] != DatabaseRequest::QUERY_TABLE && data[0] != DatabaseRequest::UPDATE_ROW)) {
        log(LogLevel::Trace, L"Master server: ignored ", data.size(), L" bytes of other traffic from ", sender.toString());
        return;
    }
    DatabaseRequest request;
    if (!DatabaseRequest::decode(data.data(), data.size(), request)) {
        refuse(sender, Refusal::Malformed);
        return;
    }
    const bool games = request.table == "Games";
    if (!games && request.table != "ServerInfo") {
        refuse(sender, Refusal::UnknownTable);
        return;
    }
    if (request.kind == DatabaseRequest::UPDATE_ROW && (!games || request.mode != DatabaseRequest::UPDATE_OR_ADD_ROW)) {
        refuse(sender, Refusal::NotWritable);
        return;
    }
    // Only the requests that make us work count against the bound; the others are refused anyway.
    // What is still on its way from a connection we closed is dropped.
    Client* client = findClient(sender);
    if (client == nullptr)
        return;
    const std::uint32_t now = platform::os::clockMilliseconds();
    if (!withinRequestRate(*client, now)) {
        // What it sends for the rest of this second waits at its end, unread, rather than costing us
        // a refusal each; what came with this request is refused.
        if (client->overBoundInWindow == 0)
            m_transport.holdBack(sender, REQUEST_WINDOW_MS - (now - client->requestWindowStart));
        if (!client->flooder && m_transport.getQueuedBytes(sender) > 0)
            m_floodersAnswered.push_back(sender); // its last reply counts with the flooders' from now on
        client->flooder = true;
        refuse(sender, Refusal::TooManyRequests);
        if (++client->overBoundInWindow >= FLOOD_CLOSE_FACTOR * m_settings.maxRequestsPerSecond)
            closeFlooder(sender, *client);
        return;
    }
    if (request.kind == DatabaseRequest::QUERY_TABLE)
        wantReply(sender, games ? Table::Games : Table::ServerInfo);
    else
        updateGameRow(sender, request);
}

void MasterServer::closeFlooder(const Endpoint& sender, Client& client)
{
    log(LogLevel::Warning, L"Master server: closing ", sender.toString(), L", ", client.overBoundInWindow,
        L" requests over its bound in a second");
    closeAtOnce(sender);
}

// Its refusals not logged yet are told first.
void MasterServer::closeAtOnce(const Endpoint& remote)
{
    if (Client* client = findClient(remote))
        logRefusals(remote, *client, LogTiming::AtOnce);
    m_transport.closeConnection(remote, platform::net::CloseMode::NotifyAtOnce);
    // A connection we close is not reported closed to us: it goes from the tables here.
    m_clients.erase(clientKey(remote));
    removeRowsOf(remote);
}

bool MasterServer::withinRequestRate(Client& client, std::uint32_t now) const
{
    if (now - client.requestWindowStart >= REQUEST_WINDOW_MS) {
        client.requestWindowStart = now;
        client.requestsInWindow = 0;
        client.overBoundInWindow = 0;
    }
    if (client.requestsInWindow >= m_settings.maxRequestsPerSecond)
        return false;
    ++client.requestsInWindow;
    return true;
}

// ---- Rows and columns ----

void MasterServer::updateGameRow(const Endpoint& sender, const DatabaseRequest& request)
{
    const std::string address = endpointBytes(sender);
    auto& rows = m_games.getRows();
    auto row = std::find_if(rows.begin(), rows.end(), [&](const DatabaseTable::Row& r) { return r[ADDRESS_COLUMN].bytes == address; });
    if (row == rows.end()) {
        if (rows.size() >= MAX_ROWS) {
            refuse(sender, Refusal::TableFull);
            return;
        }
        DatabaseTable::Row& added = m_games.addRow();
        added[ADDRESS_COLUMN] = DatabaseTable::Cell::text(address);
        added[ROW_ID_COLUMN] = DatabaseTable::Cell::numeric(m_nextRowId++);
        row = rows.end() - 1;
        log(LogLevel::Info, L"Master server: game registered by ", sender.toString());
    }
    (*row)[UPDATED_COLUMN] = DatabaseTable::Cell::numeric(static_cast<std::int32_t>(platform::os::clockMilliseconds() / 1000));
    m_gamesReplyValid = false;

    // The good cells of a request are kept; one refusal is counted for the rest.
    std::optional<Refusal> refused;
    for (const DatabaseRequest::CellUpdate& update : request.cells) {
        if (const std::optional<Refusal> reason = updateCell(*row, update); reason && !refused)
            refused = reason;
    }
    dropUnusedColumns();
    if (refused)
        refuse(sender, *refused);
}

std::optional<MasterServer::Refusal> MasterServer::updateCell(DatabaseTable::Row& row, const DatabaseRequest::CellUpdate& update)
{
    const std::string& name = update.column.name;
    if (name[0] == OWN_COLUMN_MARK)
        return Refusal::OwnColumn;
    if (update.column.type == CellType::Binary)
        return Refusal::WrongType;
    int index = m_games.columnIndex(name);
    if (index < 0) {
        if (!update.cell.isSet)
            return std::nullopt; // nothing to clear
        const auto& columns = m_games.getColumns();
        const auto usedByRow = std::count_if(row.begin() + static_cast<long>(m_fixedColumns), row.end(), [](const DatabaseTable::Cell& cell) { return cell.isSet; });
        if (columns.size() >= m_fixedColumns + MAX_OTHER_COLUMNS || static_cast<std::size_t>(usedByRow) >= MAX_OTHER_COLUMNS_PER_ROW)
            return Refusal::TooManyColumns;
        if (!m_games.addColumn(name, update.column.type))
            return Refusal::TooManyColumns;
        index = static_cast<int>(columns.size()) - 1;
    }
    const std::size_t column = static_cast<std::size_t>(index);
    if (m_games.getColumns()[column].type != update.column.type)
        return Refusal::WrongType;
    DatabaseTable::Cell cell = update.cell;
    if (cell.bytes.size() > MAX_TEXT_BYTES)
        cell.bytes.resize(MAX_TEXT_BYTES);
    DatabaseTable::Cell previous = std::exchange(row[column], std::move(cell));
    if (rowBytes(m_games, row) > MAX_ROW_BYTES) {
        row[column] = std::move(previous);
        return Refusal::RowTooLarge;
    }
    return std::nullopt;
}

void MasterServer::dropUnusedColumns()
{
    const auto& rows = m_games.getRows();
    for (std::size_t column = m_games.getColumns().size(); column-- > m_fixedColumns;) {
        const bool used = std::any_of(rows.begin(), rows.end(), [&](const DatabaseTable::Row& row) { return row[column].isSet; });
        if (!used)
            m_games.removeColumn(column);
    }
}

void MasterServer::removeRowsOf(const Endpoint& sender)
{
    const std::string address = endpointBytes(sender);
    if (std::erase_if(m_games.getRows(), [&](const DatabaseTable::Row& row) { return row[ADDRESS_COLUMN].bytes == address; }) == 0)
        return;
    dropUnusedColumns();
    m_gamesReplyValid = false;
}

// ---- Replies ----

void MasterServer::wantReply(const Endpoint& sender, Table table)
{
    Client* client = findClient(sender);
    if (client == nullptr)
        return;
    (table == Table::Games ? client->wantsGames : client->wantsServerInfo) = true;
    if (!client->waiting) {
        client->waiting = true;
        m_waiting.push_back(sender);
    }
}

const std::vector<std::uint8_t>& MasterServer::gamesReply()
{
    if (!m_gamesReplyValid) {
        m_gamesReply = DatabaseRequest::encodeReply(m_games, MAX_REPLY_BYTES);
        m_gamesReplyValid = true;
    }
    return m_gamesReply;
}

// What the replies to flooding connections still hold in the transport; the ones that have left are
// forgotten.
std::size_t MasterServer::queuedToFlooders(std::uint32_t now)
{
    std::size_t queued = 0;
    std::vector<Endpoint> stuck;
    std::erase_if(m_floodersAnswered, [&](const Endpoint& remote) {
        const std::size_t bytes = m_transport.getQueuedBytes(remote);
        const Client* client = findClient(remote);
        if (bytes == 0 || client == nullptr)
            return true;
        if (now - client->replySentAt >= m_settings.flooderReplyTimeoutMs) {
            stuck.push_back(remote);
            return true;
        }
        queued += bytes;
        return false;
    });
    for (const Endpoint& remote : stuck) {
        log(LogLevel::Debug, L"Master server: closing ", remote.toString(), L", over its request bound and not taking its reply");
        closeAtOnce(remote);
    }
    return queued;
}

// Quiet connections are answered first, oldest first; a connection whose last reply is still queued
// keeps its place until it has left. When the budget is spent, everybody waits, so a later query
// never overtakes an earlier one of its kind. Flooding connections come after the quiet ones and take
// no more than their share of the budget, so however many of them there are, and however slowly they
// read, a quiet connection's reply goes out in the pass that read its query while the quiet
// connections' own replies leave room in the budget.
void MasterServer::sendWaitingReplies()
{
    ReplyPass pass{platform::os::clockMilliseconds()};
    if (answerWaiting(pass, Kind::Quiet) && pass.floodersWait) {
        pass.toFlooders = queuedToFlooders(pass.now);
        answerWaiting(pass, Kind::Flooding);
    }
    // The replies leave now rather than at the next pass.
    if (pass.sent)
        m_transport.flush();
}

// False once the budget is spent.
bool MasterServer::answerWaiting(ReplyPass& pass, Kind kind)
{
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        Client* client = findClient(*it);
        if (client == nullptr || (!client->wantsGames && !client->wantsServerInfo)) {
            // Closed, or left over from an earlier connection of the same system.
            if (client != nullptr)
                client->waiting = false;
            it = m_waiting.erase(it);
            continue;
        }
        const Kind clientKind = client->flooder ? Kind::Flooding : Kind::Quiet;
        if (clientKind != kind || m_transport.getQueuedBytes(*it) > 0) {
            pass.floodersWait = pass.floodersWait || clientKind == Kind::Flooding;
            ++it;
            continue;
        }
        if (!sendReply(pass, *it, *client, kind))
            return false;
        if (client->wantsGames || client->wantsServerInfo) {
            ++it;
            continue;
        }
        client->waiting = false;
        it = m_waiting.erase(it);
    }
    return true;
}

// False when the reply does not fit in what is left of the budget.
bool MasterServer::sendReply(ReplyPass& pass, const Endpoint& remote, Client& client, Kind kind)
{
    const bool games = client.wantsGames;
    const std::vector<std::uint8_t>& reply = games ? gamesReply() : m_serverInfoReply;
    const std::size_t queued = m_transport.getQueuedBytes();
    if (queued > 0 && queued + reply.size() > m_settings.maxQueuedBytes)
        return false;
    if (kind == Kind::Flooding) {
        if (pass.toFlooders > 0 && pass.toFlooders + reply.size() > m_settings.maxQueuedBytesToFlooders)
            return false;
        pass.toFlooders += reply.size();
        m_floodersAnswered.push_back(remote);
    }
    m_transport.send(reply.data(), reply.size(), platform::net::Reliability::ReliableOrdered, 0, remote,
        platform::net::Recipients::Remote);
    (games ? client.wantsGames : client.wantsServerInfo) = false;
    client.replySentAt = pass.now;
    pass.sent = true;
    return true;
}

// ---- Refusals ----

void MasterServer::refuse(const Endpoint& sender, Refusal reason)
{
    Client* client = findClient(sender);
    if (client == nullptr)
        return;
    ++client->refused;
    client->lastRefusal = reason;
    logRefusals(sender, *client, LogTiming::WhenDue);
}

// One line per connection at most every REFUSAL_LOG_INTERVAL_MS, so a flood of bad requests costs a
// counter each rather than a log line each.
void MasterServer::logRefusals(const Endpoint& sender, Client& client, LogTiming timing)
{
    const std::uint32_t now = platform::os::clockMilliseconds();
    const bool early = client.lastLogged && now - *client.lastLogged < REFUSAL_LOG_INTERVAL_MS;
    if (client.refused == 0 || (timing == LogTiming::WhenDue && early))
        return;
    if (!takeRefusalLine(now)) {
        m_withheldRefusals += client.refused;
        ++m_withheldSenders;
        client.refused = 0;
        client.lastLogged = now;
        return;
    }
    log(LogLevel::Warning, L"Master server: refused ", client.refused, client.refused == 1 ? L" request" : L" requests", L" from ",
        sender.toString(), L", the last: ", refusalText(client.lastRefusal));
    client.refused = 0;
    client.lastLogged = now;
}

// A connection that went silent is told, at the level the server writes, within the lines' bound: a
// client dropped by its time-out (its answers lost or held up past it) is not dropped without a word.
void MasterServer::logLost(const Endpoint& remote)
{
    if (!takeRefusalLine(platform::os::clockMilliseconds())) {
        ++m_withheldLosses;
        return;
    }
    log(LogLevel::Info, L"Master server: lost ", remote.toString(), L", no answer within the connection time-out");
}

// A second of refusal lines that is over first tells what it withheld.
void MasterServer::startRefusalSecondIfDue(std::uint32_t now)
{
    if (now - m_refusalLineWindowStart < REFUSAL_LOG_INTERVAL_MS)
        return;
    logWithheldRefusals();
    m_refusalLineWindowStart = now;
    m_refusalLinesInWindow = 0;
}

// True while this second has room for one more refusal line, which it then counts.
bool MasterServer::takeRefusalLine(std::uint32_t now)
{
    startRefusalSecondIfDue(now);
    if (m_refusalLinesInWindow >= m_settings.maxRefusalLinesPerSecond)
        return false;
    ++m_refusalLinesInWindow;
    return true;
}

void MasterServer::logWithheldRefusals()
{
    if (m_withheldLosses > 0) {
        log(LogLevel::Info, L"Master server: lost ", m_withheldLosses, m_withheldLosses == 1 ? L" connection" : L" connections",
            L" more past the log's bound of ", m_settings.maxRefusalLinesPerSecond, L" lines a second");
        m_withheldLosses = 0;
    }
    if (m_withheldRefusals == 0)
        return;
    log(LogLevel::Warning, L"Master server: refused ", m_withheldRefusals, m_withheldRefusals == 1 ? L" request" : L" requests",
        L" more from ", m_withheldSenders, m_withheldSenders == 1 ? L" connection" : L" connections",
        L" past the log's bound of ", m_settings.maxRefusalLinesPerSecond, L" lines a second");
    m_withheldRefusals = 0;
    m_withheldSenders = 0;
}

} // namespace tools
