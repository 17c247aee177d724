#pragma once

#include "game/shared/GameMessages.h"
#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// Game_PlayerChangeCityRequest: a player in the lobby asks for a city.
struct PlayerChangeCityRequestPayload {
    static constexpr std::uint32_t ID = msg::Game_PlayerChangeCityRequest;

    std::int32_t city = 0;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("city", city);
        return stream.isValid();
    }
};

} // namespace qv
