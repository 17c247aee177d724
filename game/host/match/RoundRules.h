#pragma once

#include "game/board/BoardSettings.h"

#include <array>
#include <cstdint>

namespace tamsic::util {
class ConfigFile;
}

namespace qv {

// What the game rules give every player of a round and of the lobby: his start health, shield and
// resources, and the board all play on. Each value is read once and kept within its bounds; a board
// value no board can run with gives its default and the rules file's out-of-range line.
struct RoundRules {
    static constexpr std::int32_t START_RESOURCE_MAX = 6000;

    std::int32_t startHealth = 100;
    std::int32_t startShield = 100;
    // Attack, boost, defence and disrupt.
    std::array<std::int32_t, 4> startResources{};
    // The board, with the seconds a star element lasts on it, and for a bot.
    BoardSettings board;
    // The scoring keys of the rules' board block, kept with the board they describe. The host scores
    // with the scoring settings, which read the same keys themselves.
    std::int32_t elementValue = 100;
    float lineComboMultiplier = 2.0f;

    static RoundRules read(const tamsic::util::ConfigFile& rules);
};

} // namespace qv
