#pragma once

#include "engine/network/NetworkMessage.h"
#include "game/puzzle/GameClientLink.h"

#include <cstdint>
#include <map>
#include <vector>

namespace qv {

// A game client that keeps what it sends and lets a test play the host's messages.
class RecordingGameClient : public GameClientLink {
public:
    void send(const tamsic::network::NetworkMessage& message, tamsic::network::SendMode mode) override
    {
        sent.push_back(message);
        sendModes.push_back(mode);
    }
    Player* getLocalPlayer() const override { return localPlayer; }
    void addMessageHandler(std::uint32_t id, MessageHandler handler) override
    {
        handlers[id].push_back(std::move(handler));
    }

    // Delivers a message from the host to every handler of its id.
    void deliver(const tamsic::network::NetworkMessage& message)
    {
        for (auto& handler : handlers[message.getId()])
            handler(message);
    }

    Player* localPlayer = nullptr;
    std::vector<tamsic::network::NetworkMessage> sent;
    std::vector<tamsic::network::SendMode> sendModes;
    std::map<std::uint32_t, std::vector<MessageHandler>> handlers;
};

} // namespace qv
