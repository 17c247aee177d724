#pragma once

#include "support/PeerGoodbyes.h"
#include "support/PeerRecorder.h"
#include "support/Pump.h"

#include "engine/network/NetworkAddress.h"
#include "engine/network/NetworkMessageNames.h"
#include "engine/network/NetworkPeer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// Two peers on loopback, each on a free port, each with a recorder: a host that takes the client's
// connection, and the client. The test registers its own handlers, then connects the pair.
class LoopbackPeerPair {
public:
    struct Settings {
        // Each side's room for connections.
        std::int32_t maxConnections = 2;
        // The password the host asks of the client; empty: none.
        std::string hostPassword;
        // The message ids each recorder keeps beside the connection events.
        std::vector<std::uint32_t> hostRecords;
        std::vector<std::uint32_t> clientRecords;
    };

    LoopbackPeerPair() : LoopbackPeerPair(Settings{}) {}

    explicit LoopbackPeerPair(const Settings& settings)
        : hostLog(host, settings.hostRecords), clientLog(client, settings.clientRecords)
    {
        m_initialized = host.initialize(settings.maxConnections, 0, settings.hostPassword)
            && client.initialize(settings.maxConnections, 0, "");
        hostAddress = tamsic::network::NetworkAddress("127.0.0.1", host.getInternalAddress().port);
        clientAddress = tamsic::network::NetworkAddress("127.0.0.1", client.getInternalAddress().port);
    }

    // The host ends a connection still open before the peers go.
    ~LoopbackPeerPair() { endConnection(host, client, steps()); }

    LoopbackPeerPair(const LoopbackPeerPair&) = delete;
    LoopbackPeerPair& operator=(const LoopbackPeerPair&) = delete;

    // Both peers listen.
    bool initialized() const { return m_initialized; }

    // The client connects (again) with the password; true once the host has told of the client and
    // the client of its acceptance, within the pump's limit.
    bool connect(const std::string& password = "")
    {
        const int connected = hostLog.count(tamsic::network::msg::PeerConnected);
        const int accepted = clientLog.count(tamsic::network::msg::ConnectionRequestAccepted);
        if (!m_initialized
            || !client.connect(hostAddress, password, tamsic::network::UNASSIGNED_NETWORK_ADDRESS))
            return false;
        return pumpUntil(steps(), [&] {
            return hostLog.count(tamsic::network::msg::PeerConnected) > connected
                && clientLog.count(tamsic::network::msg::ConnectionRequestAccepted) > accepted;
        });
    }

    // Both peers, host first, for the pump.
    PumpSteps steps() { return {&host, &client}; }

    tamsic::network::NetworkPeer host{testsupport::wallTime()};
    tamsic::network::NetworkPeer client{testsupport::wallTime()};
    PeerRecorder hostLog;
    PeerRecorder clientLog;
    tamsic::network::NetworkAddress hostAddress;
    tamsic::network::NetworkAddress clientAddress;

private:
    bool m_initialized = false;
};

} // namespace testsupport
