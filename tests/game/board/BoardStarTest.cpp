/*
 * Exercises the stars of a board and its star region, a two-by-two square named by its top left
 * cell. The tests lay out an exact arrangement, act on the board and compare recorded signals or
 * board state with what is expected. A BoardEvents recorder sees only signals raised after it is
 * created, so set-up placed before it leaves no lines. Cells travel as one integer, x times 256
 * plus y, so 771 means (3, 3). Completion takes two steps: the board reports a cell through
 * regionCompleted, and the region stays set until completeStarRegion is called.
 */
#include "BoardTestAccess.h"
#include "support/DefaultBoard.h"

#include "game/board/Board.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace qv {
namespace {

// The region at (2, 2) holds three boost blocks and one attack block at (2, 3); sliding row 3 left by
// one brings two boost blocks into its lower half.
const std::vector<std::string> REGION_LAYOUT = {"013013", "130130", "302230", "310221", "013013", "130130"};

// Stars short enough for a few update steps to expire them.
Board makeBoard(testsupport::BoardSide side = testsupport::BoardSide::Client)
{
    BoardSettings settings = testsupport::defaultBoardSettings(side);
    settings.starElementDuration = 0.5f;
    return Board(settings);
}

// The second addStar comes at half of the 0.5 s duration. A restarted timer would read 0 instead
// of 0.25, and a repeated signal would add a second starAdded line.
TEST(BoardStarTest, AddingAStarTwiceNeitherRestartsItsTimerNorRaisesAgain)
{
    Board board = makeBoard();
    BoardTestAccess::layout(board, REGION_LAYOUT);
    BoardEvents events(board);
    const auto element = board.getElement(0, 0);
    board.addStar(element->getId(), Board::StarTimer::Running);
    board.update(0.25f);
    board.addStar(element->getId(), Board::StarTimer::Running);
    EXPECT_EQ(element->getStarElapsed(), 0.25f);
    EXPECT_EQ(events.lines, std::vector<std::string>{"starAdded"});
    EXPECT_EQ(board.getNumStars(), 1);
    EXPECT_TRUE(board.isStar(0, 0));

    // No element on this board has id 9999, so the call must leave the count at 1.
    board.addStar(9999, Board::StarTimer::Running);
    EXPECT_EQ(board.getNumStars(), 1);
}

// Permanence swaps the duration handed to stars rather than discarding the configured one:
// switching it off brings back 0.5. A negative duration is refused with false and leaves that
// value in place.
TEST(BoardStarTest, PermanentStarsLastAMillionSeconds)
{
    Board board = makeBoard();
    BoardTestAccess::layout(board, REGION_LAYOUT);
    board.setStarsPermanent(true);
    EXPECT_EQ(board.getStarDuration(), 1.0e6f);
    board.addStar(board.getElement(1, 1)->getId(), Board::StarTimer::Running);
    EXPECT_EQ(board.getElement(1, 1)->getStarDuration(), 1.0e6f);
    board.setStarsPermanent(false);
    EXPECT_EQ(board.getStarDuration(), 0.5f);
    EXPECT_FALSE(board.setStarDuration(-1.0f));
    EXPECT_EQ(board.getStarDuration(), 0.5f);
}

// Both sides run the same steps, but only the client reports that a timer ran out. Neither side
// takes the star away by itself.
TEST(BoardStarTest, ClientStarTimerReportsExpiryOnceAndServerNever)
{
    for (const auto side : {testsupport::BoardSide::Client, testsupport::BoardSide::Server}) {
        const bool isServer = side == testsupport::BoardSide::Server;
        SCOPED_TRACE(isServer ? "server" : "client");
        Board board = makeBoard(side);
        BoardTestAccess::layout(board, REGION_LAYOUT);
        const auto element = board.getElement(4, 4);
        board.addStar(element->getId(), Board::StarTimer::Running);
        // Created after addStar, so the starAdded line is not among those compared below.
        BoardEvents events(board);
        // 100 ticks of 0.016 s make 1.6 s, more than three times the 0.5 s duration, so a report
        // repeated on later ticks would show up as extra lines.
        for (int tick = 0; tick < 100; ++tick)
            board.update(0.016f);
        const std::vector<std::string> expected =
            isServer ? std::vector<std::string>{} : std::vector<std::string>{"starRemoved " + std::to_string(element->getId())};
        EXPECT_EQ(events.lines, expected);
        EXPECT_TRUE(element->isStar()) << "the star stays until its removal runs";
    }
}

TEST(BoardStarTest, RegionCompletesOnTheSlideThatFillsItWithOneKind)
{
    Board board = makeBoard();
    BoardTestAccess::layout(board, REGION_LAYOUT);
    BoardEvents events(board);
    board.setStarRegion(2, 2, Board::Notify::Announce);
    EXPECT_EQ(events.lines, std::vector<std::string>{"regionAdded 2 2"});
    EXPECT_TRUE(board.isStarRegionAt(2, 2));

    // Row 3 turns from 310221 into 102213, which puts kind 2 at (2, 3) and (3, 3) and makes all
    // four region cells boost blocks.
    ASSERT_TRUE(board.slideRow(3, SlideDirection::Left, 1));
    board.update(0.016f);
    // Must stop the test on failure, because lines[1] is read below.
    ASSERT_EQ(events.lines.size(), 2u);
    // The four packed cells of the region: (2, 2), (3, 2), (2, 3) and (3, 3). None is a star yet,
    // so the board may offer any one of them and the test accepts each.
    const std::vector<std::string> cells = {"regionCompleted 2 2 514", "regionCompleted 2 2 770",
        "regionCompleted 2 2 515", "regionCompleted 2 2 771"};
    EXPECT_NE(std::find(cells.begin(), cells.end(), events.lines[1]), cells.end()) << events.lines[1];
    EXPECT_TRUE(board.isStarRegionAt(2, 2)) << "the region stays set until it is completed";
}

TEST(BoardStarTest, RegionOfStarsOffersOnlyTheCellThatIsNoStar)
{
    Board board = makeBoard();
    auto layout = REGION_LAYOUT;
    // This is row 3 as it looks after the slide in the previous test, so the region is of one kind
    // from the start.
    layout[3] = "102213";
    BoardTestAccess::layout(board, layout);
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{2, 2}, {3, 2}, {2, 3}, {3, 3}})
        board.addStar(board.getElement(x, y)->getId(), Board::StarTimer::Paused);
    BoardEvents events(board);
    // All four cells are stars already, so there is no cell to offer and setting the region raises
    // no line.
    board.setStarRegion(2, 2, Board::Notify::Quiet);
    EXPECT_TRUE(events.lines.empty());

    // Freeing one cell leaves a single candidate, which makes the reported cell predictable: 3 *
    // 256 + 3 = 771. Quiet holds back the starRemoved line but not the region check.
    board.removeStar(board.getElement(3, 3)->getId(), Board::Notify::Quiet);
    EXPECT_EQ(events.lines, std::vector<std::string>{"regionCompleted 2 2 771"}) << "quiet removal still checks";
}

