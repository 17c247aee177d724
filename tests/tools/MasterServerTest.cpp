#include "support/LogCapture.h"
#include "support/Pump.h"
#include "support/RawMasterServerClient.h"
#include "support/ScopedConnectionTimeout.h"

#include "engine/core/TextConversion.h"
#include "platform/net/DatabaseRequest.h"
#include "platform/net/Transport.h"
#include "platform/net/WaitingBound.h"
#include "platform/os/Clock.h"
#include "tools/masterserver/MasterServer.h"
#include "tools/masterserver/OrderFlooder.h"

#include <gtest/gtest.h>

#include <random>

using platform::net::DatabaseRequest;
using platform::net::DatabaseTable;
using platform::net::Recipients;
using platform::net::Reliability;
using platform::net::Transport;

namespace {

tools::MasterServer::Settings smallServer()
{
    tools::MasterServer::Settings settings;
    settings.buildVersion = 5;
    settings.maxConnections = 8;
    return settings;
}

// The requests the server's refusal lines count, added up; its other warnings count nothing.
std::uint64_t refusalsLogged(const testsupport::LogCapture& log)
{
    const std::wstring prefix = L"Master server: refused ";
    std::uint64_t count = 0;
    for (const std::wstring& line : log.at(tamsic::util::LogLevel::Warning)) {
        if (line.rfind(prefix, 0) == 0)
            count += std::stoul(line.substr(prefix.size()));
    }
    return count;
}

} // namespace

TEST(MasterServerTest, GarbageNeverStopsTheServerAndRowsLeaveWithTheirSystem)
{
    const testsupport::ScopedConnectionTimeout timeout(10000);
    tools::MasterServer server(smallServer());
    ASSERT_TRUE(server.start());
    testsupport::RawMasterServerClient raw;
    ASSERT_TRUE(raw.connect(server));
    Transport& client = raw.transport;
    const platform::net::Endpoint serverEndpoint = raw.server;

    DatabaseRequest update;
    update.kind = DatabaseRequest::UPDATE_ROW;
    update.table = "Games";
    update.cells.push_back({{"name", DatabaseTable::CellType::Text}, DatabaseTable::Cell::text(std::string(400, 'n'))});
    update.cells.push_back({{"_address", DatabaseTable::CellType::Text}, DatabaseTable::Cell::text("forged")});
    const std::vector<std::uint8_t> valid = update.encode();

    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        std::vector<std::uint8_t> data(valid.begin(), valid.begin() + static_cast<long>(random() % (valid.size() + 1)));
        for (std::uint8_t& byte : data) {
            if (random() % 5 == 0)
                byte = static_cast<std::uint8_t>(random());
        }
        if (!data.empty())
            client.send(data.data(), data.size(), Reliability::ReliableOrdered, 0, serverEndpoint, Recipients::Remote);
        if (round % 100 == 0) {
            // Unconnected junk at the same port, including datagrams that look like offline traffic.
            client.ping("127.0.0.1", server.getPort(), Transport::Answerers::Anyone);
            server.update();
            client.service();
        }
    }
    client.send(valid.data(), valid.size(), Reliability::ReliableOrdered, 0, serverEndpoint, Recipients::Remote);
    const std::vector<std::uint8_t> query = DatabaseRequest::encodeQuery("Games");
    client.send(query.data(), query.size(), Reliability::ReliableOrdered, 0, serverEndpoint, Recipients::Remote);

    std::optional<platform::net::Packet> reply;
    ASSERT_TRUE(testsupport::pumpUntil({&server, &client}, [&] { return (reply = testsupport::nextData(client)).has_value(); }));
    DatabaseTable games;
    ASSERT_TRUE(DatabaseTable::deserialize(reply->data.data() + 1, reply->data.size() - 1, games));
    ASSERT_EQ(games.getRows().size(), 1u);
    const int name = games.columnIndex("name");
    ASSERT_GE(name, 3);
    EXPECT_EQ(games.getRows()[0][static_cast<std::size_t>(name)].bytes, std::string(255, 'n'));
    EXPECT_EQ(games.getRows()[0][0].bytes.size(), platform::net::Endpoint::WIRE_SIZE);

    client.closeConnection(serverEndpoint, platform::net::CloseMode::Notify);
    ASSERT_TRUE(testsupport::pumpUntil({&server, &client}, [&] { return server.getGames().getRows().empty(); }));
}

