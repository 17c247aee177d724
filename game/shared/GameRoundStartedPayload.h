#pragma once

#include "game/shared/GameMessages.h"
#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// Game_GameRoundStarted: a round starts from this board seed, for everyone or for one player who
// enters the running round alone.
struct GameRoundStartedPayload {
    static constexpr std::uint32_t ID = msg::Game_GameRoundStarted;

    // The boards' fill number, sent as a signed 32-bit value.
    std::int32_t seed = 0;
    bool joiningRunningRound = false;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("seed", seed);
        stream.field("joining", joiningRunningRound);
        return stream.isValid();
    }
};

} // namespace qv
