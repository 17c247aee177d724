#pragma once

#include <cstdint>

namespace qv {

// The twelve resource abilities, numbered as they travel in the ability messages.
constexpr std::int32_t ABILITY_MISSILE = 0;
constexpr std::int32_t ABILITY_TRIPLE_MISSILE = 1;
constexpr std::int32_t ABILITY_MONSTER_MISSILE = 2;
constexpr std::int32_t ABILITY_STAR_GENERATOR = 3;
constexpr std::int32_t ABILITY_MISSILE_BOOST = 4;
constexpr std::int32_t ABILITY_POWER_UP = 5;
constexpr std::int32_t ABILITY_MISSILE_DEFENSE = 6;
constexpr std::int32_t ABILITY_MISSILE_ZAPPER = 7;
constexpr std::int32_t ABILITY_MISSILE_REFLECTOR = 8;
constexpr std::int32_t ABILITY_RADAR_JAM = 9;
constexpr std::int32_t ABILITY_PUZZLE_LOCK = 10;
constexpr std::int32_t ABILITY_BLACK_HOLE = 11;

// The ability messages keep their own fields in front of this bit; what follows is read by the
// receiving player's puzzle model.
constexpr std::uint32_t ABILITY_MESSAGE_BOARD_FIELDS_BIT = 48;

} // namespace qv
