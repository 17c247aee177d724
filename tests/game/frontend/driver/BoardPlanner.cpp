/*
 * Searches for the slide that best serves a goal on a grid of block kinds, at most two slides
 * ahead. readCells copies the live board into plain cells, and the search works only on such
 * copies, so trying a slide never moves a real block. planSlide takes the candidates from
 * allSlides, plays them with applySlide and scores the outcome with nearness, while isGoalMet
 * tells whether it is enough. nearness and target share one scale, so a change to one needs the
 * other changed with it.
 */
#include "BoardPlanner.h"

#include "game/board/BlockElement.h"

#include <algorithm>

namespace qvdriver {

namespace {

constexpr std::int32_t POISON = static_cast<std::int32_t>(qv::BlockKind::Poison);

// How near the cells are to the goal; the goal's own figure when met.
std::int32_t nearness(const BoardCells& cells, const BoardGoal& goal)
{
    // The square scores by its most frequent kind, from 0 to 4: kinds 2, 2, 1 and an empty cell
    // give 2. goal.kind plays no part here. kindAt checks no bounds, so callers must have passed
    // squareFits first.
    if (goal.shape == BoardGoal::Shape::Square) {
        std::int32_t best = 0;
        for (std::int32_t kind = 0; kind <= POISON; ++kind) {
            std::int32_t count = 0;
            for (std::int32_t dy = 0; dy < 2; ++dy)
                for (std::int32_t dx = 0; dx < 2; ++dx)
                    count += cells.kindAt(goal.squareX + dx, goal.squareY + dy) == kind ? 1 : 0;
            best = std::max(best, count);
        }
        return best;
    }
    // Groups by flood fill, as the board joins them: same kind, poison alone.
    std::vector<bool> seen(cells.kinds.size(), false);
    std::int32_t best = 0;
    std::vector<std::int32_t> stack;
    for (std::size_t start = 0; start < cells.kinds.size(); ++start) {
        const std::int32_t kind = cells.kinds[start];
        if (seen[start] || kind < 0 || kind == POISON || (goal.kind != BoardGoal::ANY_KIND && kind != goal.kind))
            continue;
        std::int32_t size = 0;
        bool star = false;
        stack.assign(1, static_cast<std::int32_t>(start));
        // Marked when pushed, not when popped, so a cell with two neighbours in the group is
        // stacked and counted once.
        seen[start] = true;
        while (!stack.empty()) {
            const std::int32_t at = stack.back();
            stack.pop_back();
            ++size;
            star = star || cells.stars[static_cast<std::size_t>(at)];
            const std::int32_t x = at % cells.width;
            const std::int32_t y = at / cells.width;
            const std::int32_t next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& [nx, ny] : next) {
                // Without this, x - 1 at the left edge would index the last cell of the row above
                // and join groups across the edge.
                if (nx < 0 || ny < 0 || nx >= cells.width || ny >= cells.height)
                    continue;
                const auto index = static_cast<std::size_t>(ny * cells.width + nx);
                if (!seen[index] && cells.kinds[index] == kind) {
                    seen[index] = true;
                    stack.push_back(static_cast<std::int32_t>(index));
                }
            }
        }
        // Size counts only up to groupSize, and a wanted star adds a full groupSize. With
        // groupSize 6, four blocks with a star give 4 + 6 = 10 and nine without give 6; target
        // asks for 12, so only a group with both reaches it.
        const std::int32_t value = std::min(size, goal.groupSize) + (goal.withStar && star ? goal.groupSize : 0);
        best = std::max(best, value);
    }
    return best;
}

bool squareFits(const BoardCells& cells, const BoardGoal& goal)
{
    return goal.squareX >= 0 && goal.squareY >= 0 && goal.squareX + 1 < cells.width && goal.squareY + 1 < cells.height;
}

std::int32_t target(const BoardGoal& goal)
{
    if (goal.shape == BoardGoal::Shape::Square)
        return 4;
    return goal.withStar ? 2 * goal.groupSize : goal.groupSize;
}

std::vector<BoardSlide> allSlides(const BoardCells& cells, std::optional<qv::Board::Axis> locked)
{
    std::vector<BoardSlide> slides;
    for (const qv::Board::Axis axis : {qv::Board::Axis::Row, qv::Board::Axis::Column}) {
        if (locked == axis)
            continue;
        const std::int32_t lines = axis == qv::Board::Axis::Row ? cells.height : cells.width;
        const std::int32_t length = axis == qv::Board::Axis::Row ? cells.width : cells.height;
        // Amounts of 0 or the full length would leave the line as it was. A 6 by 6 board with no
        // lock gives 2 * 6 * 5 = 60 slides.
        for (std::int32_t line = 0; line < lines; ++line)
            for (std::int32_t amount = 1; amount < length; ++amount)
                slides.push_back({axis, line, amount});
    }
    return slides;
}

} // namespace

