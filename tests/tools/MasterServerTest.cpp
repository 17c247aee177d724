#include "support/LogCapture.h"
#include "support/Pump.h"

#include "platform/net/DatabaseRequest.h"
#include "platform/net/NetSettings.h"
#include "platform/net/Transport.h"
#include "tools/masterserver/MasterServer.h"

#include <gtest/gtest.h>

#include <random>

using platform::net::DatabaseRequest;
using platform::net::DatabaseTable;
using platform::net::Reliability;
using platform::net::Transport;

namespace {

std::optional<platform::net::Packet> nextData(Transport& client)
{
    while (std::optional<platform::net::Packet> packet = client.receive()) {
        if (!packet->fromTransport)
            return packet;
    }
    return std::nullopt;
}

} // namespace

TEST(MasterServerTest, GarbageNeverStopsTheServerAndRowsLeaveWithTheirSystem)
{
    platform::net::setConnectionTimeout(10000);
    tools::MasterServer server({0, std::nullopt, 8});
    ASSERT_TRUE(server.start());
    Transport client;
    ASSERT_TRUE(client.startup(1, 0));
    ASSERT_TRUE(client.connect("127.0.0.1", server.getPort(), ""));
    ASSERT_TRUE(testsupport::pumpUntil({&server, &client}, [&] { return client.numberOfConnections() == 1; }));
    const platform::net::Endpoint serverEndpoint = client.getAddressFromIndex(0);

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
            client.send(data.data(), data.size(), Reliability::ReliableOrdered, 0, serverEndpoint, false);
        if (round % 100 == 0) {
            // Unconnected junk at the same port, including datagrams that look like offline traffic.
            client.ping("127.0.0.1", server.getPort(), false);
            server.update();
            client.service();
        }
    }
    client.send(valid.data(), valid.size(), Reliability::ReliableOrdered, 0, serverEndpoint, false);
    const std::vector<std::uint8_t> query = DatabaseRequest::encodeQuery("Games");
    client.send(query.data(), query.size(), Reliability::ReliableOrdered, 0, serverEndpoint, false);

    std::optional<platform::net::Packet> reply;
    ASSERT_TRUE(testsupport::pumpUntil({&server, &client}, [&] { return (reply = nextData(client)).has_value(); }));
    DatabaseTable games;
    ASSERT_TRUE(DatabaseTable::deserialize(reply->data.data() + 1, reply->data.size() - 1, games));
    ASSERT_EQ(games.getRows().size(), 1u);
    const int name = games.columnIndex("name");
    ASSERT_GE(name, 3);
    EXPECT_EQ(games.getRows()[0][static_cast<std::size_t>(name)].bytes, std::string(255, 'n'));
    EXPECT_EQ(games.getRows()[0][0].bytes.size(), platform::net::Endpoint::kWireSize);

    client.closeConnection(serverEndpoint, true);
    ASSERT_TRUE(testsupport::pumpUntil({&server, &client}, [&] { return server.getGames().getRows().empty(); }));
}

// Hosts broadcast their game frames to every connection, their facilitator included; only broken
// requests are worth a warning.
TEST(MasterServerTest, GameTrafficIsDroppedQuietlyAndBrokenRequestsAreWarnedAbout)
{
    platform::net::setConnectionTimeout(10000);
    tools::MasterServer server({0, std::nullopt, 8});
    ASSERT_TRUE(server.start());
    Transport client;
    ASSERT_TRUE(client.startup(1, 0));
    ASSERT_TRUE(client.connect("127.0.0.1", server.getPort(), ""));
    ASSERT_TRUE(testsupport::pumpUntil({&server, &client}, [&] { return client.numberOfConnections() == 1; }));
    const platform::net::Endpoint serverEndpoint = client.getAddressFromIndex(0);

    testsupport::LogCapture log(tamsic::util::LOG_WARNING);
    const std::uint8_t gameFrame[] = {25, 1, 0, 0, 0, 90, 1, 2, 3, 4, 0, 0, 0, 0};
    const std::uint8_t brokenQuery[] = {DatabaseRequest::QUERY_TABLE, 200};
    for (int i = 0; i < 50; ++i)
        client.send(gameFrame, sizeof gameFrame, Reliability::ReliableOrdered, 0, serverEndpoint, false);
    client.send(brokenQuery, sizeof brokenQuery, Reliability::ReliableOrdered, 0, serverEndpoint, false);
    ASSERT_TRUE(testsupport::pumpUntil({&server, &client}, [&] { return !log.at(tamsic::util::LOG_WARNING).empty(); }));
    const auto warnings = log.at(tamsic::util::LOG_WARNING);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind(L"Master server: malformed request of 2 bytes", 0), 0u);
}
