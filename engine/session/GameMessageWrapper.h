#pragma once

#include "engine/network/NetworkMessage.h"

#include <optional>

namespace tamsic::session {

// Every game message travels inside a session message. The inner message's own time stamps stay
// behind; on arrival it takes the wrapper's sender and times.
network::NetworkMessage wrapGameMessage(const network::NetworkMessage& inner);

// None for a short or malformed wrapper.
std::optional<network::NetworkMessage> unwrapGameMessage(const network::NetworkMessage& wrapper);

// A player message is the inner id followed by the rest of the payload, with no length.
std::optional<network::NetworkMessage> unwrapPlayerMessage(const network::NetworkMessage& wrapper);

} // namespace tamsic::session
