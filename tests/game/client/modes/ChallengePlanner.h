#pragma once

#include "game/board/Board.h"
#include "game/host/match/DPCMission.h"
#include "support/BoardMoves.h"

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

// A quick player's choice of his next move on the dead-puzzler challenge's board: he sees every way of
// one or two slides at once and picks the explosion that does most for the mission, judged on the
// blocks the slides bring together (what falls in after an explosion, and so a chain, he cannot
// foresee).
namespace clientmodetest {

// One group the explosion would take: its kind, its blocks, its full lines and its stars.
struct PlannedCombo {
    std::int32_t kind = 0;
    std::int32_t size = 0;
    std::int32_t lines = 0;
    std::int32_t stars = 0;
};

// What the player knows of the mission: what it asks, and what his explosions did for it so far.
struct MissionView {
    std::int32_t type = 0;
    std::int32_t value = 0;
    std::int32_t kind = qv::DPC_NO_RESOURCE;
    bool plainComboSeen = false;
    bool lineComboSeen = false;
    // Own explosions in a row that held the value in combos.
    std::int32_t inARow = 0;
};

// The board's kinds (-1 empty) and stars, which slides move as the board does.
class PlanGrid {
public:
    explicit PlanGrid(const qv::Board& board) : m_width(board.getWidth()), m_height(board.getHeight())
    {
        for (std::int32_t y = 0; y < m_height; ++y)
            for (std::int32_t x = 0; x < m_width; ++x) {
                const auto element = board.getElement(x, y);
                m_kinds.push_back(element ? qv::toWire(element->getKind()) : EMPTY);
                m_stars.push_back(element && element->isStar());
            }
    }

    void slide(const testsupport::LineSlide& s)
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

    // Every group of one resource kind of at least the size, joined left, right, up and down, with the
    // full lines the board would count for it: a whole row (or, without one, a whole column) of it,
    // each line beside which holds none or all of its kind.
    std::vector<PlannedCombo> combos(std::int32_t size) const
    {
        std::vector<PlannedCombo> out;
        std::vector<bool> seen(m_kinds.size(), false);
        for (std::size_t start = 0; start < m_kinds.size(); ++start) {
            if (seen[start] || !isResource(m_kinds[start]))
                continue;
            std::vector<std::size_t> members;
            std::vector<std::size_t> open{start};
            seen[start] = true;
            while (!open.empty()) {
                const std::size_t at = open.back();
                open.pop_back();
                members.push_back(at);
                const auto x = static_cast<std::int32_t>(at % static_cast<std::size_t>(m_width));
                const auto y = static_cast<std::int32_t>(at / static_cast<std::size_t>(m_width));
                const std::int32_t next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
                for (const auto& [nx, ny] : next) {
                    if (nx < 0 || ny < 0 || nx >= m_width || ny >= m_height)
                        continue;
                    const std::size_t n = index(nx, ny);
                    if (!seen[n] && m_kinds[n] == m_kinds[start]) {
                        seen[n] = true;
                        open.push_back(n);
                    }
                }
            }
            if (static_cast<std::int32_t>(members.size()) < size)
                continue;
            PlannedCombo combo{.kind = m_kinds[start], .size = static_cast<std::int32_t>(members.size())};
            for (const std::size_t member : members)
                combo.stars += m_stars[member] ? 1 : 0;
            combo.lines = fullLines(members, combo.kind, true);
            if (combo.lines == 0)
                combo.lines = fullLines(members, combo.kind, false);
            out.push_back(combo);
        }
        return out;
    }

