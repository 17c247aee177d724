#pragma once

#include "game/shared/GameModeType.h"

#include <cstdint>

namespace qv {

// What the menus start a single-player game with.
struct SinglePlayerGameSetup {
    GameModeType type = GameModeType::Deathmatch;
    std::int32_t modifiers = 0;
    // A deathmatch's minutes; for the tutorial, 0 is its basics and 1 its free play.
    std::int32_t value = 0;
    std::int32_t easyBots = 0;
    std::int32_t mediumBots = 0;
    std::int32_t hardBots = 0;
};

} // namespace qv
