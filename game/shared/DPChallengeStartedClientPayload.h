#pragma once

#include "game/shared/GameMessages.h"
#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// Game_DPChallengeStartedClient from the host: that player entered the challenge. The player's own
// entry carries nothing.
struct DPChallengeStartedClientPayload {
    static constexpr std::uint32_t ID = msg::Game_DPChallengeStartedClient;

    std::uint8_t id = 0;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("id", id);
        return stream.isValid();
    }
};

} // namespace qv
