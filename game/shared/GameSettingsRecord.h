#pragma once

#include "game/board/BoardSettings.h"

#include <cstdint>
#include <vector>

namespace qv {

// The game settings the host sends every joining player, filled by the server game mode.
struct GameSettingsRecord {
    std::uint8_t gameModeType = 0;
    std::int32_t modifiers = 0;
    bool singlePlayerGame = false;
    bool hasBots = false;
    std::int32_t settingValue = 0;
    std::vector<std::int32_t> settingList;
    // Travels as the board block: every board of the match is built with it.
    BoardSettings board;
};

} // namespace qv