// NO_CELL appears in the signal as -1. It ends the region without making a star, even though this
// layout is not of one kind, and a second call finds no region and returns false without a signal.
TEST(BoardStarTest, CompletingWithoutACellOnlyClearsTheRegion)
{
    Board board = makeBoard();
    BoardTestAccess::layout(board, REGION_LAYOUT);
    board.setStarRegion(2, 2, Board::Notify::Quiet);
    BoardEvents events(board);
    EXPECT_TRUE(board.completeStarRegion(Board::NO_CELL, Board::Notify::Announce));
    EXPECT_EQ(events.lines, std::vector<std::string>{"regionCompleted 2 2 -1"});
    EXPECT_FALSE(board.hasStarRegion());
    EXPECT_EQ(board.getNumStars(), 0);

    EXPECT_FALSE(board.completeStarRegion(Board::NO_CELL, Board::Notify::Announce)) << "no region left";
    EXPECT_EQ(events.lines.size(), 1u);
    EXPECT_EQ(Board::packCell(3, 2), 770);
}

TEST(BoardStarTest, RegionCellFromAPeerIsAcceptedOnlyWhereAStarIsDue)
{
    struct CompleteCase {
        const char* name;
        std::string row3;
        bool setRegion;
        std::int32_t packedCell;
        bool starFirst;
        bool accepted;
    };
    // Each refused row breaks one condition: a region must be set, its blocks must share a kind,
    // the cell must lie in columns 2 to 3 and rows 2 to 3, and it must not be a star. The value -2
    // is negative without being NO_CELL, so it must not pass as the request to merely clear the
    // region.
    const CompleteCase cases[] = {
        {"no region set", "102213", false, Board::packCell(2, 2), false, false},
        {"region not of one kind", "310221", true, Board::packCell(3, 2), false, false},
        {"cell outside the region", "102213", true, Board::packCell(4, 2), false, false},
        {"cell below the region", "102213", true, Board::packCell(2, 4), false, false},
        {"negative cell", "102213", true, -2, false, false},
        {"cell already a star", "102213", true, Board::packCell(3, 3), true, false},
        {"complete region, free cell", "102213", true, Board::packCell(3, 3), false, true},
    };
    for (const CompleteCase& c : cases) {
        SCOPED_TRACE(c.name);
        Board board = makeBoard();
        auto layout = REGION_LAYOUT;
        layout[3] = c.row3;
        BoardTestAccess::layout(board, layout);
        if (c.starFirst)
            board.addStar(board.getElement(3, 3)->getId(), Board::StarTimer::Paused);
        if (c.setRegion)
            board.setStarRegion(2, 2, Board::Notify::Quiet);
        // Taken after all set-up, so that a refused call can be shown to leave the checksummed
        // state exactly as it was.
        BoardChecksum before;
        board.computeChecksum(before);
        BoardEvents events(board);

        EXPECT_EQ(board.completeStarRegion(c.packedCell, Board::Notify::Announce), c.accepted);
        BoardChecksum after;
        board.computeChecksum(after);
        if (!c.accepted) {
            EXPECT_EQ(after, before);
            EXPECT_TRUE(events.lines.empty());
            EXPECT_EQ(board.hasStarRegion(), c.setRegion);
            continue;
        }
        // The region is reported before the star it produces. By then the region is cleared and
        // the new star's timer is running.
        EXPECT_EQ(events.lines, (std::vector<std::string>{"regionCompleted 2 2 771", "starAdded"}));
        EXPECT_FALSE(board.hasStarRegion());
        EXPECT_TRUE(board.isStar(3, 3));
        EXPECT_TRUE(board.getElement(3, 3)->isStarTimerRunning());
    }
}

