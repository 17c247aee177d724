#pragma once

#include "game/board/BlockElement.h"
#include "game/board/Board.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

// Planning slides on a copy of a board's kinds, for tests that must play a seeded board towards a
// goal (a combo, a complete star region) through the real controls.
namespace testsupport {

// One slide of a whole line: positive amounts move right (rows) or down (columns).
struct LineSlide {
    bool isRow = true;
    std::int32_t index = 0;
    std::int32_t amount = 0;

    bool operator==(const LineSlide&) const = default;
};

// The kinds of a board's cells (-1 empty) and their stars, which slides move as the board does.
class KindGrid {
public:
    static constexpr std::int32_t EMPTY = -1;

    struct Cell {
        std::int32_t x = 0;
        std::int32_t y = 0;
    };

    // Cells of one resource kind joined left, right, up and down.
    struct Group {
        std::int32_t kind = EMPTY;
        std::vector<Cell> cells;
    };

    explicit KindGrid(const qv::Board& board) : m_width(board.getWidth()), m_height(board.getHeight())
    {
        for (std::int32_t y = 0; y < m_height; ++y)
            for (std::int32_t x = 0; x < m_width; ++x) {
                const auto element = board.getElement(x, y);
                m_kinds.push_back(element ? qv::toWire(element->getKind()) : EMPTY);
                m_stars.push_back(element && element->isStar());
            }
    }

    std::int32_t at(std::int32_t x, std::int32_t y) const { return m_kinds[index(x, y)]; }

    void slide(const LineSlide& s)
    {
        const std::int32_t length = s.isRow ? m_width : m_height;
        const auto cell = [&](std::int32_t i) { return s.isRow ? index(i, s.index) : index(s.index, i); };
        std::vector<std::int32_t> kinds;
        std::vector<bool> stars;
        for (std::int32_t i = 0; i < length; ++i) {
            kinds.push_back(m_kinds[cell(i)]);
            stars.push_back(m_stars[cell(i)]);
        }
        for (std::int32_t i = 0; i < length; ++i) {
            const std::int32_t to = ((i + s.amount) % length + length) % length;
            m_kinds[cell(to)] = kinds[static_cast<std::size_t>(i)];
            m_stars[cell(to)] = stars[static_cast<std::size_t>(i)];
        }
    }

    // Every group of one resource kind that reaches the size.
    std::vector<Group> groups(std::int32_t size) const
    {
        std::vector<Group> out;
        std::vector<bool> seen(m_kinds.size(), false);
        for (std::int32_t y = 0; y < m_height; ++y)
            for (std::int32_t x = 0; x < m_width; ++x) {
                if (seen[index(x, y)] || !isResource(at(x, y)))
                    continue;
                Group group = floodFrom({x, y}, seen);
                if (static_cast<std::int32_t>(group.cells.size()) >= size)
                    out.push_back(std::move(group));
            }
        return out;
    }

    // Some group of one resource kind reaches the size.
    bool hasGroupOf(std::int32_t size) const { return !groups(size).empty(); }

    // The full lines the board counts for the group: each whole row of it (or, without one, each whole
    // column) beside which every line holds none or all of its kind.
    std::int32_t fullLines(const Group& group) const
    {
        const std::int32_t rows = fullLines(group, true);
        return rows > 0 ? rows : fullLines(group, false);
    }

    std::int32_t starsIn(const Group& group) const
    {
        return static_cast<std::int32_t>(
            std::count_if(group.cells.begin(), group.cells.end(), [&](const Cell& c) { return isStar(c.x, c.y); }));
    }

    // The two by two cells from (x, y) hold one resource kind.
    bool isSquareOfOneKind(std::int32_t x, std::int32_t y) const
    {
        const std::int32_t kind = at(x, y);
        return isResource(kind) && at(x + 1, y) == kind && at(x, y + 1) == kind && at(x + 1, y + 1) == kind;
    }

    bool isStar(std::int32_t x, std::int32_t y) const { return m_stars[index(x, y)]; }
    std::int32_t countOf(std::int32_t kind) const
    {
        return static_cast<std::int32_t>(std::count(m_kinds.begin(), m_kinds.end(), kind));
    }
    std::int32_t stars() const { return static_cast<std::int32_t>(std::count(m_stars.begin(), m_stars.end(), true)); }
    std::int32_t width() const { return m_width; }
    std::int32_t height() const { return m_height; }
    bool operator==(const KindGrid&) const = default;

private:
    static bool isResource(std::int32_t kind) { return kind >= 0 && kind < qv::toWire(qv::BlockKind::Poison); }
    std::size_t index(std::int32_t x, std::int32_t y) const
    {
        return static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width);
    }