// Hosts broadcast their game frames to every connection, their facilitator included; only broken
// requests are worth a warning.
TEST(MasterServerTest, GameTrafficIsDroppedQuietlyAndBrokenRequestsAreWarnedAbout)
{
    const testsupport::ScopedConnectionTimeout timeout(10000);
    tools::MasterServer server(smallServer());
    ASSERT_TRUE(server.start());
    testsupport::RawMasterServerClient raw;
    ASSERT_TRUE(raw.connect(server));
    Transport& client = raw.transport;
    const platform::net::Endpoint serverEndpoint = raw.server;

    testsupport::LogCapture log(tamsic::util::LogLevel::Warning);
    const std::uint8_t gameFrame[] = {25, 1, 0, 0, 0, 90, 1, 2, 3, 4, 0, 0, 0, 0};
    const std::uint8_t brokenQuery[] = {DatabaseRequest::QUERY_TABLE, 200};
    for (int i = 0; i < 50; ++i)
        client.send(gameFrame, sizeof gameFrame, Reliability::ReliableOrdered, 0, serverEndpoint, Recipients::Remote);
    client.send(brokenQuery, sizeof brokenQuery, Reliability::ReliableOrdered, 0, serverEndpoint, Recipients::Remote);
    ASSERT_TRUE(testsupport::pumpUntil({&server, &client}, [&] { return !log.at(tamsic::util::LogLevel::Warning).empty(); }));
    const auto warnings = log.at(tamsic::util::LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind(L"Master server: refused 1 request from 127.0.0.1:", 0), 0u) << warnings[0];
    EXPECT_NE(warnings[0].find(L", the last: malformed request"), std::wstring::npos) << warnings[0];
}

namespace {

using RawClient = testsupport::RawMasterServerClient;

std::unique_ptr<RawClient> connectClient(tools::MasterServer& server)
{
    auto client = std::make_unique<RawClient>();
    return client->connect(server) ? std::move(client) : nullptr;
}

DatabaseRequest::CellUpdate textCell(const std::string& column, const std::string& value)
{
    return {{column, DatabaseTable::CellType::Text}, DatabaseTable::Cell::text(value)};
}

std::string cellText(const DatabaseTable& table, std::size_t row, const std::string& column)
{
    const int index = table.columnIndex(column);
    if (index < 0)
        return "<no column>";
    return table.getRows()[row][static_cast<std::size_t>(index)].toString(table.getColumns()[static_cast<std::size_t>(index)].type);
}

} // namespace

