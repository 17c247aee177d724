#pragma once

#include "support/LoopbackMasterServer.h"
#include "support/Pump.h"

#include "engine/network/NetworkMC.h"

#include <gtest/gtest.h>

namespace testsupport {

// A master server on loopback and a master-server client (m_client) connected to it before the test
// starts. A test that wants other settings for the server passes them up from its own fixture.
class ConnectedMasterServerClient : public ::testing::Test {
protected:
    explicit ConnectedMasterServerClient(tools::MasterServer::Settings settings = {}) : m_master(settings) {}

    void SetUp() override
    {
        ASSERT_TRUE(m_master.started);
        ASSERT_TRUE(connect(m_client));
    }

    // Gives the server and the client turns until the client is connected; false when it never is.
    bool connect(tamsic::network::NetworkMC& client)
    {
        return pumpUntil({m_master.stepper()},
            [&client] { return client.update() == tamsic::network::NetworkMC::STATUS_CONNECTED; });
    }

    LoopbackMasterServer m_master;
    tamsic::network::NetworkMC m_client{{m_master.address()}};
};

} // namespace testsupport
