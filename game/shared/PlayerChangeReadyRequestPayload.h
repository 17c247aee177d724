#pragma once

#include "game/shared/GameMessages.h"
#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// Game_PlayerChangeReadyRequest: a player in the lobby says whether he is ready.
struct PlayerChangeReadyRequestPayload {
    static constexpr std::uint32_t ID = msg::Game_PlayerChangeReadyRequest;

    bool ready = false;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("ready", ready);
        return stream.isValid();
    }
};

} // namespace qv
