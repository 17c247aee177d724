#pragma once

#include "game/shared/GameMessages.h"
#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// Game_PlayerBoardAddStars: stars for the receiving player's board, or all of them cleared. A clear
// carries no count.
struct PlayerBoardAddStarsPayload {
    static constexpr std::uint32_t ID = msg::Game_PlayerBoardAddStars;

    bool clear = false;
    std::int32_t count = 0;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("clear", clear);
        if (!clear)
            stream.field("count", count);
        return stream.isValid();
    }
};

} // namespace qv
