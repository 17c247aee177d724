#pragma once

#include "engine/network/NetworkMessage.h"
#include "engine/session/JoinRules.h"
#include "engine/session/PlayerRecord.h"

#include <cstdint>
#include <vector>

namespace tamsic::session {

// The host's answer to a join request. Only an admission carries more than the result.
struct JoinResponse {
    JoinResult result = JOIN_ADMITTED;
    bool connectToAllPlayers = false;
    PlayerRecord player;
    std::int32_t maxPlayers = 0;
    std::vector<PlayerRecord> otherPlayers;

    network::NetworkMessage toMessage() const;
    // False for a short payload, an unknown result, a room outside 1..16 or more players than it holds.
    bool read(const network::NetworkMessage& message);
};

} // namespace tamsic::session
