#include "game/board/Board.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace qv {
namespace {

// One step of a random script: an operation of the kind board actions perform at rest, or a tick.
// The script's own generator is separate from the board's, which the fills reseed.
class Script {
public:
    explicit Script(std::uint32_t seed) : m_random(seed) {}

    struct Step {
        int op;
        std::int32_t a, b, c;
    };

    Step next()
    {
        return {static_cast<int>(m_random() % 100), static_cast<std::int32_t>(m_random() % 8),
            static_cast<std::int32_t>(m_random() % 8), static_cast<std::int32_t>(m_random() % 8)};
    }

private:
    std::mt19937 m_random;
};

// Applies a step; a busy board only ticks, as the action queue would hold actions back.
void apply(Board& board, const Script::Step& step, std::int32_t offeredCell)
{
    if (board.isActive() || step.op < 30) {
        board.update(0.016f);
        return;
    }
    std::vector<BoardCombo> combos;
    if (step.op < 50)
        board.slideRow(step.a % 6, step.b % 2 == 0 ? SlideDirection::Left : SlideDirection::Right, 1 + step.c % 6);
    else if (step.op < 70)
        board.slideColumn(step.a % 6, step.b % 2 == 0 ? SlideDirection::Up : SlideDirection::Down, 1 + step.c % 6);
    else if (step.op < 82)
        board.explodeCombos(combos);
    else if (step.op < 86)
        board.addStar(board.getElement(step.a % 6, step.b % 6)->getId(),
            board.isServer() ? Board::StarTimer::Paused : Board::StarTimer::Running);
    else if (step.op < 88)
        board.removeStar(board.getElement(step.a % 6, step.b % 6)->getId(),
            board.isServer() ? Board::Notify::Quiet : Board::Notify::Announce);
    else if (step.op < 91)
        board.setStarRegion(step.a % 5, step.b % 5, board.isServer() ? Board::Notify::Quiet : Board::Notify::Announce);
    else if (step.op < 94)
        board.completeStarRegion(offeredCell, Board::Notify::Announce);
    else if (step.op < 97)
        board.queuePoisonElement();
    else if (step.op < 99)
        board.fill(0.0f);
    else {
        board.setSeed(board.getSeed() + 1);
        board.fill(0.0f);
    }
}

TEST(BoardDeterminismTest, CopiesDrivenAlikeStayEqualAndAMissedStepShows)
{
    constexpr int STEPS = 6000;
    constexpr int SKIPPED = 2500;
    // A client board, its server copy, and a server copy that misses one step.
    Board client({.numElementsToCombo = 4});
    Board server({.numElementsToCombo = 4, .isServer = true});
    Board missing({.numElementsToCombo = 4, .isServer = true});
    for (Board* board : {&client, &server, &missing}) {
        board->setSeed(20261214);
        board->fill(0.0f);
    }
    // The client picks the completed region's cell and the copies replay its choice.
    std::int32_t offeredCell = Board::NO_CELL;
    const tamsic::util::Connection offer = client.starRegionCompleted.connect(
        [&](std::int32_t, std::int32_t, std::int32_t cell) { offeredCell = cell; });

    Script script(99);
    bool skipped = false;
    int explosions = 0;
    int chains = 0;
    const tamsic::util::Connection counter = client.combosExploded.connect([&](const Board::ComboList&, std::int32_t chain) {
        ++explosions;
        chains += chain > 0 ? 1 : 0;
    });
    for (int i = 0; i < STEPS; ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        const Script::Step step = script.next();
        const std::int32_t cell = offeredCell;
        BoardChecksum before;
        client.computeChecksum(before);
        apply(client, step, cell);
        apply(server, step, cell);
        BoardChecksum a, b, c;
        client.computeChecksum(a);
        server.computeChecksum(b);
        ASSERT_EQ(a, b);
        ASSERT_EQ(client.getNextElementId(), server.getNextElementId());

        if (!skipped && i >= SKIPPED && !(a == before)) {
            skipped = true;
            EXPECT_FALSE(missing.computeChecksum(c) == a);
            continue;
        }
        if (!skipped)
            apply(missing, step, cell);
    }
    EXPECT_TRUE(skipped);
    EXPECT_GT(explosions, 50);
    EXPECT_GT(chains, 0);
}

} // namespace
} // namespace qv
