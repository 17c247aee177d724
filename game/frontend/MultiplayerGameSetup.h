#pragma once

#include "game/shared/GameModeType.h"

#include <cstdint>

namespace qv {

// What the multiplayer menu hosts a game with.
struct MultiplayerGameSetup {
    GameModeType type = GameModeType::Deathmatch;
    std::int32_t modifiers = 0;
    std::int32_t maxPlayers = 0;
    // Whether the free places are filled with bots, and of which kind (0 easy, 1 medium, 2 hard).
    bool fillWithBots = false;
    std::int32_t botKind = 0;
    std::int32_t roundMinutes = 0;
    // Listed on the master server rather than on the LAN only.
    bool isPublic = false;
};

} // namespace qv