    Group floodFrom(Cell start, std::vector<bool>& seen) const
    {
        Group group{.kind = at(start.x, start.y), .cells = {}};
        std::vector<Cell> open{start};
        seen[index(start.x, start.y)] = true;
        while (!open.empty()) {
            const Cell cell = open.back();
            open.pop_back();
            group.cells.push_back(cell);
            const Cell neighbours[4] = {{cell.x - 1, cell.y}, {cell.x + 1, cell.y}, {cell.x, cell.y - 1}, {cell.x, cell.y + 1}};
            for (const Cell& next : neighbours) {
                if (next.x < 0 || next.y < 0 || next.x >= m_width || next.y >= m_height)
                    continue;
                if (!seen[index(next.x, next.y)] && at(next.x, next.y) == group.kind) {
                    seen[index(next.x, next.y)] = true;
                    open.push_back(next);
                }
            }
        }
        return group;
    }

    std::int32_t kindsIn(bool row, std::int32_t line, std::int32_t kind) const
    {
        std::int32_t n = 0;
        for (std::int32_t i = 0; i < (row ? m_width : m_height); ++i)
            n += (row ? at(i, line) : at(line, i)) == kind ? 1 : 0;
        return n;
    }

    std::int32_t fullLines(const Group& group, bool rows) const
    {
        const std::int32_t lines = rows ? m_height : m_width;
        const std::int32_t length = rows ? m_width : m_height;
        std::int32_t found = 0;
        for (std::int32_t line = 0; line < lines; ++line) {
            const auto in = std::count_if(
                group.cells.begin(), group.cells.end(), [&](const Cell& c) { return (rows ? c.y : c.x) == line; });
            if (in != length)
                continue;
            const std::int32_t before = line > 0 ? kindsIn(rows, line - 1, group.kind) : 0;
            const std::int32_t after = line < lines - 1 ? kindsIn(rows, line + 1, group.kind) : 0;
            if ((before == 0 || before == length) && (after == 0 || after == length))
                ++found;
        }
        return found;
    }

    std::int32_t m_width;
    std::int32_t m_height;
    std::vector<std::int32_t> m_kinds;
    std::vector<bool> m_stars;
};

// Every distinct slide along the axes allowed, each by its shortest way round: 1, 2, 3, -2, -1 on a
// line of six.
inline std::vector<LineSlide> allSlides(const KindGrid& grid, bool rows, bool columns)
{
    std::vector<LineSlide> slides;
    const auto add = [&](bool isRow, std::int32_t lines, std::int32_t length) {
        for (std::int32_t line = 0; line < lines; ++line)
            for (std::int32_t amount = 1; amount < length; ++amount)
                slides.push_back({isRow, line, amount <= length / 2 ? amount : amount - length});
    };
    if (rows)
        add(true, grid.height(), grid.width());
    if (columns)
        add(false, grid.width(), grid.height());
    return slides;
}

// The first slide along the allowed axes after which the board holds a combo of its size.
inline std::optional<LineSlide> findComboSlide(const qv::Board& board, bool rows = true, bool columns = true)
{
    const KindGrid grid(board);
    for (const LineSlide& s : allSlides(grid, rows, columns)) {
        KindGrid next = grid;
        next.slide(s);
        if (next.hasGroupOf(board.getNumElementsToCombo()))
            return s;
    }
    return std::nullopt;
}

// The fewest slides, one or two, after which the board holds a combo of its size: a seeded board may
// hold none a single slide away.
inline std::optional<std::vector<LineSlide>> findComboSlides(const qv::Board& board, bool rows = true, bool columns = true)
{
    if (const std::optional<LineSlide> one = findComboSlide(board, rows, columns))
        return std::vector<LineSlide>{*one};
    const KindGrid grid(board);
    for (const LineSlide& first : allSlides(grid, rows, columns)) {
        KindGrid after = grid;
        after.slide(first);
        for (const LineSlide& second : allSlides(after, rows, columns)) {
            KindGrid next = after;
            next.slide(second);
            if (next.hasGroupOf(board.getNumElementsToCombo()))
                return std::vector<LineSlide>{first, second};
        }
    }
    return std::nullopt;
}

// The fewest slides (up to maxSlides) that gather one kind in the two by two cells from (x, y);
// none when there are no such slides.
inline std::optional<std::vector<LineSlide>> findSquareSlides(
    const qv::Board& board, std::int32_t x, std::int32_t y, std::int32_t maxSlides = 3)
{
    struct Search {
        std::int32_t x;
        std::int32_t y;
        std::vector<LineSlide> path;

        bool run(const KindGrid& grid, std::int32_t depth)
        {
            if (grid.isSquareOfOneKind(x, y))
                return true;
            if (depth == 0)
                return false;
            for (const LineSlide& s : allSlides(grid, true, true)) {
                KindGrid next = grid;
                next.slide(s);
                path.push_back(s);
                if (run(next, depth - 1))
                    return true;
                path.pop_back();
            }
            return false;
        }
    };
    const KindGrid grid(board);
    for (std::int32_t depth = 0; depth <= maxSlides; ++depth) {
        Search search{x, y, {}};
        if (search.run(grid, depth))
            return search.path;
    }
    return std::nullopt;
}

} // namespace testsupport