// A client that floods queries without reading the replies has one reply queued at a time, answered
// again once after it has read it; and what is queued for all clients together stays in the budget,
// later queries waiting their turn instead of piling up.
TEST(MasterServerTest, QueryFloodQueuesOneReplyPerClientWithinTheBudget)
{
    const testsupport::ScopedConnectionTimeout timeout(10000);
    tools::MasterServer::Settings settings = smallServer();
    settings.maxQueuedBytes = 1; // one reply in all at a time
    settings.flooderReplyTimeoutMs = 600000; // the flooder is kept however long it takes to read
    tools::MasterServer server(settings);
    ASSERT_TRUE(server.start());
    auto flooder = connectClient(server);
    auto honest = connectClient(server);
    ASSERT_TRUE(flooder && honest);
    flooder->registerRow({textCell("name", std::string(255, 'f'))});

    const std::vector<std::uint8_t> query = DatabaseRequest::encodeQuery("Games");
    for (int i = 0; i < 300; ++i)
        flooder->send(query);
    flooder->transport.service();
    // The flooder does not service again, so it acknowledges nothing: its first reply stays queued.
    std::size_t mostQueued = 0;
    testsupport::pumpFor({&server, [&] { mostQueued = std::max(mostQueued, server.getQueuedBytes()); }}, 200);
    EXPECT_GT(mostQueued, 255u);
    EXPECT_LT(mostQueued, 1024u);

    // The budget is spent on the flooder's reply, so an honest query waits for it to leave.
    honest->send(DatabaseRequest::encodeQuery("ServerInfo"));
    std::size_t honestReplies = 0;
    testsupport::pumpFor({&server, &honest->transport, [&] { honestReplies += honest->tables().size(); }}, 200);
    EXPECT_EQ(honestReplies, 0u);

    // Once the flooder reads, the honest reply leaves, and the flooder's queries are answered once
    // more at most: by a reply made after the last of them came.
    std::vector<DatabaseTable> flooderTables;
    ASSERT_TRUE(testsupport::pumpUntil({&server, &flooder->transport, &honest->transport}, [&] {
        for (DatabaseTable& table : flooder->tables())
            flooderTables.push_back(std::move(table));
        honestReplies += honest->tables().size();
        return !flooderTables.empty() && honestReplies == 1 && server.getQueuedBytes() == 0;
    }));
    testsupport::pumpFor({&server, &flooder->transport, [&] {
        for (DatabaseTable& table : flooder->tables())
            flooderTables.push_back(std::move(table));
    }}, 100);
    EXPECT_LE(flooderTables.size(), 2u);
    EXPECT_EQ(cellText(flooderTables.back(), 0, "name"), std::string(255, 'f'));
}

// Thousands of bad requests cost a counter each: a client's refusals make one log line a second at
// most, with their count, and the client's good requests are still served.
TEST(MasterServerTest, RefusalFloodIsCountedAndLoggedOnceASecond)
{
    const testsupport::ScopedConnectionTimeout timeout(10000);
    tools::MasterServer server(smallServer());
    ASSERT_TRUE(server.start());
    auto client = connectClient(server);
    ASSERT_TRUE(client);
    testsupport::LogCapture log(tamsic::util::LogLevel::Warning);

    DatabaseRequest serverInfoWrite;
    serverInfoWrite.kind = DatabaseRequest::UPDATE_ROW;
    serverInfoWrite.table = "ServerInfo";
    const std::vector<std::vector<std::uint8_t>> bad = {
        {DatabaseRequest::QUERY_TABLE, 200},
        DatabaseRequest::encodeQuery("Players"),
        serverInfoWrite.encode(),
    };
    constexpr int ROUNDS = 1500;
    const std::uint32_t start = platform::os::clockMilliseconds();
    for (int round = 0; round < ROUNDS; ++round) {
        for (const std::vector<std::uint8_t>& request : bad)
            client->send(request);
        if (round % 50 == 0) {
            client->transport.service();
            server.update();
            platform::os::sleepMilliseconds(1);
        }
    }
    client->send(DatabaseRequest::encodeQuery("ServerInfo"));
    std::size_t replies = 0;
    ASSERT_TRUE(testsupport::pumpUntil({&server, &client->transport}, [&] {
        replies += client->tables().size();
        return replies == 1;
    }));
    // Then wait for the line of the last second's refusals.
    std::uint64_t counted = 0;
    const auto countRefusals = [&] {
        counted = refusalsLogged(log);
        return counted == 3 * ROUNDS;
    };
    ASSERT_TRUE(testsupport::pumpUntil({&server, &client->transport}, countRefusals));
    const std::uint32_t seconds = (platform::os::clockMilliseconds() - start) / 1000;
    const auto lines = log.at(tamsic::util::LogLevel::Warning);
    EXPECT_LE(lines.size(), seconds + 1);
    EXPECT_NE(lines.back().find(L" requests from 127.0.0.1:"), std::wstring::npos) << lines.back();
}

