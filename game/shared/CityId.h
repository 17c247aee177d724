#pragma once

#include <cstdint>

namespace qv {

// The cities a player can own, and the city skill the rules tie to each. A city's definition file is
// "data/locations/location_" + (id + 1) + ".loc".
constexpr std::int32_t CITY_FOLLY_ROGER = 0;   // resources for the attacker on hits and kills
constexpr std::int32_t CITY_MONSTER_MANSION = 1; // faster, stronger monster missiles
constexpr std::int32_t CITY_THE_WIZ = 2;       // chain combos pay more
constexpr std::int32_t CITY_HOT_LAVA = 3;      // more damage the weaker the attacker
constexpr std::int32_t CITY_SLY_SUB = 4;       // missiles show late on the targets' radar
constexpr std::int32_t CITY_REFLECTOR = 5;     // reflected missiles fly back as perfect hits
constexpr std::int32_t CITY_ROBOT_FACTORY = 6; // heals part of the damage dealt
constexpr std::int32_t CITY_TUTORIAL_BOT = 8;
constexpr std::int32_t CITY_EASY_BOT = 9;
constexpr std::int32_t CITY_MEDIUM_BOT = 10;
constexpr std::int32_t CITY_HARD_BOT = 11;

} // namespace qv
