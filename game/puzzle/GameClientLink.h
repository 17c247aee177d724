#pragma once

#include "engine/network/SendMode.h"

#include <cstdint>
#include <functional>

namespace tamsic::network {
class NetworkMessage;
}

namespace qv {

class Player;

// What the puzzle model and its board actions need of the client side of a match: a way to the
// host, the local player, and the host's messages. The game client provides it over its session.
class GameClientLink {
public:
    using MessageHandler = std::function<void(const tamsic::network::NetworkMessage&)>;

    virtual ~GameClientLink() = default;

    // Sends a game message to the host.
    virtual void send(const tamsic::network::NetworkMessage& message, tamsic::network::SendMode mode) = 0;
    // The local player, or none before it is known.
    virtual Player* getLocalPlayer() const = 0;
    // Calls the handler for every message with that id that arrives from the host, from the next
    // update of the session on, for as long as the session lives.
    virtual void addMessageHandler(std::uint32_t id, MessageHandler handler) = 0;
};

} // namespace qv
