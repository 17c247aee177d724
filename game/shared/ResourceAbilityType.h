#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace qv {

// The twelve resource abilities. The value is the number the type has in the ability messages: three
// levels of each kind, in the order Attack, Boost, Defense, Disrupt.
enum class ResourceAbilityType : std::int32_t {
    Missile,
    TripleMissile,
    MonsterMissile,
    StarGenerator,
    MissileBoost,
    PowerUp,
    MissileDefense,
    MissileZapper,
    MissileReflector,
    RadarJam,
    PuzzleLock,
    BlackHole,
};

constexpr std::size_t RESOURCE_ABILITY_TYPE_COUNT = static_cast<std::size_t>(ResourceAbilityType::BlackHole) + 1;

constexpr std::int32_t toWire(ResourceAbilityType type) { return static_cast<std::int32_t>(type); }

// The slot of a type in an array that holds one entry per type, in the order of the enumeration.
constexpr std::size_t toIndex(ResourceAbilityType type) { return static_cast<std::size_t>(type); }

// A number from a message or any other outside source as an ability type; numbers outside
// Missile..BlackHole have none.
constexpr std::optional<ResourceAbilityType> toResourceAbilityType(std::int32_t value)
{
    if (value < 0 || static_cast<std::size_t>(value) >= RESOURCE_ABILITY_TYPE_COUNT)
        return std::nullopt;
    return static_cast<ResourceAbilityType>(value);
}

// A table with one row per type, each row naming its type, is in the enumeration's order: a row is
// then found by toIndex and none is left out.
template <typename Row, std::size_t N>
constexpr bool isInTypeOrder(const std::array<Row, N>& rows)
{
    if (N != RESOURCE_ABILITY_TYPE_COUNT)
        return false;
    for (std::size_t i = 0; i < N; ++i)
        if (toIndex(rows[i].type) != i)
            return false;
    return true;
}

} // namespace qv
