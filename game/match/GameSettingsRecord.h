#pragma once

#include <cstdint>
#include <vector>

namespace qv {

// What every board of a match is built with; travels as the board block of the game settings.
struct MatchBoardSettings {
    std::int32_t width = 6;
    std::int32_t height = 6;
    std::int32_t numElementsToCombo = 6;
    float fallSpeed = 0.15f;
    float starElementDuration = 10.0f;
    bool chainsEnabled = true;
};

// The game settings the host sends every joining player, filled by the server game mode.
struct GameSettingsRecord {
    std::uint8_t gameModeType = 0;
    std::int32_t modifiers = 0;
    bool singlePlayerGame = false;
    bool hasBots = false;
    std::int32_t settingValue = 0;
    std::vector<std::int32_t> settingList;
    MatchBoardSettings board;
};

} // namespace qv
