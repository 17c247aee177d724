/*
 * Drives a Board through explosion, falling, chain explosions and refill, and checks the events it
 * sends and the blocks it ends with. A test lays out rows of kind digits, explodes the combos,
 * then ticks the board by hand or lets BoardTestAccess::settle bring it to rest. BoardEvents has
 * to be attached before the explosion to record it, and clearing its lines drops what was recorded
 * so far. Refilled blocks take their kinds from the sequence 0, 1, 2, 3, which makes the final
 * rows predictable.
 */
#include "BoardTestAccess.h"

#include "game/board/Board.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// A 3 x 4 board whose middle row explodes; the 1 left above it then falls onto two more 1s.
const std::vector<std::string> CHAIN_LAYOUT = {"123", "000", "132", "123"};

TEST(BoardFallTest, ElementsFallOneCellPerStepAndLandOnTheStackBelow)
{
    Board board({.width = 2, .height = 4, .numElementsToCombo = 2, .chainsEnabled = false});
    // Ids run row by row: A = 0 and B = 4 in column 0, 1 and 5 in column 1.
    BoardTestAccess::layout(board, {"12", "00", "21", "33"});
    BoardEvents events(board);
    std::vector<BoardCombo> combos;
    ASSERT_TRUE(board.explodeCombos(combos));
    ASSERT_EQ(combos.size(), 2u);
    events.lines.clear();

    // Nine ticks of 0.016 s make 0.144 s, still short of the fall step; the tenth reaches 0.16 s.
    for (int tick = 1; tick <= 9; ++tick)
        board.update(0.016f);
    EXPECT_TRUE(events.lines.empty()) << "the first fall step comes in the tenth tick at 0.15 s";
    board.update(0.016f);
    // Column 0 comes before column 1, and the lower block of a column before the upper. Block 4
    // has one hole below it and lands within this step; block 0 has two, in rows 1 and 3, so it
    // lands a step later.
    EXPECT_EQ(events.lines, (std::vector<std::string>{"falling 4 1", "landed 4", "falling 0 2", "falling 5 1",
                                "landed 5", "falling 1 2"}));
    events.lines.clear();
    BoardTestAccess::settle(board);
    ASSERT_GE(events.lines.size(), 3u);
    EXPECT_EQ(events.lines[0], "landed 0");
    EXPECT_EQ(events.lines[1], "landed 1");
    // Both pairs exploded together and count as one wave. The lower rows are the fallen blocks 12
    // and 21, the upper two the refill 0, 1, 2, 3.
    EXPECT_EQ(events.lines[2], "chainFinished 1 chain 0");
    EXPECT_EQ(BoardTestAccess::rows(board), (std::vector<std::string>{"01", "23", "12", "21"}));
}

// Once the top row has fallen, column 0 holds a 1 in rows 1 to 3. With chains off this combo does
// not explode: the refill puts 012 on top, the board comes to rest with the combo in place, and
// one wave is reported.
TEST(BoardFallTest, WithoutChainsANewComboStaysForThePlayer)
{
    Board board({.width = 3, .height = 4, .numElementsToCombo = 3, .chainsEnabled = false});
    BoardTestAccess::layout(board, CHAIN_LAYOUT);
    BoardEvents events(board);
    std::vector<BoardCombo> combos;
    ASSERT_TRUE(board.explodeCombos(combos));
    BoardTestAccess::settle(board);

    ASSERT_EQ(events.finishedChains.size(), 1u);
    EXPECT_EQ(events.finishedChains[0].size(), 1u);
    EXPECT_NE(std::find(events.lines.begin(), events.lines.end(), "chainFinished 1 chain 0"), events.lines.end());
    EXPECT_EQ(BoardTestAccess::rows(board), (std::vector<std::string>{"012", "123", "132", "123"}));
    EXPECT_TRUE(board.hasCombo());
    EXPECT_EQ(board.getChainCount(), 0);
}

// The row of 0s is wave 0. The three 1s that meet in column 0 explode as wave 1 before any refill,
// so all six holes, three in the top row and three in column 0, are filled in one pass. The 1 at
// the bottom left is therefore a new block.
TEST(BoardFallTest, ChainExplosionsCountUpAndAreReportedTogether)
{
    Board board({.width = 3, .height = 4, .numElementsToCombo = 3});
    BoardTestAccess::layout(board, CHAIN_LAYOUT);
    BoardEvents events(board);
    std::vector<BoardCombo> combos;
    ASSERT_TRUE(board.explodeCombos(combos));
    EXPECT_EQ(combos[0].chain, 0);
    BoardTestAccess::settle(board);

    ASSERT_EQ(events.explosions.size(), 2u);
    EXPECT_EQ(events.explosions[1][0].chain, 1);
    EXPECT_EQ(events.explosions[1][0].kind, BlockKind::Defense);
    ASSERT_EQ(events.finishedChains.size(), 1u);
    const Board::ChainWaves& waves = events.finishedChains[0];
    ASSERT_EQ(waves.size(), 2u);
    EXPECT_EQ(waves[0][0].kind, BlockKind::Attack);
    EXPECT_EQ(waves[1][0].kind, BlockKind::Defense);
    EXPECT_NE(std::find(events.lines.begin(), events.lines.end(), "exploded 1 chain 1"), events.lines.end());
    EXPECT_NE(std::find(events.lines.begin(), events.lines.end(), "chainFinished 2 chain 1"), events.lines.end());
    // The refill runs row by row over every hole, using the sequence 0, 1, 2, 3, 0, 1.
    EXPECT_EQ(BoardTestAccess::rows(board), (std::vector<std::string>{"012", "323", "032", "123"}));
    EXPECT_EQ(board.getChainCount(), 0);
}

