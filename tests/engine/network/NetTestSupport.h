#pragma once

#include "support/PeerRecorder.h"
#include "support/Pump.h"

#include "engine/network/NetworkMessageNames.h"
#include "engine/network/NetworkPeer.h"
#include "platform/net/NetSettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace nettest {

using tamsic::network::NetworkAddress;
using tamsic::network::NetworkMessage;
using tamsic::network::NetworkPeer;

using testsupport::pumpFor;
using testsupport::pumpUntil;

using Recorder = testsupport::PeerRecorder;

// Topic logs land in the working directory; each test gets a directory of its own so tests running
// side by side do not read each other's lines.
inline void useFreshDirectory()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::filesystem::path dir = std::filesystem::current_path() / (std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
}

inline std::string readNatLog()
{
    std::ifstream file("nat.log");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

inline NetworkAddress loopback(const NetworkPeer& peer) { return NetworkAddress("127.0.0.1", peer.getInternalAddress().port); }

} // namespace nettest
