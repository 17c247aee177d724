#pragma once

#include "game/board/BlockElement.h"
#include "game/board/Board.h"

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

// The kinds of a board's cells (-1 empty), which slides rotate as the board does.
class KindGrid {
public:
    static constexpr std::int32_t EMPTY = -1;

    explicit KindGrid(const qv::Board& board) : m_width(board.getWidth()), m_height(board.getHeight())
    {
        for (std::int32_t y = 0; y < m_height; ++y)
            for (std::int32_t x = 0; x < m_width; ++x) {
                const auto element = board.getElement(x, y);
                m_kinds.push_back(element ? qv::toWire(element->getKind()) : EMPTY);
            }
    }

    std::int32_t at(std::int32_t x, std::int32_t y) const { return m_kinds[index(x, y)]; }

    void slide(const LineSlide& s)
    {
        const std::int32_t length = s.isRow ? m_width : m_height;
        std::vector<std::int32_t> line;
        for (std::int32_t i = 0; i < length; ++i)
            line.push_back(s.isRow ? at(i, s.index) : at(s.index, i));
        for (std::int32_t i = 0; i < length; ++i) {
            const std::int32_t to = ((i + s.amount) % length + length) % length;
            m_kinds[s.isRow ? index(to, s.index) : index(s.index, to)] = line[static_cast<std::size_t>(i)];
        }
    }

    // Some group of one resource kind, joined left, right, up and down, reaches the size.
    bool hasGroupOf(std::int32_t size) const
    {
        std::vector<bool> seen(m_kinds.size(), false);
        for (std::size_t start = 0; start < m_kinds.size(); ++start) {
            if (seen[start] || !isResource(m_kinds[start]))
                continue;
            std::int32_t count = 0;
            std::vector<std::size_t> open{start};
            seen[start] = true;
            while (!open.empty()) {
                const std::size_t cell = open.back();
                open.pop_back();
                ++count;
                const auto x = static_cast<std::int32_t>(cell % static_cast<std::size_t>(m_width));
                const auto y = static_cast<std::int32_t>(cell / static_cast<std::size_t>(m_width));
                const std::int32_t neighbours[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
                for (const auto& [nx, ny] : neighbours) {
                    if (nx < 0 || ny < 0 || nx >= m_width || ny >= m_height)
                        continue;
                    const std::size_t next = index(nx, ny);
                    if (!seen[next] && m_kinds[next] == m_kinds[start]) {
                        seen[next] = true;
                        open.push_back(next);
                    }
                }
            }
            if (count >= size)
                return true;
        }
        return false;
    }

    // The two by two cells from (x, y) hold one resource kind.
    bool isSquareOfOneKind(std::int32_t x, std::int32_t y) const
    {
        const std::int32_t kind = at(x, y);
        return isResource(kind) && at(x + 1, y) == kind && at(x, y + 1) == kind && at(x + 1, y + 1) == kind;
    }

    std::int32_t width() const { return m_width; }
    std::int32_t height() const { return m_height; }
    bool operator==(const KindGrid&) const = default;

private:
    static bool isResource(std::int32_t kind) { return kind >= 0 && kind < qv::toWire(qv::BlockKind::Poison); }
    std::size_t index(std::int32_t x, std::int32_t y) const
    {
        return static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width);
    }

    std::int32_t m_width;
    std::int32_t m_height;
    std::vector<std::int32_t> m_kinds;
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
