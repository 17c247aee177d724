#pragma once

#include "engine/network/NetworkMessageNames.h"
#include "engine/network/NetworkPeer.h"
#include "platform/net/NetSettings.h"
#include "platform/os/Clock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <initializer_list>
#include <vector>

namespace nettest {

using tamsic::network::NetworkAddress;
using tamsic::network::NetworkMessage;
using tamsic::network::NetworkPeer;

// Updates the peers until the condition holds; gives up after a generous bound so a broken
// exchange fails the test instead of hanging it.
inline bool pumpUntil(std::initializer_list<NetworkPeer*> peers, const std::function<bool()>& done,
    std::uint32_t limitMs = 10000)
{
    const std::uint32_t start = platform::os::clockMilliseconds();
    while (platform::os::clockMilliseconds() - start < limitMs) {
        for (NetworkPeer* peer : peers)
            peer->update();
        if (done())
            return true;
        platform::os::sleepMilliseconds(1);
    }
    return false;
}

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
