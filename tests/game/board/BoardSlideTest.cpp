/*
 * Checks how a Board slides rows and columns, how it groups blocks into combos and how poison
 * blocks join those groups. A slide is requested with slideRow or slideColumn, which either
 * refuses it or marks the line as moving; the blocks change cells in the next update, so results
 * are read after that call. Layouts are rows of kind digits, with P for poison and a dot for an
 * empty cell. Tests compare element ids where the order matters, because kinds repeat within a
 * line.
 */
#include "BoardTestAccess.h"
#include "support/DefaultBoard.h"

#include "game/board/Board.h"
#include "game/board/BoardLock.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace qv {
namespace {

// The kind of a cell is (x + y) % 4, so no two neighbours match and the layout holds no combo.
// Each line still repeats kinds: row 0 has a 0 in columns 0 and 4.
const std::vector<std::string> DISTINCT = {"012301", "123012", "230123", "301230", "012301", "123012"};

// Needs a row without empty cells, as each element is used without a check; columnIds has the same
// condition.
std::vector<std::int32_t> rowIds(const Board& board, std::int32_t y)
{
    std::vector<std::int32_t> ids;
    for (std::int32_t x = 0; x < board.getWidth(); ++x)
        ids.push_back(board.getElement(x, y)->getId());
    return ids;
}

std::vector<std::int32_t> columnIds(const Board& board, std::int32_t x)
{
    std::vector<std::int32_t> ids;
    for (std::int32_t y = 0; y < board.getHeight(); ++y)
        ids.push_back(board.getElement(x, y)->getId());
    return ids;
}

// Entry i of expectedOrder names the old position of the block that ends in cell i. A row moved
// left by 2 starts with old block 2, hence {2, 3, 4, 5, 0, 1}.
struct SlideCase {
    const char* name;
    bool isRow;
    std::int32_t index;
    SlideDirection direction;
    std::int32_t amount;
    std::vector<std::int32_t> expectedOrder; // positions of the line's original elements after the slide
};

// Down by 5 in a column of 6 gives the same order as up by 1. A full turn of 6 leaves the order
// unchanged but is still accepted and runs as a slide.
TEST(BoardSlideTest, SlidesRotateTheLineWithWrapAroundInOneUpdate)
{
    const SlideCase cases[] = {
        {"row left by 2", true, 2, SlideDirection::Left, 2, {2, 3, 4, 5, 0, 1}},
        {"row right by 1", true, 0, SlideDirection::Right, 1, {5, 0, 1, 2, 3, 4}},
        {"column up by 1", false, 3, SlideDirection::Up, 1, {1, 2, 3, 4, 5, 0}},
        {"column down by 5", false, 5, SlideDirection::Down, 5, {1, 2, 3, 4, 5, 0}},
        {"column by its full height", false, 0, SlideDirection::Down, 6, {0, 1, 2, 3, 4, 5}},
    };
    for (const SlideCase& c : cases) {
        SCOPED_TRACE(c.name);
        Board board = testsupport::makeDefaultBoard();
        BoardTestAccess::layout(board, DISTINCT);
        const auto before = c.isRow ? rowIds(board, c.index) : columnIds(board, c.index);
        const bool started = c.isRow ? board.slideRow(c.index, c.direction, c.amount)
                                     : board.slideColumn(c.index, c.direction, c.amount);
        ASSERT_TRUE(started);
        EXPECT_TRUE(board.isActive());
        EXPECT_TRUE(board.getElement(c.isRow ? 0 : c.index, c.isRow ? c.index : 0)->isMoving());
        // A single update of 1 ms completes the slide whatever its amount, so the slide does not
        // depend on elapsed time.
        board.update(0.001f);
        EXPECT_FALSE(board.isActive());

        const auto after = c.isRow ? rowIds(board, c.index) : columnIds(board, c.index);
        std::vector<std::int32_t> expected(6);
        for (std::size_t i = 0; i < 6; ++i)
            expected[i] = before[static_cast<std::size_t>(c.expectedOrder[i])];
        EXPECT_EQ(after, expected);
        EXPECT_TRUE(BoardTestAccess::positionsConsistent(board));
        EXPECT_FALSE(board.getElement(c.isRow ? 0 : c.index, c.isRow ? c.index : 0)->isMoving());
    }
}

// Every refusal must leave the board at rest, with the same checksum and the same rows after a
// further update. An amount is accepted from 1 up to the length of the line, so 7 is refused on a
// board of 6 while 6 passes in the test above. The direction has to fit the axis: Left and Right
// for rows, Up and Down for columns.
TEST(BoardSlideTest, BadSlideRequestsAreRefusedAndChangeNothing)
{
    struct Refusal {
        const char* name;
        bool isRow;
        std::int32_t index;
        SlideDirection direction;
        std::int32_t amount;
    };
    const Refusal cases[] = {
        {"row above the board", true, -1, SlideDirection::Left, 1},
        {"row below the board", true, 6, SlideDirection::Right, 1},
        {"column outside the board", false, 6, SlideDirection::Up, 1},
        {"huge column", false, INT_MAX, SlideDirection::Down, 1},
        {"amount zero", true, 0, SlideDirection::Left, 0},
        {"negative amount", false, 0, SlideDirection::Up, -1},
        {"INT_MIN amount", true, 0, SlideDirection::Left, INT_MIN},
        {"more than one full turn", true, 0, SlideDirection::Right, 7},
        {"huge amount", false, 0, SlideDirection::Down, INT_MAX},
        {"column direction for a row", true, 0, SlideDirection::Up, 1},
        {"row direction for a column", false, 0, SlideDirection::Right, 1},
        {"unknown direction", true, 0, static_cast<SlideDirection>(9), 1},
        {"line with an empty cell", true, 5, SlideDirection::Left, 1},
        {"column with an empty cell", false, 2, SlideDirection::Up, 1},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        Board board = testsupport::makeDefaultBoard();
        auto layout = DISTINCT;
        // The hole lies in row 5 and column 2, the lines used by the last two cases. The other
        // cases with a valid index use row 0 or column 0, which are full, so the hole cannot be
        // what refuses them.
        layout[5][2] = '.';
        BoardTestAccess::layout(board, layout);
        BoardChecksum before;
        board.computeChecksum(before);
        const bool started = c.isRow ? board.slideRow(c.index, c.direction, c.amount)
                                     : board.slideColumn(c.index, c.direction, c.amount);
        EXPECT_FALSE(started);
        EXPECT_FALSE(board.isActive());
        board.update(0.016f);
        BoardChecksum after;
        EXPECT_EQ(board.computeChecksum(after), before);
        EXPECT_EQ(BoardTestAccess::rows(board), layout);
    }

    Board board = testsupport::makeDefaultBoard();
    BoardTestAccess::layout(board, DISTINCT);
    // The row slide stays pending until update runs, and during that time a second slide is
    // refused, even along the other axis.
    ASSERT_TRUE(board.slideRow(0, SlideDirection::Left, 1));
    EXPECT_FALSE(board.slideColumn(0, SlideDirection::Up, 1)) << "a slide is already running";
    board.update(0.016f);
    EXPECT_FALSE(board.isActive());
}

// `combo` is the number of blocks a group needs. `sizes` and `lines` hold one entry per expected
// combo, in the order they are collected; a line is a pair of "is a row" and its index.
struct ComboCase {
    const char* name;
    std::vector<std::string> layout;
    std::int32_t combo;
    std::vector<std::uint32_t> sizes;
    std::vector<std::vector<std::pair<bool, std::int32_t>>> lines;
};

// A full row counts as a line in a group of exactly 6, but one extra block above it makes 7 and
// the line is lost. Two stacked rows make 12 and give both lines. A board of one kind reports its
// six rows and none of its columns. In the last case the 1 in the top row joins the three 1s below
// it, so that group has 4 blocks and follows the group of 0s that starts further left.
TEST(BoardSlideTest, CombosAreFoundWithTheirSizesAndFullLinesAndCollectingRemovesNothing)
{
    const ComboCase cases[] = {
        {"full row with none of its kind beside it",
            {"123123", "231231", "000000", "312312", "123123", "231231"}, 6, {6}, {{{true, 2}}}},
        {"full row with one of its kind above it",
            {"123123", "231031", "000000", "312312", "123123", "231231"}, 6, {7}, {{}}},
        {"two stacked full rows", {"123123", "000000", "000000", "312312", "123123", "231231"}, 6, {12},
            {{{true, 1}, {true, 2}}}},
        {"full row at the top edge", {"000000", "231231", "312312", "123123", "231231", "312312"}, 6, {6},
            {{{true, 0}}}},
        {"full column", {"120312", "230123", "310231", "120312", "230123", "310231"}, 6, {6}, {{{false, 2}}}},
        {"full columns inside a combo with line rows", std::vector<std::string>(6, "222222"), 6, {36},
            {{{true, 0}, {true, 1}, {true, 2}, {true, 3}, {true, 4}, {true, 5}}}},
        {"group below the threshold", {"000001", "231231", "312312", "123123", "231231", "312312"}, 6, {}, {}},
        {"two combos of threshold three", {"000123", "123111", "231232", "312312", "123123", "231231"}, 3, {3, 4},
            {{}, {}}},
    };
    for (const ComboCase& c : cases) {
        SCOPED_TRACE(c.name);
        Board board({.numElementsToCombo = c.combo});
        BoardTestAccess::layout(board, c.layout);
        EXPECT_EQ(board.hasCombo(), !c.sizes.empty());
        std::vector<BoardCombo> combos;
        board.collectCombos(combos);
        // Stops the test on a wrong count, because the loop below indexes the expected sizes and
        // lines by combo.
        ASSERT_EQ(combos.size(), c.sizes.size());
        for (std::size_t i = 0; i < combos.size(); ++i) {
            EXPECT_EQ(combos[i].size, c.sizes[i]);
            EXPECT_EQ(combos[i].chain, 0);
            EXPECT_EQ(combos[i].kind, combos[i].elements.front()->getKind());
            std::vector<std::pair<bool, std::int32_t>> lines;
            for (const ComboLine& line : combos[i].lines)
                lines.emplace_back(line.isRow, line.index);
            EXPECT_EQ(lines, c.lines[i]);
        }
        EXPECT_EQ(BoardTestAccess::rows(board), c.layout) << "collecting removes nothing";
    }
}

struct PoisonCase {
    const char* name;
    std::vector<std::string> layout;
    // For each poison cell (row-major), the cell of the first member of the group it ends in.
    std::vector<std::pair<std::int32_t, std::int32_t>> groupOrigins;
};

// Poison joins a group that has reached the combo size on its own, six blocks here; five 0s beside
// it are not enough. Between two such groups it takes the one whose first cell comes earlier, so
// the 0s from (0, 0) win over the 1s below. Poison that finds no such group stays in a group of
// its own, and touching another poison block does not link the two.
TEST(BoardSlideTest, LonePoisonJoinsTheFirstTouchingComboSizedGroup)
{
    const PoisonCase cases[] = {
        {"poison between two combos joins the first in row-major order",
            {"000000", "P12312", "111111", "231231", "312312", "123123"}, {{0, 0}}},
        {"poison beside a group one short joins nothing",
            {"00000P", "231231", "312312", "123123", "231231", "312312"}, {{5, 0}}},
        {"two poison blocks side by side both join", {"000000", "PP2312", "231231", "312312", "123123", "231231"},
            {{0, 0}, {0, 0}}},
        {"poison touching only poison joins nothing", {"000000", "123123", "P31231", "P12312", "123123", "231231"},
            {{0, 2}, {0, 3}}},
    };
    for (const PoisonCase& c : cases) {
        SCOPED_TRACE(c.name);
        Board board = testsupport::makeDefaultBoard();
        BoardTestAccess::layout(board, c.layout);
        std::size_t poison = 0;
        for (std::int32_t y = 0; y < 6; ++y) {
            for (std::int32_t x = 0; x < 6; ++x) {
                const auto element = board.getElement(x, y);
                if (element->getKind() != BlockKind::Poison)
                    continue;
                ASSERT_LT(poison, c.groupOrigins.size());
                const auto group = element->getGroup();
                ASSERT_TRUE(group);
                // Poison stands at the end of its group, so the front is a block of the combo's
                // own kind. Lone poison is front and back at once, which is why its own cell is
                // the expected origin.
                EXPECT_EQ(group->back()->getKind(), BlockKind::Poison);
                EXPECT_EQ(group->front()->getX(), c.groupOrigins[poison].first);
                EXPECT_EQ(group->front()->getY(), c.groupOrigins[poison].second);
                ++poison;
            }
        }
        // Catches a layout with fewer poison blocks than expected origins; the assertion inside
        // the loop catches the opposite.
        EXPECT_EQ(poison, c.groupOrigins.size());
    }
}

// The top row has five 0s, one short of a combo. Row 1 turns from 231230 into 023123, which puts a
// sixth 0 under the first one. The poison below that 0 then touches a full combo and joins it,
// giving size 7. The combo keeps the kind of its 0s, Attack, although it contains poison.
TEST(BoardSlideTest, SlideThatCompletesAComboRebuildsGroupsWithPoison)
{
    Board board = testsupport::makeDefaultBoard();
    BoardTestAccess::layout(board, {"000001", "231230", "P12312", "123123", "231231", "312312"});
    EXPECT_FALSE(board.hasCombo());
    ASSERT_TRUE(board.slideRow(1, SlideDirection::Right, 1)); // wraps the row's 0 under the top row's left end
    board.update(0.016f);
    std::vector<BoardCombo> combos;
    board.collectCombos(combos);
    ASSERT_EQ(combos.size(), 1u);
    EXPECT_EQ(combos[0].size, 7u);
    EXPECT_EQ(combos[0].kind, BlockKind::Attack);
    EXPECT_EQ(combos[0].elements.back()->getKind(), BlockKind::Poison);
}

// A new slide over a line with a hole is refused, but one already accepted must finish when an
// explosion opens holes in its line. The explosion still sees the blocks in their old cells: 001
// loses both 0s, and the remaining ..1 then moves right by one and wraps to 1... In the column
// case the 3 wraps from the bottom to the top and the hole moves down.
TEST(BoardSlideTest, ASlidePendingOverAnExplosionMovesTheLineWithItsHoles)
{
    struct Case {
        const char* name;
        bool isRow;
        SlideDirection direction;
        std::vector<std::string> afterSlide;
    };
    const Case cases[] = {
        {"row", true, SlideDirection::Right, {"1..", "323"}},
        {"column", false, SlideDirection::Down, {"3.1", ".23"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Board board({.width = 3, .height = 2, .numElementsToCombo = 2});
        BoardTestAccess::layout(board, {"001", "323"});
        ASSERT_TRUE(c.isRow ? board.slideRow(0, c.direction, 1) : board.slideColumn(0, c.direction, 1));
        std::vector<BoardCombo> combos;
        ASSERT_TRUE(board.explodeCombos(combos)); // the two attack blocks leave the top row and column 0
        // This update ends the slide but is far shorter than the 0.15 s of a fall step, so the
        // holes are still open when the rows are compared.
        board.update(0.016f);
        EXPECT_FALSE(board.isMoving());
        EXPECT_EQ(BoardTestAccess::rows(board), c.afterSlide);
        EXPECT_TRUE(BoardTestAccess::positionsConsistent(board));
        BoardTestAccess::settle(board);
        EXPECT_FALSE(board.isActive());
        // After settling, the holes have been refilled, and the stored position of each block must
        // still agree with its cell.
        EXPECT_TRUE(board.isFull());
        EXPECT_TRUE(BoardTestAccess::positionsConsistent(board));
    }
}

// Values other than the three named constants are invalid and lock nothing; 3 in particular does
// not stand for both axes.
TEST(BoardSlideTest, LockAxisForbidsSlidesAlongItsAxisOnly)
{
    struct LockCase {
        std::int32_t axis;
        bool rowLocked, columnLocked, valid;
    };
    const LockCase cases[] = {{LOCK_AXIS_NONE, false, false, true}, {LOCK_AXIS_ROWS, true, false, true},
        {LOCK_AXIS_COLUMNS, false, true, true}, {3, false, false, false}, {-1, false, false, false}};
    for (const LockCase& c : cases) {
        SCOPED_TRACE("axis " + std::to_string(c.axis));
        EXPECT_EQ(isSlideLocked(c.axis, Board::Axis::Row), c.rowLocked);
        EXPECT_EQ(isSlideLocked(c.axis, Board::Axis::Column), c.columnLocked);
        EXPECT_EQ(isValidLockAxis(c.axis), c.valid);
    }
}

} // namespace
} // namespace qv
