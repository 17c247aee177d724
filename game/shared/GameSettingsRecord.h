#pragma once

#include "game/board/BoardSettings.h"
#include "game/shared/RecordStream.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv {

// The game settings the host sends every joining player, filled by the server game mode. Reading
// refuses a list longer than MAX_SETTING_LIST.
struct GameSettingsRecord {
    static constexpr const char* NAME = "settings";
    static constexpr std::size_t MAX_SETTING_LIST = 64;

    std::uint8_t gameModeType = 0;
    std::int32_t modifiers = 0;
    bool singlePlayerGame = false;
    bool hasBots = false;
    std::int32_t settingValue = 0;
    std::vector<std::int32_t> settingList;
    // Travels as the board block: every board of the match is built with it.
    BoardSettings board;

    template <RecordStream Stream>
    bool serialize(Stream& stream);
};

} // namespace qv
