/*
 * Pins the board's checksum to fixed CRC values and checks that changes to blocks, star regions
 * and stars show in separate fields. The CRC routine is tried alone on plain bytes first, then
 * through Board::computeChecksum on known boards. A field that moves with the wrong change fails a
 * comparison of two snapshots.
 */
#include "BoardTestAccess.h"
#include "support/DefaultBoard.h"

#include "game/board/Board.h"
#include "game/board/BoardChecksum.h"

#include <gtest/gtest.h>

#include <string_view>

namespace qv {
namespace {

// 0x29B1 is the result of CRC-16 with polynomial 0x1021 and start value 0xFFFF for these nine
// digits.
TEST(BoardChecksumTest, CrcMatchesTheCatalogueCheckValue)
{
    constexpr std::string_view text = "123456789";
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    EXPECT_EQ(BoardChecksum::crc16({bytes, text.size()}), 0x29B1);
}

TEST(BoardChecksumTest, KnownBoardsGiveKnownCrcs)
{
    Board board = testsupport::makeDefaultBoard();
    BoardChecksum empty;
    board.computeChecksum(empty);
    EXPECT_EQ(empty.blockCrc, 0x8135);
    EXPECT_EQ(empty.starCrc, 0x8135);
    EXPECT_EQ(empty.starRegionCrc, 0x8135);
    EXPECT_EQ(empty.reserved, 0);

    // Filling all 36 cells with kind 0 moves the block CRC alone; both star fields keep the value
    // they have on an empty board.
    BoardTestAccess::layout(board, std::vector<std::string>(6, "000000"));
    BoardChecksum attack;
    board.computeChecksum(attack);
    EXPECT_EQ(attack.blockCrc, 0xDC07);
    EXPECT_EQ(attack.starCrc, 0x8135);
    EXPECT_EQ(attack.starRegionCrc, 0x8135);
}

// The changes pile up on one board, so each snapshot is compared with the one just before it: the
// star with the region snapshot, the region with the filled one.
TEST(BoardChecksumTest, EachChangeMovesOnlyItsOwnField)
{
    Board board = testsupport::makeDefaultBoard();
    BoardChecksum empty;
    board.computeChecksum(empty);

    board.setSeed(0xA1B2C3D4u);
    ASSERT_TRUE(board.fill(0.0f));
    BoardChecksum filled;
    board.computeChecksum(filled);
    EXPECT_NE(filled.blockCrc, empty.blockCrc);
    EXPECT_EQ(filled.starCrc, empty.starCrc);
    EXPECT_EQ(filled.starRegionCrc, empty.starRegionCrc);
    EXPECT_EQ(filled.seed, 0xA1B2C3D4u);

    board.setStarRegion(4, 1, Board::Notify::Quiet);
    BoardChecksum region;
    board.computeChecksum(region);
    EXPECT_NE(region.starRegionCrc, filled.starRegionCrc);
    EXPECT_EQ(region.blockCrc, filled.blockCrc);
    EXPECT_EQ(region.starCrc, filled.starCrc);

    board.addStar(board.getElement(0, 5)->getId(), Board::StarTimer::Running);
    BoardChecksum star;
    board.computeChecksum(star);
    EXPECT_NE(star.starCrc, region.starCrc);
    EXPECT_EQ(star.blockCrc, region.blockCrc);
    EXPECT_EQ(star.starRegionCrc, region.starRegionCrc);
}

} // namespace
} // namespace qv
