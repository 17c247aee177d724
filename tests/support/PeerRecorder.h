#pragma once

#include "engine/network/NetworkMessage.h"
#include "engine/network/NetworkMessageNames.h"
#include "engine/network/NetworkPeer.h"

#include <cstdint>
#include <vector>

namespace testsupport {

// Keeps every connection event, ping and pong of a peer, and every message of the given ids, in
// arrival order. It registers the peer's handlers for them, so a handler the test registers later
// for one of those ids takes its place.
struct PeerRecorder {
    std::vector<tamsic::network::NetworkMessage> messages;

    explicit PeerRecorder(tamsic::network::NetworkPeer& peer, std::vector<std::uint32_t> ids = {})
    {
        namespace msg = tamsic::network::msg;
        for (std::uint32_t id : {msg::ConnectionRequestAccepted, msg::ConnectionRequestFailed, msg::PeerConnected,
                                 msg::ConnectionLost, msg::Pong, msg::Ping})
            ids.push_back(id);
        for (std::uint32_t id : ids)
            peer.addMessageHandler(id, [this](const tamsic::network::NetworkMessage& message) {
                messages.push_back(message);
            });
    }

    PeerRecorder(const PeerRecorder&) = delete;
    PeerRecorder& operator=(const PeerRecorder&) = delete;

    int count(std::uint32_t id) const
    {
        int n = 0;
        for (const tamsic::network::NetworkMessage& message : messages)
            n += message.getId() == id ? 1 : 0;
        return n;
    }

    // The last message of the id; its read position is reset so each look starts at the top.
    const tamsic::network::NetworkMessage* last(std::uint32_t id) const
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

} // namespace testsupport
