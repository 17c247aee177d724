#include "tools/masterserver/MasterServer.h"

#include "engine/core/Log.h"
#include "platform/os/Clock.h"

#include <algorithm>

namespace tools {

namespace {

using platform::net::DatabaseRequest;
using platform::net::DatabaseTable;
using platform::net::Endpoint;
using tamsic::util::LOG_DEBUG;
using tamsic::util::LOG_INFO;
using tamsic::util::LOG_TRACE;
using tamsic::util::LOG_WARNING;
using tamsic::util::log;
using CellType = DatabaseTable::CellType;

// The server's own columns come first in "Games"; game columns may not start with this mark.
constexpr char kOwnColumnMark = '_';
constexpr int kAddressColumn = 0;
constexpr int kUpdatedColumn = 1;
constexpr std::uint32_t kShutdownBlockMs = 1000;

std::string endpointBytes(const Endpoint& endpoint)
{
    std::uint8_t bytes[Endpoint::kWireSize];
    endpoint.writeTo(bytes);
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

} // namespace

MasterServer::MasterServer(Settings settings) : m_settings(settings)
{
    m_games.addColumn("_address", CellType::Binary);
    m_games.addColumn("_updated", CellType::Numeric);
    m_games.addColumn("_row", CellType::Numeric);
    m_serverInfo.addColumn("BuildVersion", CellType::Numeric);
    if (m_settings.buildVersion)
        m_serverInfo.addRow()[0] = DatabaseTable::Cell::numeric(*m_settings.buildVersion);
}

bool MasterServer::start()
{
    m_transport.setMaximumIncomingConnections(m_settings.maxConnections);
    m_transport.setFacilitator(true);
    return m_transport.startup(m_settings.maxConnections, m_settings.port);
}

std::uint16_t MasterServer::getPort() const { return m_transport.getInternalAddress().port; }

void MasterServer::stop() { m_transport.shutdown(kShutdownBlockMs); }

void MasterServer::update()
{
    m_transport.service();
    while (std::optional<platform::net::Packet> packet = m_transport.receive()) {
        if (!packet->fromTransport) {
            handleRequest(packet->sender, packet->data);
            continue;
        }
        const std::uint8_t type = packet->data[0];
        if (type == platform::net::PacketType::NEW_INCOMING_CONNECTION) {
            log(LOG_DEBUG, L"Master server: connection from ", packet->sender.toString());
        } else if (type == platform::net::PacketType::DISCONNECTION_NOTIFICATION
            || type == platform::net::PacketType::CONNECTION_LOST) {
            log(LOG_DEBUG, L"Master server: connection closed ", packet->sender.toString());
            removeRowsOf(packet->sender);
        }
    }
}

void MasterServer::handleRequest(const Endpoint& sender, const std::vector<std::uint8_t>& data)
{
    // A public host is connected to us as its facilitator, so its broadcasts to its players reach us
    // too. They are no requests of ours and come at game rates: drop them without a warning each.
    if (data.empty() || (data[0] != DatabaseRequest::QUERY_TABLE && data[0] != DatabaseRequest::UPDATE_ROW)) {
        log(LOG_TRACE, L"Master server: ignored ", data.size(), L" bytes of other traffic from ", sender.toString());
        return;
    }
    DatabaseRequest request;
    if (!DatabaseRequest::decode(data.data(), data.size(), request)) {
        log(LOG_WARNING, L"Master server: malformed request of ", data.size(), L" bytes from ", sender.toString());
        return;
    }
    const bool games = request.table == "Games";
    const bool serverInfo = request.table == "ServerInfo";
    if (!games && !serverInfo) {
        log(LOG_WARNING, L"Master server: request for unknown table from ", sender.toString());
        return;
    }
    if (request.kind == DatabaseRequest::QUERY_TABLE) {
        const std::vector<std::uint8_t> reply = DatabaseRequest::encodeReply(games ? m_games : m_serverInfo, kMaxReplyBytes);
        m_transport.send(reply.data(), reply.size(), platform::net::Reliability::ReliableOrdered, 0, sender, false);
        return;
    }
    if (!games || request.mode != DatabaseRequest::UPDATE_OR_ADD_ROW) {
        log(LOG_WARNING, L"Master server: refused a row update from ", sender.toString());
        return;
    }
    updateGameRow(sender, request);
}

void MasterServer::updateGameRow(const Endpoint& sender, const DatabaseRequest& request)
{
    const std::string address = endpointBytes(sender);
    auto& rows = m_games.getRows();
    auto row = std::find_if(rows.begin(), rows.end(), [&](const DatabaseTable::Row& r) { return r[kAddressColumn].bytes == address; });
    if (row == rows.end()) {
        if (rows.size() >= kMaxRows) {
            log(LOG_WARNING, L"Master server: games table full, refused ", sender.toString());
            return;
        }
        DatabaseTable::Row& added = m_games.addRow();
        added[kAddressColumn] = DatabaseTable::Cell::text(address);
        added[2] = DatabaseTable::Cell::numeric(m_nextRowId++);
        row = rows.end() - 1;
        log(LOG_INFO, L"Master server: game registered by ", sender.toString());
    }
    (*row)[kUpdatedColumn] = DatabaseTable::Cell::numeric(static_cast<std::int32_t>(platform::os::clockMilliseconds() / 1000));

    for (const DatabaseRequest::CellUpdate& update : request.cells) {
        const std::string& name = update.column.name;
        if (name[0] == kOwnColumnMark || update.column.type == CellType::Binary)
            continue;
        int index = m_games.columnIndex(name);
        if (index < 0 && m_games.getColumns().size() < 3 + kMaxGameColumns && m_games.addColumn(name, update.column.type))
            index = m_games.columnIndex(name);
        if (index < 0 || m_games.getColumns()[static_cast<std::size_t>(index)].type != update.column.type)
            continue;
        DatabaseTable::Cell cell = update.cell;
        if (cell.bytes.size() > kMaxTextBytes)
            cell.bytes.resize(kMaxTextBytes);
        (*row)[static_cast<std::size_t>(index)] = std::move(cell);
    }
}

void MasterServer::removeRowsOf(const Endpoint& sender)
{
    const std::string address = endpointBytes(sender);
    std::erase_if(m_games.getRows(), [&](const DatabaseTable::Row& row) { return row[kAddressColumn].bytes == address; });
}

} // namespace tools
