#pragma once

#include <cstdint>

namespace qv {

// Game-mode types; the value is the byte that travels in the game settings and the spectate states.
enum class GameModeType : std::uint8_t { Deathmatch = 0, Tutorial = 3 };

constexpr std::uint8_t toWire(GameModeType type) { return static_cast<std::uint8_t>(type); }

} // namespace qv
