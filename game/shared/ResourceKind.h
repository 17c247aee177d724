#pragma once

#include "game/board/BlockElement.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace qv {

// The four resources a player earns on his board and spends on abilities. The value is the number the
// kind has in messages: the ability request and the head of every ability message.
enum class ResourceKind : std::int32_t { Attack, Defense, Boost, Disrupt };

constexpr std::array<ResourceKind, 4> RESOURCE_KINDS = {
    ResourceKind::Attack, ResourceKind::Defense, ResourceKind::Boost, ResourceKind::Disrupt};
constexpr std::size_t RESOURCE_KIND_COUNT = RESOURCE_KINDS.size();

constexpr std::int32_t toWire(ResourceKind kind) { return static_cast<std::int32_t>(kind); }

// The slot of a kind in an array that holds one entry per kind, in the order of RESOURCE_KINDS.
constexpr std::size_t toIndex(ResourceKind kind) { return static_cast<std::size_t>(kind); }

// A number from a message or any other outside source as a resource kind; numbers outside
// Attack..Disrupt have none.
constexpr std::optional<ResourceKind> toResourceKind(std::int32_t value)
{
    if (value < toWire(ResourceKind::Attack) || value > toWire(ResourceKind::Disrupt))
        return std::nullopt;
    return static_cast<ResourceKind>(value);
}

// A block kind and the resource its blocks earn share their number.
static_assert(toWire(BlockKind::Attack) == toWire(ResourceKind::Attack));
static_assert(toWire(BlockKind::Defense) == toWire(ResourceKind::Defense));
static_assert(toWire(BlockKind::Boost) == toWire(ResourceKind::Boost));
static_assert(toWire(BlockKind::Disrupt) == toWire(ResourceKind::Disrupt));

// The block kind whose blocks earn a resource.
constexpr BlockKind blockKindOf(ResourceKind kind) { return static_cast<BlockKind>(toWire(kind)); }

} // namespace qv