// Many connections refused at once write the server-wide bound of lines in a second; the rest of
// their refusals are told in one line when that second is over, and none is lost from the count.
TEST(MasterServerTest, RefusalsOfManyConnectionsStayWithinTheServersLineBound)
{
    const testsupport::ScopedConnectionTimeout timeout(10000);
    tools::MasterServer::Settings settings = smallServer();
    settings.maxRefusalLinesPerSecond = 2;
    tools::MasterServer server(settings);
    ASSERT_TRUE(server.start());
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < 6; ++i) {
        clients.push_back(connectClient(server));
        ASSERT_TRUE(clients.back());
    }
    testsupport::LogCapture log(tamsic::util::LogLevel::Warning);
    const std::vector<std::uint8_t> broken = {DatabaseRequest::QUERY_TABLE, 200};
    for (const auto& client : clients) {
        client->send(broken);
        client->send(broken);
        client->transport.service();
    }
    testsupport::PumpSteps steps = {&server};
    for (const auto& client : clients)
        steps.emplace_back(&client->transport);
    std::uint64_t counted = 0;
    ASSERT_TRUE(testsupport::pumpUntil(steps, [&] {
        counted = refusalsLogged(log);
        return counted == 12;
    }));
    // Each second writes at most the bound's two connection lines; the line of what it withheld comes
    // first in the next.
    const auto lines = log.at(tamsic::util::LogLevel::Warning);
    std::size_t withheldLines = 0;
    std::size_t run = 0;
    for (const std::wstring& line : lines) {
        const bool withheld = line.find(L" more from ") != std::wstring::npos;
        withheldLines += withheld ? 1 : 0;
        run = withheld ? 0 : run + 1;
        EXPECT_LE(run, 2u) << testing::PrintToString(lines);
        if (withheld) {
            EXPECT_NE(line.find(L"past the log's bound of 2 lines a second"), std::wstring::npos) << line;
        }
    }
    EXPECT_GE(withheldLines, 1u) << testing::PrintToString(lines);
}

// A client dropped by its time-out is told at the level the server writes (Info), within the
// server-wide bound of lines, the rest counted in one line; one that says goodbye is no loss.
TEST(MasterServerTest, ConnectionsLostByTheirTimeOutAreLoggedWithinTheLinesBound)
{
    const testsupport::ScopedConnectionTimeout timeout(300);
    tools::MasterServer::Settings settings = smallServer();
    settings.maxRefusalLinesPerSecond = 2;
    tools::MasterServer server(settings);
    ASSERT_TRUE(server.start());
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < 5; ++i) {
        clients.push_back(connectClient(server));
        ASSERT_TRUE(clients.back());
    }
    testsupport::LogCapture log(tamsic::util::LogLevel::Info);
    clients.back()->transport.closeConnection(clients.back()->server, platform::net::CloseMode::Notify);
    testsupport::pumpFor({&server, &clients.back()->transport});
    for (int i = 0; i < 4; ++i)
        clients[static_cast<std::size_t>(i)]->transport.shutdownSilently();
    const auto told = [&log] {
        std::uint64_t count = 0;
        for (const std::wstring& line : log.at(tamsic::util::LogLevel::Info)) {
            if (line.rfind(L"Master server: lost 127.0.0.1:", 0) == 0)
                ++count;
            else if (const std::wstring more = L"Master server: lost "; line.rfind(more, 0) == 0)
                count += std::stoul(line.substr(more.size()));
        }
        return count;
    };
    ASSERT_TRUE(testsupport::pumpUntil({&server}, [&] { return told() == 4; }));
    const auto lines = log.at(tamsic::util::LogLevel::Info);
    std::size_t run = 0;
    for (const std::wstring& line : lines) {
        const bool withheld = line.find(L" more past the log's bound of 2 lines a second") != std::wstring::npos;
        run = withheld ? 0 : run + 1;
        EXPECT_LE(run, 2u) << testing::PrintToString(lines);
        if (!withheld) {
            EXPECT_NE(line.find(L", no answer within the connection time-out"), std::wstring::npos) << line;
        }
    }
}

