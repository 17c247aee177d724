/*
 * Checks how a board is filled, numbered, configured and reset, and which signals each side
 * raises. Fills are compared with kinds drawn separately from the same seed, or with the rows of
 * another board, so the tests pin both the order of the random draws and the path on which blocks
 * are placed. Timed fills are driven by update calls and stay active until the last cell of the
 * path. Element ids come from a counter that fills and resets do not rewind.
 */
#include "BoardTestAccess.h"
#include "support/DefaultBoard.h"
#include "support/LogCapture.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "game/board/Board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <limits>
#include <optional>
#include <string>

namespace qv {
namespace {

// Predicts the kinds a board with this seed will receive, one draw per block. It reseeds the
// generator behind the free random functions, so it has a side effect on whatever draws from that
// generator next.
std::vector<std::int32_t> kindSequence(std::uint32_t seed, int count)
{
    tamsic::util::seedRandom(seed);
    std::vector<std::int32_t> kinds;
    for (int i = 0; i < count; ++i)
        kinds.push_back(tamsic::util::randomInt(0, 4));
    return kinds;
}


// The path starts at the bottom right, runs left along row 1, steps up and runs right along row 0.
// Draw k and id k must both land on the k-th cell, so the fourth draw belongs to (0, 0).
TEST(BoardTest, SerpentineFillPlacesTheSequenceFromTheBottomRight)
{
    Board board({.width = 3, .height = 2});
    board.setSeed(1234);
    ASSERT_TRUE(board.fill(0.0f));
    const auto kinds = kindSequence(1234, 6);
    const std::pair<int, int> path[] = {{2, 1}, {1, 1}, {0, 1}, {0, 0}, {1, 0}, {2, 0}};
    for (std::size_t k = 0; k < 6; ++k) {
        SCOPED_TRACE("cell " + std::to_string(k));
        const auto element = board.getElement(path[k].first, path[k].second);
        ASSERT_TRUE(element);
        EXPECT_EQ(toWire(element->getKind()), kinds[k]);
        EXPECT_EQ(element->getId(), static_cast<std::int32_t>(k));
    }
}

// All seeds are set before the first fill. The boards can therefore match only if each fill starts
// from its own board's seed instead of continuing a stream that an earlier fill has advanced.
TEST(BoardTest, SameSeedGivesSameKindsAndIdsAndImmediateFillIsRowMajor)
{
    Board first = testsupport::makeDefaultBoard();
    Board second = testsupport::makeDefaultBoard();
    Board immediate = testsupport::makeDefaultBoard();
    for (Board* board : {&first, &second, &immediate})
        board->setSeed(77);
    first.fill(0.0f);
    second.fill(0.0f);
    immediate.fillImmediately();

    const auto kinds = kindSequence(77, 36);
    for (std::int32_t y = 0; y < 6; ++y) {
        for (std::int32_t x = 0; x < 6; ++x) {
            const auto a = first.getElement(x, y);
            const auto b = second.getElement(x, y);
            EXPECT_EQ(a->getKind(), b->getKind());
            EXPECT_EQ(a->getId(), b->getId());
            // The immediate fill places draws row by row from the top left, so cell (2, 1) gets
            // draw 2 + 1 * 6 = 8, whereas the serpentine fill starts at (5, 5).
            EXPECT_EQ(toWire(immediate.getElement(x, y)->getKind()), kinds[static_cast<std::size_t>(x + y * 6)]);
        }
    }
    // Both ways of filling must leave the same bookkeeping: ids 0 to 35 can all be found, and each
    // element is listed in the group it points to.
    for (const Board* board : {&first, &immediate}) {
        EXPECT_FALSE(board->isActive());
        EXPECT_TRUE(BoardTestAccess::positionsConsistent(*board));
        for (std::int32_t i = 0; i < 36; ++i) {
            const auto element = board->findElement(i);
            ASSERT_TRUE(element);
            const auto group = element->getGroup();
            ASSERT_TRUE(group);
            EXPECT_NE(std::find(group->begin(), group->end(), element), group->end());
        }
    }
}

// Each step must add exactly one line, and the board must go idle in the same step that places
// block 36. The quarter second is exact in binary floating point, so adding up the steps brings no
// rounding drift.
TEST(BoardTest, TimedFillPlacesOneElementPerStepAndEndsWithTheLast)
{
    Board board = testsupport::makeDefaultBoard();
    BoardEvents events(board);
    board.setSeed(5);
    ASSERT_TRUE(board.fill(9.0f)); // one element every 0.25 s
    EXPECT_TRUE(board.isActive());
    EXPECT_TRUE(events.lines.empty());
    for (int step = 1; step <= 36; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        EXPECT_TRUE(board.isActive());
        board.update(0.25f);
        EXPECT_EQ(events.lines.size(), static_cast<std::size_t>(step));
    }
    EXPECT_FALSE(board.isActive());
    EXPECT_TRUE(board.isFull());
    EXPECT_TRUE(board.getElement(0, 0)->getGroup());

    // The same seed filled at once must give the same rows, which shows that timing changes when
    // blocks appear but not which kinds they get.
    Board instant = testsupport::makeDefaultBoard();
    instant.setSeed(5);
    instant.fill(0.0f);
    EXPECT_EQ(BoardTestAccess::rows(board), BoardTestAccess::rows(instant));
}

TEST(BoardTest, TimedFillBlocksJoinTheGroupsOnlyAtTheEndAndTheFillStopsAtTheTopRow)
{
    // Each case runs its interfere function once, between the first block of a timed fill and the
    // remaining three.
    struct Case {
        const char* name;
        std::function<void(Board&)> interfere;
        std::vector<std::string> rows;
    };
    // The first block lands at (1, 1). Clearing it does not rewind the path, so the next blocks go
    // to (0, 1), (0, 0) and (1, 0), and only the bottom right cell stays empty: rows 00 and 0.
    const Case cases[] = {
        {"an explosion finds no combo among the new blocks",
            [](Board& board) {
                std::vector<BoardCombo> combos;
                EXPECT_FALSE(board.explodeCombos(combos));
                EXPECT_FALSE(board.hasCombo());
            },
            {"00", "00"}},
        {"a clear leaves the rest of the path to fill", [](Board& board) { board.clear(); }, {"00", "0."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Combos of one: every block would be a combo the moment it lands.
        Board board({.width = 2, .height = 2, .numElementsToCombo = 1});
        board.setSeed(5);
        // One second over four cells gives one block every 0.25 s, which matches the update step
        // used below.
        ASSERT_TRUE(board.fill(1.0f));
        // Set once the fill has started, so that the blocks still to come are all attack blocks
        // and the expected rows do not depend on the seed.
        BoardTestAccess::setKindSequence(board, {BlockKind::Attack});
        board.update(0.25f);
        c.interfere(board);
        // Three more blocks finish the path; a fourth step would place one above the top row.
        for (int step = 0; step < 4; ++step)
            board.update(0.25f);
        EXPECT_FALSE(board.isActive());
        EXPECT_EQ(BoardTestAccess::rows(board), c.rows);
        EXPECT_TRUE(BoardTestAccess::positionsConsistent(board));
    }
}

// The board is full beforehand, so a refusal that came only after clearing the old blocks would
// show up in the rows.
TEST(BoardTest, NonFiniteFillTimeIsRefusedAndLeavesTheBoardAsItWas)
{
    Board board = testsupport::makeDefaultBoard();
    board.setSeed(9);
    board.fill(0.0f);
    const auto before = BoardTestAccess::rows(board);
    for (const float time : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
             -std::numeric_limits<float>::infinity()}) {
        EXPECT_FALSE(board.fill(time));
        EXPECT_FALSE(board.isActive());
        EXPECT_EQ(BoardTestAccess::rows(board), before);
    }
}

// The first fill uses ids 0 to 35 and the second 36 to 71. Id 35 left with the blocks that were
// replaced, and its number is not handed out again.
TEST(BoardTest, IdsKeepRisingAcrossFills)
{
    Board board = testsupport::makeDefaultBoard();
    board.fill(0.0f);
    board.fill(0.0f);
    EXPECT_EQ(board.getNextElementId(), 72);
    EXPECT_EQ(board.findElement(35), nullptr);
    EXPECT_TRUE(board.findElement(71));
}

// Each coordinate needs its own range check. In a row-major index (6, 0) would become 6, which is
// a real cell, (0, 1), and not an error.
TEST(BoardTest, LookupsOutsideTheGridAreEmpty)
{
    Board board = testsupport::makeDefaultBoard();
    board.fill(0.0f);
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{-1, 0}, {6, 0}, {0, -1}, {0, 6}, {-7, 900}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        EXPECT_EQ(board.getElement(x, y), nullptr);
    }
    EXPECT_FALSE(board.isStar(-1, -1));
}

// Row 2 is a single combo of six. Its explosion drops the two rows above it, so 2 * 6 = 12 blocks
// fall on either side, and the refills set off no further explosion.
TEST(BoardTest, ServerBoardRaisesFallingButNotAddedRemovedOrLanded)
{
    for (const auto side : {testsupport::BoardSide::Client, testsupport::BoardSide::Server}) {
        const bool isServer = side == testsupport::BoardSide::Server;
        SCOPED_TRACE(isServer ? "server" : "client");
        Board board = testsupport::makeDefaultBoard(side);
        BoardEvents events(board);
        BoardTestAccess::layout(board, {"123123", "231231", "000000", "312312", "123123", "231231"});
        std::vector<BoardCombo> combos;
        ASSERT_TRUE(board.explodeCombos(combos));
        BoardTestAccess::settle(board);
        board.clear();

        std::map<std::string, int> counts;
        // Only the word before the first space is counted. A line without a space is kept whole,
        // because find then returns npos.
        for (const std::string& line : events.lines)
            ++counts[line.substr(0, line.find(' '))];
        // Reading a missing key through operator[] yields 0, so signals the server does not raise
        // compare as absent.
        const int clientOnly = isServer ? 0 : 1;
        EXPECT_EQ(counts["added"] > 0, clientOnly == 1);
        EXPECT_EQ(counts["removed"] > 0, clientOnly == 1);
        EXPECT_EQ(counts["landed"] > 0, clientOnly == 1);
        EXPECT_EQ(counts["falling"], 12);
        EXPECT_EQ(counts["exploded"], 1);
        EXPECT_EQ(counts["chainFinished"], 1);
    }
}

// Rows are filled by position: the five settings passed in come first, then the five values the
// board should report in the same order.
struct SettingsCase {
    const char* name;
    std::int32_t width, height, combo;
    float fallSpeed, starDuration;
    std::int32_t expectWidth, expectHeight, expectCombo;
    float expectFallSpeed, expectStarDuration;
};

// The range is 0 to 4, with -1 and 5 as its nearest outsiders and the integer limits as the
// farthest. Accepted numbers must also survive the way back through toWire.
TEST(BoardTest, KindNumbersFromOutsideBecomeKindsOnlyInsideTheirRange)
{
    const struct {
        std::int32_t value;
        std::optional<BlockKind> kind;
    } rows[] = {
        {0, BlockKind::Attack},
        {1, BlockKind::Defense},
        {2, BlockKind::Boost},
        {3, BlockKind::Disrupt},
        {4, BlockKind::Poison},
        {-1, std::nullopt},
        {5, std::nullopt},
        {std::numeric_limits<std::int32_t>::min(), std::nullopt},
        {std::numeric_limits<std::int32_t>::max(), std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(toBlockKind(row.value), row.kind);
        if (row.kind) {
            EXPECT_EQ(toWire(*row.kind), row.value);
        }
    }
}

// Each row spoils one setting, and only that one may fall back: height 257 with width 8 gives 8 by
// 6, not 6 by 6. NaN needs separate care because every ordered comparison with it is false, so a
// plain test for values at or below zero lets it through.
TEST(BoardTest, SettingsTheBoardCannotRunWithFallBackToTheDefaults)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    const SettingsCase cases[] = {
        {"zero width", 0, 6, 6, 0.15f, 10.0f, 6, 6, 6, 0.15f, 10.0f},
        {"negative width", -4, 6, 6, 0.15f, 10.0f, 6, 6, 6, 0.15f, 10.0f},
        {"huge width", 1 << 30, 6, 6, 0.15f, 10.0f, 6, 6, 6, 0.15f, 10.0f},
        {"height beyond the packed cell", 8, 257, 6, 0.15f, 10.0f, 8, 6, 6, 0.15f, 10.0f},
        {"combo below one", 6, 6, 0, 0.15f, 10.0f, 6, 6, 6, 0.15f, 10.0f},
        {"zero fall speed", 6, 6, 6, 0.0f, 10.0f, 6, 6, 6, 0.15f, 10.0f},
        {"negative fall speed", 6, 6, 6, -1.0f, 10.0f, 6, 6, 6, 0.15f, 10.0f},
        {"NaN fall speed", 6, 6, 6, nan, 10.0f, 6, 6, 6, 0.15f, 10.0f},
        {"infinite fall speed", 6, 6, 6, inf, 10.0f, 6, 6, 6, 0.15f, 10.0f},
        {"fall speed too small to count down", 6, 6, 6, 1e-9f, 10.0f, 6, 6, 6, 0.15f, 10.0f},
        {"zero star duration", 6, 6, 6, 0.15f, 0.0f, 6, 6, 6, 0.15f, 10.0f},
        {"negative star duration", 6, 6, 6, 0.15f, -2.0f, 6, 6, 6, 0.15f, 10.0f},
        {"NaN star duration", 6, 6, 6, 0.15f, nan, 6, 6, 6, 0.15f, 10.0f},
        {"infinite star duration", 6, 6, 6, 0.15f, inf, 6, 6, 6, 0.15f, 10.0f},
    };
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture for each case keeps the count at exactly one warning per bad setting.
        testsupport::LogCapture log(tamsic::util::LogLevel::Warning);
        const Board board({.width = c.width,
            .height = c.height,
            .numElementsToCombo = c.combo,
            .fallSpeed = c.fallSpeed,
            .starElementDuration = c.starDuration});
        EXPECT_EQ(board.getWidth(), c.expectWidth);
        EXPECT_EQ(board.getHeight(), c.expectHeight);
        EXPECT_EQ(board.getNumElementsToCombo(), c.expectCombo);
        EXPECT_EQ(board.getFallSpeed(), c.expectFallSpeed);
        EXPECT_EQ(board.getStarDuration(), c.expectStarDuration);
        const auto warnings = log.at(tamsic::util::LogLevel::Warning);
        // Has to end the test when it fails, since warnings[0] is read next.
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(L"Board::Board() - invalid"), std::wstring::npos);
    }

