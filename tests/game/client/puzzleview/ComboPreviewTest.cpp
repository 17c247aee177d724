/*
 * Checks the combo preview on small grids written as text, and the rounding that turns a dragged
 * line's offset into a whole-cell shift. kindsOf turns the drawn rows into a flat, row-by-row list
 * of optional kinds, preview passes that list to ComboPreview::compute and draws the returned
 * flags as rows again, so a case reads as a picture before and after. Nothing is shared between
 * cases.
 */
#include "game/board/BlockElement.h"
#include "game/client/puzzleview/ComboPreview.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using qv::ComboPreview;

namespace {

// A grid drawn as rows of characters: 'a' attack, 'd' defense, 'b' boost, 'r' disrupt, 'p' poison,
// '.' empty; the marks come back as '#' (in a combo) and '.'.
std::vector<std::optional<qv::BlockKind>> kindsOf(const std::vector<std::string>& rows)
{
    std::vector<std::optional<qv::BlockKind>> kinds;
    // Cells are appended row after row, so the cell at x, y lands at index y * width + x, the
    // order preview reads the result in. Any character without a kind of its own becomes an empty
    // cell.
    for (const std::string& row : rows)
        for (const char cell : row)
            kinds.push_back(cell == 'a'   ? qv::BlockKind::Attack
                            : cell == 'd' ? qv::BlockKind::Defense
                            : cell == 'b' ? qv::BlockKind::Boost
                            : cell == 'r' ? qv::BlockKind::Disrupt
                            : cell == 'p' ? std::optional{qv::BlockKind::Poison}
                                          : std::nullopt);
    return kinds;
}

std::vector<std::string> preview(const std::vector<std::string>& rows, std::int32_t comboSize)
{
    // The width comes from the first row alone, so the grid needs at least one row and all rows
    // must be equally long; a shorter one would shift every cell after it.
    const std::int32_t width = static_cast<std::int32_t>(rows.front().size());
    const std::int32_t height = static_cast<std::int32_t>(rows.size());
    const std::vector<bool> combo = ComboPreview::compute(kindsOf(rows), width, height, comboSize);
    std::vector<std::string> marks;
    for (std::int32_t y = 0; y < height; ++y) {
        std::string line;
        for (std::int32_t x = 0; x < width; ++x)
            line += combo[static_cast<std::size_t>(y * width + x)] ? '#' : '.';
        marks.push_back(line);
    }
    return marks;
}

} // namespace

// Groups join through sides only. In "aadd" over "aabd" with combo size 4, the four a's are marked
// while the three d's fall one short.
TEST(ComboPreview, GroupsPoisonAndComboSizeOnSmallGrids)
{
    const struct {
        const char* name;
        std::vector<std::string> grid;
        std::int32_t comboSize;
        std::vector<std::string> marks;
    } cases[] = {
        // The top poison block touches two groups of three and belongs to both, counted in neither; the
        // one below it is reached by no group.
        {"poison in two groups", {"aapbb", "a.p.b", "....."}, 3, {"#####", "#...#", "....."}},
        {"poison between two combos is marked", {"aaapbbb"}, 3, {"#######"}},
        {"poison beside a group below combo size", {"aapbbb"}, 3, {"..####"}},
        {"a group below combo size", {"aab", "bdd"}, 3, {"...", "..."}},
        {"poison counts for no group's size", {"aap", "ppp"}, 3, {"...", "..."}},
        {"poison does not carry a group on", {"apa", "..."}, 2, {"...", "..."}},
        {"kinds do not mix", {"aadd", "aabd"}, 4, {"##..", "##.."}},
        {"empty cells split groups", {"aa.aa"}, 3, {"....."}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(preview(c.grid, c.comboSize), c.marks) << c.name;
}

// The offset is rounded to the nearest whole cell and then wrapped into 0 to length - 1. On a line
// of 6, 5.6 rounds to 6 and wraps to 0, while -0.6 rounds to -1 and wraps to 5.
TEST(ComboPreview, DraggedLineShiftWrapsOntoTheLine)
{
    const struct {
        float offset;
        std::int32_t length;
        std::int32_t shift;
    } cases[] = {
        {0.0f, 6, 0},  {0.4f, 6, 0},  {0.5f, 6, 1},  {1.49f, 6, 1}, {5.6f, 6, 0},
        {-0.4f, 6, 0}, {-0.6f, 6, 5}, {-1.0f, 6, 5}, {-7.0f, 6, 5}, {12.0f, 6, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComboPreview::shiftOf(c.offset, c.length), c.shift) << c.offset;
}