// Columns the game writes keep the game's type whoever writes them first; other columns come and go
// with the rows that hold them, a row holding only a few.
TEST(MasterServerTest, SquattedColumnsNeitherBlankHonestRowsNorOutliveTheSquatter)
{
    const testsupport::ScopedConnectionTimeout timeout(10000);
    tools::MasterServer server(smallServer());
    ASSERT_TRUE(server.start());
    auto squatter = connectClient(server);
    auto host = connectClient(server);
    ASSERT_TRUE(squatter && host);
    testsupport::LogCapture log(tamsic::util::LogLevel::Warning);
    const std::size_t fixedColumns = server.getGames().getColumns().size();

    std::vector<DatabaseRequest::CellUpdate> squat;
    for (const char* name : {"name", "port", "numPlayers"})
        squat.push_back({{name, DatabaseTable::CellType::Numeric}, DatabaseTable::Cell::numeric(1)});
    for (int i = 0; i < 40; ++i)
        squat.push_back(textCell("junk" + std::to_string(i), "x"));
    squatter->registerRow(squat);
    ASSERT_TRUE(testsupport::pumpUntil({&server, &squatter->transport}, [&] { return !log.lines().empty(); }));
    EXPECT_EQ(log.at(tamsic::util::LogLevel::Warning)[0], L"Master server: refused 1 request from " + tamsic::util::toWide(squatter->transport.getExternalAddress(squatter->server).toString()) + L", the last: cell of the wrong type");
    EXPECT_EQ(server.getGames().getColumns().size(), fixedColumns + tools::MasterServer::MAX_OTHER_COLUMNS_PER_ROW);

    host->registerRow({textCell("name", "Honest game"), textCell("port", "4567"), textCell("numPlayers", "3"), textCell("mapName", "Islands")});
    host->send(DatabaseRequest::encodeQuery("Games"));
    std::vector<DatabaseTable> tables;
    ASSERT_TRUE(testsupport::pumpUntil({&server, &host->transport, &squatter->transport}, [&] { return !(tables = host->tables()).empty(); }));
    const DatabaseTable& games = tables.back();
    ASSERT_EQ(games.getRows().size(), 2u);
    for (const char* name : {"name", "port", "numPlayers"})
        EXPECT_EQ(games.getColumns()[static_cast<std::size_t>(games.columnIndex(name))].type, DatabaseTable::CellType::Text) << name;
    EXPECT_EQ(cellText(games, 1, "name"), "Honest game");
    EXPECT_EQ(cellText(games, 1, "port"), "4567");
    EXPECT_EQ(cellText(games, 1, "numPlayers"), "3");
    EXPECT_EQ(cellText(games, 1, "mapName"), "Islands");
    EXPECT_EQ(cellText(games, 0, "name"), "");

    // The squatter's own columns leave with it; a column that only held its value, too.
    squatter->transport.closeConnection(squatter->server, platform::net::CloseMode::Notify);
    ASSERT_TRUE(testsupport::pumpUntil({&server, &squatter->transport, &host->transport}, [&] { return server.getGames().getRows().size() == 1; }));
    EXPECT_EQ(server.getGames().getColumns().size(), fixedColumns + 1);
    EXPECT_GE(server.getGames().columnIndex("mapName"), 0);
    host->registerRow({{{"mapName", DatabaseTable::CellType::Text}, DatabaseTable::Cell{}}});
    ASSERT_TRUE(testsupport::pumpUntil({&server, &host->transport}, [&] { return server.getGames().getColumns().size() == fixedColumns; }));
}

