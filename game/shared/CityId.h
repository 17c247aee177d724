#pragma once

#include <cstdint>

namespace qv {

// The cities a player can own, and the city skill the rules tie to each. The value is the number that
// travels in the player records and the profile; a city's definition file is
// "data/locations/location_" + (value + 1) + ".loc". 7 names no city.
enum class CityId : std::int32_t {
    FollyRoger = 0,     // resources for the attacker on hits and kills
    MonsterMansion = 1, // faster, stronger monster missiles
    TheWiz = 2,         // chain combos pay more
    HotLava = 3,        // more damage the weaker the attacker
    SlySub = 4,         // missiles show late on the targets' radar
    Reflector = 5,      // reflected missiles fly back as perfect hits
    RobotFactory = 6,   // heals part of the damage dealt
    TutorialBot = 8,
    EasyBot = 9,
    MediumBot = 10,
    HardBot = 11,
};

constexpr std::int32_t toWire(CityId city) { return static_cast<std::int32_t>(city); }

// A city number a player's record may carry: -1 (none yet) up to the bots' own cities.
constexpr bool isCityNumber(std::int32_t city) { return city >= -1 && city <= toWire(CityId::HardBot); }

} // namespace qv
