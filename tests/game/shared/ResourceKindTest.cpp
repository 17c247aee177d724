/*
 * Checks how resource kinds relate to plain numbers and to block kinds. A number becomes a kind
 * through toResourceKind, which gives nothing outside 0 to 3, and goes back through toWire.
 * RESOURCE_KINDS must list the kinds in the order of those numbers, because an index and a kind
 * are turned into each other.
 */
#include "game/shared/ResourceKind.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

using qv::BlockKind;
using qv::ResourceKind;

TEST(ResourceKindTest, NumbersFromOutsideBecomeKindsOnlyInsideTheirRange)
{
    const struct {
        std::int32_t value;
        std::optional<ResourceKind> kind;
    } rows[] = {
        {0, ResourceKind::Attack},
        {1, ResourceKind::Defense},
        {2, ResourceKind::Boost},
        {3, ResourceKind::Disrupt},
        {4, std::nullopt}, // poison is a block kind, not a resource
        {-1, std::nullopt},
        {255, std::nullopt}, // an unsigned byte off the wire
        {std::numeric_limits<std::int32_t>::min(), std::nullopt},
        {std::numeric_limits<std::int32_t>::max(), std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(qv::toResourceKind(row.value), row.kind);
        // A number that gave no kind has nothing to turn back, and the empty optional must not be
        // followed.
        if (row.kind) {
            EXPECT_EQ(qv::toWire(*row.kind), row.value);
        }
    }
}

TEST(ResourceKindTest, TheListHoldsEveryKindOnceAtItsOwnSlot)
{
    ASSERT_EQ(qv::RESOURCE_KIND_COUNT, 4u);
    for (std::size_t i = 0; i < qv::RESOURCE_KINDS.size(); ++i) {
        SCOPED_TRACE(i);
        // If the list were reordered, a loop over it and an array indexed by toIndex would no
        // longer agree.
        EXPECT_EQ(qv::toIndex(qv::RESOURCE_KINDS[i]), i);
        EXPECT_EQ(qv::toResourceKind(static_cast<std::int32_t>(i)), qv::RESOURCE_KINDS[i]);
    }
}

TEST(ResourceKindTest, EachResourceIsEarnedByTheBlockKindOfItsName)
{
    // The pairs are spelled out by name, so the test does not depend on the two enums sharing
    // their numbers.
    const struct {
        ResourceKind resource;
        BlockKind block;
    } rows[] = {
        {ResourceKind::Attack, BlockKind::Attack},
        {ResourceKind::Defense, BlockKind::Defense},
        {ResourceKind::Boost, BlockKind::Boost},
        {ResourceKind::Disrupt, BlockKind::Disrupt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(qv::toWire(row.resource));
        EXPECT_EQ(qv::blockKindOf(row.resource), row.block);
    }
}
