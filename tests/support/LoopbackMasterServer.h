#pragma once

#include "engine/network/NetworkAddress.h"
#include "tools/masterserver/MasterServer.h"

#include <cstddef>
#include <functional>
#include <string>

namespace testsupport {

// A master server on 127.0.0.1, on a port the system picks, started at once; the test gives it its
// turns (stepper()) in its pump.
struct LoopbackMasterServer {
    explicit LoopbackMasterServer(tools::MasterServer::Settings settings = {}) : server(settings)
    {
        started = server.start();
    }

    tamsic::network::NetworkAddress address() const { return {"127.0.0.1", server.getPort()}; }
    std::size_t rowCount() const { return server.getGames().getRows().size(); }
    // The first listed game's value in the column, as text; empty without a row or a column.
    std::string listed(const std::string& column) const
    {
        const platform::net::DatabaseTable& games = server.getGames();
        const int index = games.columnIndex(column);
        if (games.getRows().empty() || index < 0)
            return {};
        const auto at = static_cast<std::size_t>(index);
        const platform::net::DatabaseTable::Row& row = games.getRows().front();
        return at < row.size() ? row[at].toString(games.getColumns()[at].type) : std::string();
    }
    std::function<void()> stepper() { return [this] { server.update(); }; }

    tools::MasterServer server;
    bool started = false;
};

} // namespace testsupport