TEST(BoardFallTest, ChainDelayIsTwoFallStepsAfterTheSettle)
{
    Board board({.width = 3, .height = 4, .numElementsToCombo = 3});
    BoardTestAccess::layout(board, CHAIN_LAYOUT);
    BoardEvents events(board);
    std::vector<BoardCombo> combos;
    board.explodeCombos(combos);
    events.lines.clear();
    int tick = 0;
    int fallTick = 0;
    int chainTick = 0;
    // The tick limit ends the loop for a board that never comes to rest, instead of hanging the
    // test.
    while (board.isActive() && tick < 1000) {
        board.update(0.016f);
        ++tick;
        // The recorded lines keep growing, so they are scanned again after every tick; the checks
        // for zero keep the first tick in which a line appeared.
        for (const std::string& line : events.lines) {
            if (fallTick == 0 && line.rfind("falling", 0) == 0)
                fallTick = tick;
            if (chainTick == 0 && line == "exploded 1 chain 1")
                chainTick = tick;
        }
    }
    // Time left over from one fall step counts toward the next: 0.30 s is passed in tick 19 (0.304
    // s), while a timer restarted at zero in tick 10 would need tick 20.
    EXPECT_EQ(fallTick, 10);
    // The next fall step (tick 19) moves nothing and settles; 0.3 s later is 19 ticks on.
    EXPECT_EQ(chainTick, 19 + 19);
}

// The poison replaces the 0 that the sequence held for the first hole. The other two holes still
// get 1 and 2, and the index ends at 3 as if no poison had been queued.
TEST(BoardFallTest, QueuedPoisonTakesTheFirstHoleAndUsesUpItsSequenceEntry)
{
    Board board({.width = 3, .height = 4, .numElementsToCombo = 3, .chainsEnabled = false});
    BoardTestAccess::layout(board, CHAIN_LAYOUT);
    board.queuePoisonElement();
    std::vector<BoardCombo> combos;
    board.explodeCombos(combos);
    BoardTestAccess::settle(board);

    EXPECT_EQ(BoardTestAccess::rows(board), (std::vector<std::string>{"P12", "123", "132", "123"}));
    EXPECT_EQ(board.getKindIndex(), 3);
    EXPECT_FALSE(board.isPoisonPending());
    // The refill's rebuild lets the column of 1s below take the poison block with it.
    std::vector<BoardCombo> next;
    board.collectCombos(next);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].size, 4u);
    EXPECT_EQ(next[0].elements.back()->getKind(), BlockKind::Poison);
}

// The poison in column 1, row 3 touches the lowest 1 of column 0, yet the chain combo holds just
// the three 1s. A combo collected after a refill does include touching poison, as the test above
// shows.
TEST(BoardFallTest, ChainComboLeavesTouchingPoisonBehind)
{
    Board board({.width = 3, .height = 4, .numElementsToCombo = 3});
    BoardTestAccess::layout(board, {"123", "000", "132", "1P3"});
    BoardEvents events(board);
    std::vector<BoardCombo> combos;
    board.explodeCombos(combos);
    BoardTestAccess::settle(board);

    ASSERT_EQ(events.explosions.size(), 2u);
    EXPECT_EQ(events.explosions[1][0].size, 3u);
    EXPECT_EQ(board.getElement(1, 3)->getKind(), BlockKind::Poison);
}

// No two neighbours share a kind in this layout. A refused explosion must leave the board at rest
// and send no event.
TEST(BoardFallTest, ExplosionWithoutComboChangesNothing)
{
    Board board({.width = 3, .height = 4, .numElementsToCombo = 3});
    BoardTestAccess::layout(board, {"123", "231", "312", "123"});
    BoardEvents events(board);
    std::vector<BoardCombo> combos;
    EXPECT_FALSE(board.explodeCombos(combos));
    EXPECT_FALSE(board.isActive());
    EXPECT_TRUE(events.lines.empty());
}

} // namespace
} // namespace qv
