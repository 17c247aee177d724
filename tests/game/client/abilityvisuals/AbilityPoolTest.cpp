#include "game/client/abilityvisuals/AbilityPool.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace qv {
namespace {

using Pool = AbilityPool<int>;

// A pool of the numbers 1..count, in that order.
void fill(Pool& pool, int count)
{
    for (int i = 1; i <= count; ++i)
        pool.add(std::make_shared<int>(i));
}

// The order the waiting items come out in; each goes back as soon as it is read.
std::vector<int> order(Pool& pool)
{
    std::vector<int> values;
    const std::size_t waiting = pool.size();
    for (std::size_t i = 0; i < waiting; ++i)
        values.push_back(*pool.take());
    return values;
}

TEST(AbilityPool, ALeaseGivesItsItemBackToTheEndOfTheQueueWhenItGoes)
{
    Pool pool;
    fill(pool, 3);
    {
        const Pool::Lease first = pool.take();
        ASSERT_TRUE(first);
        EXPECT_EQ(*first, 1);
        EXPECT_EQ(pool.size(), 2u);
        EXPECT_EQ(pool.lent(), 1u);
    }
    EXPECT_EQ(pool.size(), 3u);
    EXPECT_EQ(pool.lent(), 0u);
    EXPECT_EQ(order(pool), (std::vector<int>{2, 3, 1}));
}

TEST(AbilityPool, AnEmptyPoolLendsNothingAndAnEmptyLeaseGivesNothingBack)
{
    Pool pool;
    fill(pool, 1);
    Pool::Lease only = pool.take();
    {
        const Pool::Lease none = pool.take();
        EXPECT_FALSE(none);
        EXPECT_EQ(none.item(), nullptr);
    }
    EXPECT_EQ(pool.size(), 0u);
    EXPECT_EQ(pool.lent(), 1u);
    only.giveBack();
    EXPECT_FALSE(only);
    only.giveBack();
    EXPECT_EQ(pool.size(), 1u);
    EXPECT_EQ(pool.lent(), 0u);
}

// However a loan is handed on, the item goes back exactly once, when its last holder lets go.
TEST(AbilityPool, MovingALeaseHandsTheLoanOnAndAReplacedLoanGoesBackAtOnce)
{
    Pool pool;
    fill(pool, 2);
    Pool::Lease first = pool.take();
    Pool::Lease moved = std::move(first);
    EXPECT_FALSE(first); // NOLINT(bugprone-use-after-move): a moved-from lease is empty by design
    EXPECT_EQ(*moved, 1);
    first = Pool::Lease();
    EXPECT_EQ(pool.lent(), 1u);

    Pool::Lease second = pool.take();
    EXPECT_EQ(*second, 2);
    second = std::move(moved);
    EXPECT_EQ(*second, 1);
    EXPECT_EQ(pool.size(), 1u);
    EXPECT_EQ(pool.lent(), 1u);
    EXPECT_EQ(*pool.take(), 2);

    std::vector<Pool::Lease> held;
    held.push_back(std::move(second));
    held.push_back(pool.take());
    held.reserve(16);
    EXPECT_EQ(pool.lent(), 2u);
    held.clear();
    EXPECT_EQ(pool.lent(), 0u);
    EXPECT_EQ(pool.size(), 2u);
}

} // namespace
} // namespace qv