// The origins cover integer extremes, where adding one to reach the second column would overflow,
// squares that hang over an edge such as (5, 5) on a six by six board, and a y of 300, too large
// for the part of a packed cell below 256.
TEST(BoardStarTest, RegionOriginsFarOffTheBoardNeverComplete)
{
    for (const auto& [x, y] : std::vector<std::pair<std::int32_t, std::int32_t>>{
             {INT_MAX, INT_MAX}, {INT_MIN, INT_MIN}, {5, 5}, {-1, 3}, {3, 300}}) {
        SCOPED_TRACE("origin " + std::to_string(x) + "," + std::to_string(y));
        Board board = makeBoard();
        // Every block has the same kind, so a mix of kinds cannot be the reason for a refusal.
        BoardTestAccess::layout(board, std::vector<std::string>(6, "222222"));
        BoardEvents events(board);
        board.setStarRegion(x, y, Board::Notify::Quiet);
        // The value is not compared; the call makes the checksum code run with these extreme
        // origins too.
        BoardChecksum checksum;
        board.computeChecksum(checksum);
        for (const std::int32_t cell : {Board::packCell(5, 5), Board::packCell(0, 0), INT_MAX, INT_MIN})
            EXPECT_FALSE(board.completeStarRegion(cell, Board::Notify::Announce));
        EXPECT_TRUE(events.lines.empty());
        EXPECT_EQ(board.getNumStars(), 0);
    }
}

// Quiet drops the regionCompleted line, while starAdded is still raised. The timer of the new star
// is not running here, unlike after the announced completion on a client board above.
TEST(BoardStarTest, QuietCompletionRaisesNothingAndStopsTheStarTimer)
{
    Board board = makeBoard(testsupport::BoardSide::Server);
    auto layout = REGION_LAYOUT;
    layout[3] = "102213";
    BoardTestAccess::layout(board, layout);
    board.setStarRegion(2, 2, Board::Notify::Quiet);
    BoardEvents events(board);
    EXPECT_TRUE(board.completeStarRegion(Board::packCell(2, 3), Board::Notify::Quiet));
    EXPECT_EQ(events.lines, std::vector<std::string>{"starAdded"});
    EXPECT_FALSE(board.getElement(2, 3)->isStarTimerRunning());
}

} // namespace
} // namespace qv
