#pragma once

#include "game/shared/CityId.h"
#include "game/shared/GameMessages.h"
#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// Game_PlayerChangedCity: a player's city changed. Reading refuses a number that names no city.
struct PlayerChangedCityPayload {
    static constexpr std::uint32_t ID = msg::Game_PlayerChangedCity;

    std::uint8_t id = 0;
    std::int32_t city = 0;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("id", id);
        stream.field("city", city, isCityNumber, "city ", city, " out of range");
        return stream.isValid();
    }
};

} // namespace qv
