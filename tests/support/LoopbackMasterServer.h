#pragma once

#include "engine/network/NetworkAddress.h"
#include "tools/masterserver/MasterServer.h"

#include <cstddef>
#include <functional>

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
    std::function<void()> stepper() { return [this] { server.update(); }; }

    tools::MasterServer server;
    bool started = false;
};

} // namespace testsupport
