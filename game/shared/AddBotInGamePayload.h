#pragma once

#include "game/shared/GameMessages.h"
#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// Game_AddBotInGame: the host player asks for one more bot. Reading refuses a difficulty that names
// none of the three.
struct AddBotInGamePayload {
    static constexpr std::uint32_t ID = msg::Game_AddBotInGame;
    // Easy, medium and hard.
    static constexpr std::int32_t DIFFICULTIES = 3;

    std::int32_t difficulty = 0;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("difficulty", difficulty, within(0, DIFFICULTIES - 1),
            "difficulty ", difficulty, " out of range");
        return stream.isValid();
    }
};

} // namespace qv
