#pragma once

#include "support/Pump.h"

#include "platform/net/DatabaseRequest.h"
#include "platform/net/Transport.h"
#include "tools/masterserver/MasterServer.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace testsupport {

// The next packet of data that came in (not one of the transport's own notices), or none.
inline std::optional<platform::net::Packet> nextData(platform::net::Transport& transport)
{
    while (std::optional<platform::net::Packet> packet = transport.receive()) {
        if (!packet->fromTransport)
            return packet;
    }
    return std::nullopt;
}

// A bare connection to the master server that sends whatever a test makes it send, below the
// game's own master-server client.
struct RawMasterServerClient {
    // Connects to the master server on 127.0.0.1, both given their turns until the connection
    // stands; false when it never does.
    bool connect(tools::MasterServer& master)
    {
        if (!transport.startup(1, 0) || !transport.connect("127.0.0.1", master.getPort(), ""))
            return false;
        if (!pumpUntil({&master, &transport}, [&] { return transport.numberOfConnections() == 1; }))
            return false;
        server = transport.getAddressFromIndex(0);
        return true;
    }

    void send(const std::vector<std::uint8_t>& data)
    {
        transport.send(data.data(), data.size(), platform::net::Reliability::ReliableOrdered, 0, server,
                       platform::net::Recipients::Remote);
    }

    void registerRow(const std::vector<platform::net::DatabaseRequest::CellUpdate>& cells)
    {
        platform::net::DatabaseRequest update;
        update.kind = platform::net::DatabaseRequest::UPDATE_ROW;
        update.table = "Games";
        update.cells = cells;
        send(update.encode());
    }

    // The tables that came in since the last call.
    std::vector<platform::net::DatabaseTable> tables()
    {
        std::vector<platform::net::DatabaseTable> found;
        while (std::optional<platform::net::Packet> packet = nextData(transport)) {
            platform::net::DatabaseTable table;
            if (packet->data[0] == platform::net::DatabaseRequest::TABLE_REPLY
                && platform::net::DatabaseTable::deserialize(packet->data.data() + 1, packet->data.size() - 1, table))
                found.push_back(std::move(table));
        }
        return found;
    }

    platform::net::Transport transport{testsupport::wallTime()};
    platform::net::Endpoint server;
};

} // namespace testsupport