BoardCells readCells(const qv::Board& board)
{
    BoardCells cells;
    cells.width = board.getWidth();
    cells.height = board.getHeight();
    for (std::int32_t y = 0; y < cells.height; ++y) {
        for (std::int32_t x = 0; x < cells.width; ++x) {
            const qv::Board::ElementPtr element = board.getElement(x, y);
            cells.kinds.push_back(element ? static_cast<std::int32_t>(element->getKind()) : -1);
            cells.stars.push_back(element && element->isStar());
        }
    }
    return cells;
}

BoardCells applySlide(const BoardCells& cells, const BoardSlide& slide)
{
    BoardCells moved = cells;
    const bool row = slide.axis == qv::Board::Axis::Row;
    const std::int32_t length = row ? cells.width : cells.height;
    for (std::int32_t i = 0; i < length; ++i) {
        // Cells pushed past the end come back at the start: on a line of 6, an amount of 2 takes
        // cell 5 to (5 + 2) % 6 = 1. Reading from cells and writing to moved keeps a cell from
        // being overwritten before it is read.
        const std::int32_t to = (i + slide.amount) % length;
        const std::int32_t from = row ? slide.line * cells.width + i : i * cells.width + slide.line;
        const std::int32_t into = row ? slide.line * cells.width + to : to * cells.width + slide.line;
        moved.kinds[static_cast<std::size_t>(into)] = cells.kinds[static_cast<std::size_t>(from)];
        moved.stars[static_cast<std::size_t>(into)] = cells.stars[static_cast<std::size_t>(from)];
    }
    return moved;
}

bool isGoalMet(const BoardCells& cells, const BoardGoal& goal)
{
    if (cells.kinds.empty())
        return false;
    if (goal.shape == BoardGoal::Shape::Square)
        return squareFits(cells, goal) && cells.kindAt(goal.squareX, goal.squareY) >= 0 && nearness(cells, goal) == 4;
    return nearness(cells, goal) >= target(goal);
}

std::int32_t countKind(const BoardCells& cells, std::int32_t kind)
{
    return static_cast<std::int32_t>(std::count(cells.kinds.begin(), cells.kinds.end(), kind));
}

std::optional<BoardSlide> planSlide(const BoardCells& cells, const BoardGoal& goal, std::optional<qv::Board::Axis> locked,
                                    std::uint32_t variety)
{
    // Leaving on a square that is off the board also keeps nearness below from reading outside the
    // cells.
    if (isGoalMet(cells, goal) || (goal.shape == BoardGoal::Shape::Square && !squareFits(cells, goal)))
        return std::nullopt;
    const std::vector<BoardSlide> slides = allSlides(cells, locked);
    if (slides.empty())
        return std::nullopt;
    std::vector<BoardSlide> best;
    std::int32_t bestNearness = -1;
    for (const BoardSlide& first : slides) {
        const BoardCells once = applySlide(cells, first);
        if (isGoalMet(once, goal))
            return first;
        // Two slides that reach the goal count above every one that only comes near it.
        std::int32_t reach = nearness(once, goal);
        for (const BoardSlide& second : slides) {
            // Two slides of one line add up to a single slide of it or to none, and the single
            // ones get their own turn as first.
            if (second.axis == first.axis && second.line == first.line)
                continue;
            const BoardCells twice = applySlide(once, second);
            reach = std::max(reach, isGoalMet(twice, goal) ? target(goal) + 1 : nearness(twice, goal));
        }
        if (reach > bestNearness) {
            bestNearness = reach;
            best.clear();
        }
        if (reach == bestNearness)
            best.push_back(first);
    }
    // best is not empty here: slides has entries, and every reach is at least 0, above the
    // starting -1.
    return best[variety % best.size()];
}

} // namespace qvdriver
