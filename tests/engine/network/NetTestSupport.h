#pragma once

#include "support/Pump.h"

#include "engine/network/NetworkMessageNames.h"
#include "engine/network/NetworkPeer.h"
#include "platform/net/NetSettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <initializer_list>
#include <vector>

namespace nettest {

using tamsic::network::NetworkAddress;
using tamsic::network::NetworkMessage;
using tamsic::network::NetworkPeer;

using testsupport::pumpFor;
using testsupport::pumpUntil;

// Keeps every connection event and every message of the given ids, in arrival order.
struct Recorder {
    std::vector<NetworkMessage> messages;

    explicit Recorder(NetworkPeer& peer, std::vector<std::uint32_t> ids = {})
    {
        using namespace tamsic::network;
        for (std::uint32_t id : {msg::ConnectionRequestAccepted, msg::ConnectionRequestFailed, msg::PeerConnected,
                 msg::ConnectionLost, msg::Pong, msg::Ping})
            ids.push_back(id);
        for (std::uint32_t id : ids)
            peer.addMessageHandler(id, [this](const NetworkMessage& message) { messages.push_back(message); });
    }

    int count(std::uint32_t id) const
    {
        int n = 0;
        for (const NetworkMessage& message : messages)
            n += message.getId() == id ? 1 : 0;
        return n;
    }

    // The last message of the id; its read position is reset so each look starts at the top.
    const NetworkMessage* last(std::uint32_t id) const
    {
        for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
            if (it->getId() == id) {
                it->setReadPosition(0);
                return &*it;
            }
        }
        return nullptr;
    }
};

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