// However much a client writes, its row keeps to its share of a reply, so a full table of such rows
// still goes out whole and no honest row is left out of it.
TEST(MasterServerTest, ARowNeverOutgrowsItsShareOfAReply)
{
    const testsupport::ScopedConnectionTimeout timeout(10000);
    tools::MasterServer server(smallServer());
    ASSERT_TRUE(server.start());
    auto client = connectClient(server);
    ASSERT_TRUE(client);
    testsupport::LogCapture log(tamsic::util::LogLevel::Warning);

    std::vector<DatabaseRequest::CellUpdate> fat;
    for (const char* name : {"name", "playerName", "port", "version", "ping", "numPlayers", "maxNumPlayers", "gameMode"})
        fat.push_back(textCell(name, std::string(255, 'v')));
    client->registerRow(fat);
    ASSERT_TRUE(testsupport::pumpUntil({&server, &client->transport}, [&] { return !log.lines().empty(); }));
    const std::wstring line = log.at(tamsic::util::LogLevel::Warning).at(0);
    EXPECT_NE(line.find(L", the last: row too large"), std::wstring::npos) << line;

    DatabaseTable games = server.getGames();
    ASSERT_EQ(games.getRows().size(), 1u);
    EXPECT_EQ(cellText(games, 0, "name"), std::string(255, 'v'));
    std::vector<std::uint8_t> full;
    games.serialize(full);
    games.getRows().clear();
    std::vector<std::uint8_t> header;
    games.serialize(header);
    EXPECT_LE((full.size() - header.size()) * tools::MasterServer::MAX_ROWS + header.size(), tools::MasterServer::MAX_REPLY_BYTES);
}

// A connection that asks without pause gets its bound's worth of queries a second answered (one reply
// for all that came meanwhile) and the rest refused, counted in the once-a-second line.
TEST(MasterServerTest, QueriesOverAConnectionsBoundAreRefusedAndCounted)
{
    const testsupport::ScopedConnectionTimeout timeout(10000);
    tools::MasterServer::Settings settings = smallServer();
    settings.maxRequestsPerSecond = 10;
    tools::MasterServer server(settings);
    ASSERT_TRUE(server.start());
    testsupport::RawMasterServerClient raw;
    ASSERT_TRUE(raw.connect(server));
    Transport& client = raw.transport;
    const platform::net::Endpoint serverEndpoint = raw.server;

    testsupport::LogCapture log(tamsic::util::LogLevel::Warning);
    const std::vector<std::uint8_t> query = DatabaseRequest::encodeQuery("Games");
    constexpr int QUERIES = 60;
    // One burst, well inside one second: ten are taken, fifty refused.
    for (int i = 0; i < QUERIES; ++i)
        client.send(query.data(), query.size(), Reliability::ReliableOrdered, 0, serverEndpoint, Recipients::Remote);
    std::size_t replies = 0;
    std::uint64_t refused = 0;
    ASSERT_TRUE(testsupport::pumpUntil({&server, &client}, [&] {
        while (testsupport::nextData(client))
            ++replies;
        refused = refusalsLogged(log);
        return replies >= 1 && refused == QUERIES - 10;
    }));
    EXPECT_NE(log.at(tamsic::util::LogLevel::Warning).back().find(L", the last: too many requests"), std::wstring::npos);
    EXPECT_LE(log.at(tamsic::util::LogLevel::Warning).size(), 2u);
    EXPECT_LE(replies, 2u);
}