    // These values sit at the accepted end of the ranges, 256 being the largest height next to the
    // refused 257. They must be taken as given, without a warning.
    testsupport::LogCapture log(tamsic::util::LogLevel::Warning);
    const Board extreme(
        {.width = 256, .height = 256, .numElementsToCombo = 1, .fallSpeed = 0.001f, .starElementDuration = 0.5f});
    EXPECT_EQ(extreme.getWidth(), 256);
    EXPECT_EQ(extreme.getHeight(), 256);
    EXPECT_EQ(extreme.getNumElementsToCombo(), 1);
    EXPECT_TRUE(log.at(tamsic::util::LogLevel::Warning).empty());
}

// The 36 ids used by the fill stay used, so the next element after a reset gets id 36. The region
// and the queued poison are set first to show that reset drops them.
TEST(BoardTest, ResetKeepsSeedIdsAndPermanenceButEmptiesTheRest)
{
    Board board = testsupport::makeDefaultBoard();
    board.setSeed(3);
    board.setStarsPermanent(true);
    board.fill(0.0f);
    board.setStarRegion(1, 1, Board::Notify::Quiet);
    board.queuePoisonElement();
    board.reset();
    EXPECT_EQ(board.getSeed(), 3u);
    EXPECT_EQ(board.getNextElementId(), 36);
    EXPECT_TRUE(board.areStarsPermanent());
    EXPECT_FALSE(board.hasStarRegion());
    EXPECT_FALSE(board.isPoisonPending());
    EXPECT_FALSE(board.isActive());
    EXPECT_EQ(BoardTestAccess::rows(board), std::vector<std::string>(6, "......"));
}

} // namespace
} // namespace qv