    std::int32_t countOf(std::int32_t kind) const
    {
        return static_cast<std::int32_t>(std::count(m_kinds.begin(), m_kinds.end(), kind));
    }
    std::int32_t stars() const { return static_cast<std::int32_t>(std::count(m_stars.begin(), m_stars.end(), true)); }
    std::int32_t width() const { return m_width; }
    std::int32_t height() const { return m_height; }

private:
    static constexpr std::int32_t EMPTY = -1;
    static bool isResource(std::int32_t kind) { return kind >= 0 && kind < qv::toWire(qv::BlockKind::Poison); }
    std::size_t index(std::int32_t x, std::int32_t y) const
    {
        return static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width);
    }
    std::int32_t kindsIn(bool row, std::int32_t line, std::int32_t kind) const
    {
        std::int32_t n = 0;
        for (std::int32_t i = 0; i < (row ? m_width : m_height); ++i)
            n += m_kinds[row ? index(i, line) : index(line, i)] == kind ? 1 : 0;
        return n;
    }
    std::int32_t fullLines(const std::vector<std::size_t>& members, std::int32_t kind, bool rows) const
    {
        const std::int32_t lines = rows ? m_height : m_width;
        const std::int32_t length = rows ? m_width : m_height;
        std::int32_t found = 0;
        for (std::int32_t line = 0; line < lines; ++line) {
            std::int32_t in = 0;
            for (const std::size_t member : members) {
                const auto x = static_cast<std::int32_t>(member % static_cast<std::size_t>(m_width));
                const auto y = static_cast<std::int32_t>(member / static_cast<std::size_t>(m_width));
                in += (rows ? y : x) == line ? 1 : 0;
            }
            if (in != length)
                continue;
            const std::int32_t before = line > 0 ? kindsIn(rows, line - 1, kind) : 0;
            const std::int32_t after = line < lines - 1 ? kindsIn(rows, line + 1, kind) : 0;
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

// How much an explosion of these combos does for the mission: a whole task done scores above every
// step towards one, a step above a mere explosion, which at least brings new blocks.
inline double missionScore(const MissionView& mission, const std::vector<PlannedCombo>& combos, const PlanGrid& after)
{
    constexpr double DONE = 1000.0;
    std::int32_t lines = 0;
    std::int32_t blocks = 0;
    std::int32_t ofKind = 0;
    std::int32_t others = 0;
    std::int32_t stars = 0;
    std::set<std::int32_t> kinds;
    for (const PlannedCombo& combo : combos) {
        lines += combo.lines;
        blocks += combo.size;
        stars += combo.stars;
        kinds.insert(combo.kind);
        if (combo.kind == mission.kind)
            ofKind += combo.size;
        else
            ++others;
    }
    const auto count = static_cast<double>(combos.size());
    const auto onlyBoth = [&](std::int32_t a, std::int32_t b) {
        const double wanted = (kinds.contains(a) ? 1.0 : 0.0) + (kinds.contains(b) ? 1.0 : 0.0);
        const double unwanted = static_cast<double>(kinds.size()) - wanted;
        return wanted == 2.0 && unwanted == 0.0 ? DONE : wanted - 2.0 * unwanted;
    };
    switch (mission.type) {
    case qv::DPCMT_RANDOM_LINE_COMBO:
        return 10.0 * lines + count;
    case qv::DPCMT_RANDOM_COMBO:
    case qv::DPCMT_RANDOM_CHAIN_COMBO:
    case qv::DPCMT_MULTIPLE_CHAINS_IN_A_ROW:
        return count;
    case qv::DPCMT_SIZED_COMBO:
    case qv::DPCMT_MULTIPLE_COMBOS_IN_A_ROW:
        return count >= mission.value ? DONE + count : count;
    case qv::DPCMT_ALL_BLOCK_TYPES:
    case qv::DPCMT_RANDOM_ALL_BLOCK_TYPES:
        return kinds.size() == 4 ? DONE : static_cast<double>(kinds.size());
    case qv::DPCMT_SKULLS_AND_BONES:
        return onlyBoth(qv::toWire(qv::BlockKind::Defense), qv::toWire(qv::BlockKind::Boost));
    case qv::DPCMT_BATS_AND_CASKETS:
        return onlyBoth(qv::toWire(qv::BlockKind::Attack), qv::toWire(qv::BlockKind::Disrupt));
    case qv::DPCMT_ONE_OF_EACH: {
        double score = count;
        for (const PlannedCombo& combo : combos)
            if ((combo.lines > 0 && !mission.lineComboSeen) || (combo.lines == 0 && !mission.plainComboSeen))
                score += 10.0;
        return score;
    }
    case qv::DPCMT_ALL_BLOCKS_OF_ONE_TYPE:
    case qv::DPCMT_ALL_POISON_BLOCKS:
        return ofKind > 0 && after.countOf(mission.kind) == ofKind ? DONE : static_cast<double>(ofKind);
    case qv::DPCMT_ALL_STARS:
        return stars > 0 && stars == after.stars() ? DONE : 10.0 * stars + count;
    case qv::DPCMT_RANDOM_BLOCKS_OF_ONE_TYPE:
        return static_cast<double>(ofKind);
    case qv::DPCMT_SIZED_COMBO_OF_ONE_TYPE:
        return others == 0 && ofKind > 0 && count >= mission.value ? DONE : (ofKind > 0 ? 1.0 : 0.0) - others;
    case qv::DPCMT_RANDOM_EXACT_NUM_BLOCKS:
        return blocks == mission.value ? DONE : -static_cast<double>(std::abs(blocks - mission.value));
    default:
        return count;
    }
}

// The slides, none to two, whose explosion scores best; fewer slides first among equals. None when no
// way of two slides brings a combo together.
inline std::optional<std::vector<testsupport::LineSlide>> planMove(const qv::Board& board, const MissionView& mission)
{
    const PlanGrid start(board);
    const std::int32_t size = board.getNumElementsToCombo();
    std::vector<testsupport::LineSlide> slides;
    const auto add = [&](bool isRow, std::int32_t lines, std::int32_t length) {
        for (std::int32_t line = 0; line < lines; ++line)
            for (std::int32_t amount = 1; amount < length; ++amount)
                slides.push_back({isRow, line, amount <= length / 2 ? amount : amount - length});
    };
    add(true, start.height(), start.width());
    add(false, start.width(), start.height());

    std::optional<std::vector<testsupport::LineSlide>> best;
    double bestScore = 0.0;
    const auto consider = [&](const PlanGrid& grid, std::vector<testsupport::LineSlide> way) {
        const std::vector<PlannedCombo> combos = grid.combos(size);
        if (combos.empty())
            return;
        const double score = missionScore(mission, combos, grid) - 0.01 * static_cast<double>(way.size());
        if (!best || score > bestScore) {
            best = std::move(way);
            bestScore = score;
        }
    };
    consider(start, {});
    for (const testsupport::LineSlide& first : slides) {
        PlanGrid one = start;
        one.slide(first);
        consider(one, {first});
        for (const testsupport::LineSlide& second : slides) {
            PlanGrid two = one;
            two.slide(second);
            consider(two, {first, second});
        }
    }
    return best;
}

} // namespace clientmodetest