// Connections that went over their bound get their replies after the quiet ones, within a share of
// the budget of their own: one that does not read holds that share, the others wait for it, and a
// quiet connection is answered all the same.
TEST(MasterServerTest, FloodersWaitForTheirShareWhileQuietConnectionsAreAnswered)
{
    const testsupport::ScopedConnectionTimeout timeout(10000);
    tools::MasterServer::Settings settings = smallServer();
    settings.maxRequestsPerSecond = 10;
    settings.maxQueuedBytesToFlooders = 1; // one reply to flooders at a time
    settings.flooderReplyTimeoutMs = 600000; // the stuck flooder is kept however long the test takes
    tools::MasterServer server(settings);
    ASSERT_TRUE(server.start());
    auto stuck = connectClient(server);
    auto flooder = connectClient(server);
    auto quiet = connectClient(server);
    ASSERT_TRUE(stuck && flooder && quiet);
    stuck->registerRow({textCell("name", std::string(255, 's'))});

    const std::vector<std::uint8_t> query = DatabaseRequest::encodeQuery("Games");
    const auto flood = [&](RawClient& client) {
        for (int i = 0; i < 30; ++i)
            client.send(query);
        client.transport.service();
    };
    // The stuck flooder's reply takes the share; it never reads, so the reply stays queued.
    flood(*stuck);
    ASSERT_TRUE(testsupport::pumpUntil({&server}, [&] { return server.getQueuedBytes() > 255; }));

    // The other one went over its bound once, which makes it a flooder for good; it reads from here on.
    flood(*flooder);
    std::size_t flooderTables = 0;
    std::size_t quietTables = 0;
    const testsupport::PumpSteps steps = {&server, [&] {
        flooder->transport.service();
        flooderTables += flooder->tables().size();
        quiet->transport.service();
        quietTables += quiet->tables().size();
    }};
    quiet->send(query);
    ASSERT_TRUE(testsupport::pumpUntil(steps, [&] { return quietTables == 1; }));
    testsupport::pumpFor(steps, 200);
    EXPECT_EQ(flooderTables, 0u);
    EXPECT_EQ(quietTables, 1u);

    // Once the stuck one reads its reply, the share is free for the next flooder.
    ASSERT_TRUE(testsupport::pumpUntil({&stuck->transport, steps[0], steps[1]}, [&] { return flooderTables >= 1; }));
    EXPECT_EQ(stuck->tables().size(), 1u);
}

// A flooder that does not take its reply is closed, its row going with it, so its share of the budget
// is free again; a quiet connection that reads as slowly keeps its connection and its reply.
TEST(MasterServerTest, AFlooderThatDoesNotTakeItsReplyIsClosedAndAQuietOneIsNot)
{
    const testsupport::ScopedConnectionTimeout timeout(10000);
    tools::MasterServer::Settings settings = smallServer();
    settings.maxRequestsPerSecond = 10;
    settings.flooderReplyTimeoutMs = 100;
    tools::MasterServer server(settings);
    ASSERT_TRUE(server.start());
    auto quiet = connectClient(server);
    auto flooder = connectClient(server);
    ASSERT_TRUE(quiet && flooder);

    const std::vector<std::uint8_t> query = DatabaseRequest::encodeQuery("Games");
    quiet->registerRow({textCell("name", "quiet")});
    quiet->send(query);
    quiet->transport.service();
    flooder->registerRow({textCell("name", "flooder")});
    for (int i = 0; i < 30; ++i)
        flooder->send(query);
    flooder->transport.service();
    // Neither reads from here on.
    const auto names = [&] {
        std::vector<std::string> found;
        const DatabaseTable& games = server.getGames();
        for (std::size_t row = 0; row < games.getRows().size(); ++row)
            found.push_back(cellText(games, row, "name"));
        return found;
    };
    ASSERT_TRUE(testsupport::pumpUntil({&server}, [&] { return names() == std::vector<std::string>{"quiet", "flooder"}; }));
    ASSERT_TRUE(testsupport::pumpUntil({&server}, [&] { return names() == std::vector<std::string>{"quiet"}; }));
    EXPECT_GT(server.getQueuedBytes(), 0u);
    EXPECT_EQ(server.getGames().getRows().size(), 1u);
}

