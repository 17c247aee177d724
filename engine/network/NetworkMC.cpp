/*
 * Drives one outgoing connection to a master server and turns its table replies into plain rows
 * and a build number. The constructor starts the first attempt; from then on update() does the
 * work: it advances the transport, sends transport events to handleEvent() and table replies to
 * handleTable(). A refused attempt moves m_hostIndex on to the next host. m_status is what
 * update() returns when nothing special happened, and it also decides whether registerGame() and
 * queryGames() may send. Answers to queries arrive in later update() calls and stay in m_games and
 * m_buildVersion.
 */
#include "engine/network/NetworkMC.h"

#include "engine/core/Exception.h"
#include "engine/core/Log.h"
#include "engine/network/AddressConversion.h"
#include "platform/net/DatabaseRequest.h"
#include "platform/net/DatabaseTable.h"
#include "platform/net/Transport.h"
#include "platform/os/Clock.h"

namespace tamsic::network {

namespace {

using platform::net::DatabaseRequest;
using platform::net::DatabaseTable;
using platform::net::Endpoint;
namespace PacketType = platform::net::PacketType;
using tamsic::util::LogLevel;
using tamsic::util::log;

// Limit in bytes for one column value, applied to text sent by registerGame() as well as to text
// received by readGames().
constexpr std::size_t MAX_VALUE_LENGTH = 255;
constexpr std::uint32_t MASTER_SHUTDOWN_BLOCK_MS = 1000;
// The first columns of "Games" are the server's own; the first holds the registering system.
constexpr std::size_t FIRST_GAME_COLUMN = 3;

} // namespace

NetworkMC::NetworkMC(const std::vector<NetworkAddress>& hosts) : m_hosts(hosts)
{
    // True means that an attempt is under way, not that a server has accepted; acceptance is
    // reported later by update().
    if (connectToNextHost())
        return;
    // The destructor does not run for a throwing constructor: the attempts still get their orderly close.
    shutdownPeer();
    throw tamsic::util::Exception("ConnectionFailed");
}

NetworkMC::~NetworkMC() { shutdownPeer(); }

// Shared by the destructor and the failing constructor. With an empty host list connect() is never
// reached, so m_peer can still be null here.
void NetworkMC::shutdownPeer()
{
    if (m_peer && m_peer->isActive())
        m_peer->shutdown(MASTER_SHUTDOWN_BLOCK_MS);
}

// Goes through the list once, as m_hostIndex starts at -1 and is not reset. With two hosts the
// calls try index 0, then 1; the next call finds 2 >= 2 and gives up.
bool NetworkMC::connectToNextHost()
{
    for (;;) {
        ++m_hostIndex;
        if (m_hostIndex >= static_cast<std::int32_t>(m_hosts.size())) {
            log(LogLevel::Warning, L"NetworkMCImpl::connectToNextHost() - no more servers to try");
            m_status = NetworkMC::STATUS_NOT_CONNECTED;
            return false;
        }
        log(LogLevel::Warning, L"NetworkMCImpl::connectToNextHost() - Trying next server, index", m_hostIndex);
        // False means that the attempt could not be started, so the loop takes the next host at
        // once instead of waiting for a failure event.
        if (connect(m_hosts[static_cast<std::size_t>(m_hostIndex)])) {
            m_status = NetworkMC::STATUS_CONNECTING;
            return true;
        }
    }
}

bool NetworkMC::connect(const NetworkAddress& host)
{
    // One transport serves the whole list: it is made for the first host and reused for later
    // ones.
    if (!m_peer) {
        m_peer = std::make_unique<platform::net::Transport>(platform::os::clockMilliseconds());
        if (!m_peer->startup(1, 0))
            return false;
    }
    log(LogLevel::Trace, L"NetworkMCImpl::connect - Connecting to ", host.host, L" : ", host.port);
    // Must come before the narrowing cast, which would turn port 65536 into 0.
    if (host.port < 0 || host.port > 0xFFFF)
        return false;
    return m_peer->connect(host.host, static_cast<std::uint16_t>(host.port), "");
}

// Reads the type from the first byte, so the packet must not be empty; update() has checked that.
std::optional<std::int32_t> NetworkMC::handleEvent(const platform::net::Packet& packet)
{
    switch (packet.data[0]) {
    case PacketType::CONNECTION_ACCEPTED:
        log(LogLevel::Debug, L"NetworkMCImpl::update() - Connection accepted");
        m_server = packet.sender;
        // The stored status is already STATUS_CONNECTED while the caller gets STATUS_ACCEPTED, so
        // the acceptance shows once and the next quiet update() returns STATUS_CONNECTED.
        m_status = NetworkMC::STATUS_CONNECTED;
        return NetworkMC::STATUS_ACCEPTED;
    case PacketType::CONNECTION_ATTEMPT_FAILED:
    // A master server that is full or wants a password refuses us just as surely as a silent one.
    case PacketType::NO_FREE_INCOMING_CONNECTIONS:
    case PacketType::INVALID_PASSWORD:
    case PacketType::ALREADY_CONNECTED: {
        const NetworkAddress& host = m_hosts[static_cast<std::size_t>(m_hostIndex)];
        log(LogLevel::Warning, L"NetworkMCImpl::update() - Connection failed, index ", m_hostIndex, L", ", host.host, L":", host.port);
        // connectToNextHost() has set m_status by now: after the last host the caller sees
        // STATUS_ALL_FAILED once, then the stored STATUS_NOT_CONNECTED.
        return connectToNextHost() ? NetworkMC::STATUS_CONNECTING : NetworkMC::STATUS_ALL_FAILED;
    }
    case PacketType::DISCONNECTION_NOTIFICATION:
    case PacketType::CONNECTION_LOST:
        log(LogLevel::Warning, L"NetworkMCImpl::update() - Connection lost");
        // Unlike a refused attempt, a lost connection does not start on the next host.
        m_status = NetworkMC::STATUS_NOT_CONNECTED;
        return NetworkMC::STATUS_LOST;
    default:
        log(LogLevel::Warning, L"NetworkMCImpl::update() - got unhandled package from master server");
        return std::nullopt;
    }
}

std::int32_t NetworkMC::update()
{
    if (!m_peer)
        return m_status;
    // The client owns its transport's time: one reading of the clock a step.
    m_peer->advanceTime(platform::os::clockMilliseconds());
    m_peer->service();
    bool gamesReceived = false;
    while (std::optional<platform::net::Packet> packet = m_peer->receive()) {
        if (packet->data.empty())
            continue;
        if (packet->fromTransport) {
            if (const std::optional<std::int32_t> result = handleEvent(*packet))
                return *result;
        } else if (packet->data[0] == DatabaseRequest::TABLE_REPLY) {
            // handleTable() stands first so that it runs for each table; with the operands
            // swapped, a second table in the same call would be skipped once gamesReceived is
            // true.
            gamesReceived = handleTable(packet->data) || gamesReceived;
        } else {
            log(LogLevel::Warning, L"NetworkMCImpl::update() - got unhandled package from master server");
        }
    }
    return gamesReceived ? NetworkMC::STATUS_GAMES_RECEIVED : m_status;
}

bool NetworkMC::handleTable(const platform::net::PacketBytes& data)
{
    log(LogLevel::Trace, L"NetworkMCImpl::update() - Incoming table:");
    DatabaseTable table;
    // The first byte is the packet type that update() has already looked at; the table starts
    // after it.
    if (!DatabaseTable::deserialize(data.data() + 1, data.size() - 1, table)) {
        log(LogLevel::Warning, L"NetworkMCImpl::update() - Deserialization of table failed.");
        return false;
    }
    // The two kinds of table are told apart by this column alone: a table without it is read as
    // the games list.
    const int buildColumn = table.columnIndex("BuildVersion");
    if (buildColumn >= 0) {
        readServerInfo(table, buildColumn);
        return false;
    }
    readGames(table);
    return true;
}

void NetworkMC::readServerInfo(const DatabaseTable& table, int column)
{
    log(LogLevel::Trace, L"NetworkMCImpl::update() - got server info table");
    const auto& rows = table.getRows();
    const DatabaseTable::Column& info = table.getColumns()[static_cast<std::size_t>(column)];
    // A reply without a row, or without a number in it, leaves what we knew.
    if (rows.empty() || info.type != DatabaseTable::CellType::Numeric || !rows[0][static_cast<std::size_t>(column)].isSet) {
        log(LogLevel::Warning, L"NetworkMCImpl::update() - server info table holds no build version");
        return;
    }
    m_buildVersion = rows[0][static_cast<std::size_t>(column)].number;
}

void NetworkMC::readGames(const DatabaseTable& table)
{
    log(LogLevel::Trace, L"NetworkMCImpl::update() - got games table");
    // Each games table replaces the previous list, so a table without rows leaves the list empty.
    m_games.clear();
    const auto& columns = table.getColumns();
    for (const DatabaseTable::Row& row : table.getRows()) {
        // Cells are picked by column number below, which relies on a row that is not empty having
        // a cell for each column.
        if (row.empty())
            continue;
        NetworkMC::Row entry;
        for (std::size_t i = FIRST_GAME_COLUMN; i < columns.size(); ++i) {
            if (!row[i].isSet)
                continue;
            std::string value = row[i].toString(columns[i].type);
            if (value.size() > MAX_VALUE_LENGTH) {
                log(LogLevel::Warning, L"NetworkMCImpl::update() - String to long ", columns[i].name);
                value.resize(MAX_VALUE_LENGTH);
            }
            log(LogLevel::Trace, L"NetworkMCImpl::update() - name: ", columns[i].name, L" = ", value);
            entry[columns[i].name] = std::move(value);
        }
        const DatabaseTable::Cell& address = row[0];
        // The size is checked before readFrom() decodes the bytes. A row that fails here is
        // dropped whole, with the columns already gathered in entry.
        if (!address.isSet || address.bytes.size() < Endpoint::WIRE_SIZE) {
            log(LogLevel::Warning, L"NetworkMCImpl::update() - row without a server address skipped");
            continue;
        }
        const std::string host = Endpoint::readFrom(reinterpret_cast<const std::uint8_t*>(address.bytes.data())).hostText();
        // Set after the columns are copied, so it wins over a table column that is also called
        // "address".
        entry["address"] = host;
        log(LogLevel::Debug, L"NetworkMCImpl::update() - Server address ", host);
        m_games.push_back(std::move(entry));
    }
}

// Tests the stored status, which changes while update() handles events; a connection that has just
// dropped is noticed there first.
void NetworkMC::requireConnected() const
{
    if (m_status != NetworkMC::STATUS_CONNECTED)
        throw tamsic::util::Exception("NotConnected");
}

// Addressed to everyone because the transport was started for a single connection. Without a
// transport the request is dropped silently.
void NetworkMC::send(const std::vector<std::uint8_t>& request)
{
    if (m_peer)
        m_peer->send(request.data(), request.size(), platform::net::Reliability::ReliableOrdered, 0,
            platform::net::UNASSIGNED_ENDPOINT, platform::net::Recipients::Everyone);
}

void NetworkMC::registerGame(const NetworkMC::Row& columns)
{
    requireConnected();
    DatabaseRequest request;
    request.kind = DatabaseRequest::UPDATE_ROW;
    request.table = "Games";
    request.mode = DatabaseRequest::UPDATE_OR_ADD_ROW;
    // The map yields its keys in sorted order, so when there are more than MAX_CELLS columns the
    // ones sorting last are left out. Empty keys do not use up a cell.
    for (const auto& [key, value] : columns) {
        if (key.empty() || request.cells.size() >= DatabaseRequest::MAX_CELLS)
            continue;
        DatabaseRequest::CellUpdate update;
        update.column.name = key.substr(0, DatabaseTable::MAX_COLUMN_NAME);
        update.column.type = DatabaseTable::CellType::Text;
        update.cell = DatabaseTable::Cell::text(value);
        if (value.size() > MAX_VALUE_LENGTH) {
            log(LogLevel::Trace, L"NetworkMCImpl: String to long ", key);
            update.cell.bytes.resize(MAX_VALUE_LENGTH);
        }
        request.cells.push_back(std::move(update));
    }
    send(request.encode());
    log(LogLevel::Debug, L"NetworkMC: Registered game");
}

// Returns at once; the table arrives in a later update(), which then returns
// STATUS_GAMES_RECEIVED.
void NetworkMC::queryGames()
{
    requireConnected();
    send(DatabaseRequest::encodeQuery("Games"));
}

// Does not throw when unconnected, unlike queryGames(). The answer has no status code of its own
// and shows only in getBuildVersion().
void NetworkMC::queryServerInfo() { send(DatabaseRequest::encodeQuery("ServerInfo")); }

NetworkAddress NetworkMC::getServerAddress() const
{
    // m_server keeps its value after a loss, so the isConnected() test is what brings the result
    // back to the unassigned address.
    return m_peer && m_peer->isConnected(m_server) ? toNetworkAddress(m_server) : UNASSIGNED_NETWORK_ADDRESS;
}

std::int32_t NetworkMC::getPing() const
{
    return m_peer ? m_peer->getAveragePing(m_server) : -1;
}

} // namespace tamsic::network