// What a connection sends after it went over its bound waits, unread, until the second is over, and is
// then served: a query sent then is answered, not refused.
TEST(MasterServerTest, RequestsAfterTheBoundWaitForTheNextSecondInsteadOfBeingRefused)
{
    const testsupport::ScopedConnectionTimeout timeout(10000);
    tools::MasterServer::Settings settings = smallServer();
    settings.maxRequestsPerSecond = 10;
    tools::MasterServer server(settings);
    ASSERT_TRUE(server.start());
    auto client = connectClient(server);
    ASSERT_TRUE(client);
    testsupport::LogCapture log(tamsic::util::LogLevel::Warning);
    const auto refused = [&] { return refusalsLogged(log); };

    const std::vector<std::uint8_t> query = DatabaseRequest::encodeQuery("Games");
    for (int i = 0; i < 60; ++i)
        client->send(query);
    std::vector<DatabaseTable> tables;
    const auto collect = [&] {
        for (DatabaseTable& table : client->tables())
            tables.push_back(std::move(table));
    };
    // The reply to the burst comes as soon as the burst was read, well inside its second.
    ASSERT_TRUE(testsupport::pumpUntil({&server, &client->transport}, [&] {
        collect();
        return !tables.empty();
    }));
    // Sent while the connection is held back: without the hold it would be the 61st of the second.
    client->send(DatabaseRequest::encodeQuery("ServerInfo"));
    ASSERT_TRUE(testsupport::pumpUntil({&server, &client->transport}, [&] {
        collect();
        return std::any_of(tables.begin(), tables.end(), [](const DatabaseTable& table) { return table.columnIndex("BuildVersion") >= 0; });
    }));
    ASSERT_TRUE(testsupport::pumpUntil({&server, &client->transport}, [&] { return refused() >= 50; }));
    testsupport::pumpFor({&server, &client->transport}, 50);
    EXPECT_EQ(refused(), 50u);
}

// A connection that sends packets out of order, the first one left out, has the server hold no more of
// them than its waiting bound (and one datagram's more). When it then sends the held ones again, each
// would make the server walk back past all it holds: those datagrams cost more than its whole share of
// work and are never read, while an honest client is answered as usual.
TEST(MasterServerTest, PacketsSentAgainBehindHeldOnesAreNotReadAndHonestClientsAreAnswered)
{
    const testsupport::ScopedConnectionTimeout timeout(10000);
    tools::MasterServer server(smallServer());
    ASSERT_TRUE(server.start());
    tools::OrderFlooder flooder(server.getPort(), 0);
    const auto serviceFlooder = [&] { flooder.service(testsupport::wallTime()); };
    ASSERT_TRUE(testsupport::pumpUntil({&server, serviceFlooder}, [&] { return flooder.isFlooding(); }));
    auto honest = connectClient(server);
    ASSERT_TRUE(honest);

    // One run of sequence numbers: the server holds the first ones and refuses the rest.
    constexpr int DATAGRAMS_PER_RUN = tools::OrderFlooder::SEQUENCE_RUN / tools::OrderFlooder::PACKETS_PER_DATAGRAM;
    constexpr std::uint64_t SURELY_HELD = 5 * tools::OrderFlooder::PACKETS_PER_DATAGRAM;
    flooder.flood(DATAGRAMS_PER_RUN);
    ASSERT_TRUE(testsupport::pumpUntil({&server, serviceFlooder}, [&] { return flooder.getAcknowledged() >= SURELY_HELD; }));
    testsupport::pumpFor({&server, serviceFlooder}, 50);
    const std::uint64_t held = flooder.getAcknowledged();
    const std::size_t bound = tools::MasterServer::Settings{}.maxWaitingBytesPerConnection;
    EXPECT_LE(held, bound / platform::net::WaitingBound::HELD_PACKET_COST + 1 + tools::OrderFlooder::PACKETS_PER_DATAGRAM);

    // The run again, from its start: the held packets sent again.
    flooder.flood(DATAGRAMS_PER_RUN / 2);
    honest->send(DatabaseRequest::encodeQuery("Games"));
    std::size_t replies = 0;
    ASSERT_TRUE(testsupport::pumpUntil({&server, serviceFlooder, &honest->transport}, [&] {
        replies += honest->tables().size();
        return replies > 0;
    }));
    testsupport::pumpFor({&server, serviceFlooder}, 50);
    EXPECT_EQ(flooder.getAcknowledged(), held);
}
