/*
 * Two grid calculations behind a dragged line's preview: which cells would explode, and how many
 * cells the line has moved. The fill works on an explicit stack, finds a cell at y * width + x,
 * and keeps no state between calls. Poison cells are settled in a second pass, since several
 * groups may touch the same one and a single combo among them is enough to mark it.
 */
#include "game/client/puzzleview/ComboPreview.h"

#include "engine/core/MathUtil.h"

#include <cmath>

namespace qv {

namespace {

// The direction matters: a normal block reaches poison, but poison reaches nothing, so it cannot
// bridge two groups. In the row A A P A with combo size 3 the groups stay at 2 and 1, and nothing
// is marked.
bool joins(BlockKind from, BlockKind to)
{
    if (from == BlockKind::Poison)
        return false;
    return to == BlockKind::Poison || to == from;
}

} // namespace

std::vector<bool> ComboPreview::compute(const std::vector<std::optional<BlockKind>>& kinds, std::int32_t width,
                                        std::int32_t height, std::int32_t comboSize)
{
    const std::size_t cells = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<bool> combo(cells, false);
    if (width <= 0 || height <= 0 || kinds.size() != cells)
        return combo;
    std::vector<std::uint8_t> visited(cells, 0);
    std::vector<std::int32_t> poisonGroups(cells, 0);
    std::vector<std::size_t> members;
    std::vector<std::size_t> stack;
    for (std::size_t start = 0; start < cells; ++start) {
        // A poison block starts no group: it only joins the groups that reach it.
        if (visited[start] || !kinds[start] || kinds[start] == BlockKind::Poison)
            continue;
        members.clear();
        stack.assign(1, start);
        visited[start] = 1;
        std::vector<std::size_t> poisonSeen;
        while (!stack.empty()) {
            const std::size_t cell = stack.back();
            stack.pop_back();
            members.push_back(cell);
            const std::int32_t x = static_cast<std::int32_t>(cell % static_cast<std::size_t>(width));
            const std::int32_t y = static_cast<std::int32_t>(cell / static_cast<std::size_t>(width));
            const std::int32_t neighbours[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& n : neighbours) {
                if (n[0] < 0 || n[0] >= width || n[1] < 0 || n[1] >= height)
                    continue;
                const std::size_t next = static_cast<std::size_t>(n[1]) * static_cast<std::size_t>(width) +
                                         static_cast<std::size_t>(n[0]);
                if (visited[next] || !kinds[next] || !joins(*kinds[cell], *kinds[next]))
                    continue;
                visited[next] = 1;
                // Poison is noted but not stacked, so the fill stops there, and members, whose
                // count is compared with comboSize, leaves it out.
                if (kinds[next] == BlockKind::Poison)
                    poisonSeen.push_back(next);
                else
                    stack.push_back(next);
            }
        }
        // Poison cells are marked visited only for this group; other groups may reach them too.
        for (const std::size_t poison : poisonSeen)
            visited[poison] = 0;
        const bool isCombo = static_cast<std::int32_t>(members.size()) >= comboSize;
        for (const std::size_t member : members)
            combo[member] = isCombo;
        if (isCombo)
            for (const std::size_t poison : poisonSeen)
                ++poisonGroups[poison];
    }
    for (std::size_t cell = 0; cell < cells; ++cell)
        if (kinds[cell] == BlockKind::Poison)
            combo[cell] = poisonGroups[cell] > 0;
    return combo;
}

std::int32_t ComboPreview::shiftOf(float offset, std::int32_t length)
{
    // Neither fmod nor the modulo below has a result for length 0, and a non-finite offset names
    // no cell.
    if (length <= 0 || !std::isfinite(offset))
        return 0;
    const float lengthF = static_cast<float>(length);
    float wrapped = std::fmod(offset, lengthF);
    if (wrapped < 0.0f)
        wrapped += lengthF;
    // With length 5, an offset of -0.3 wraps to 4.7 and rounds to 5, which the modulo below turns
    // into shift 0.
    const float shift = wrapped > 0.0f ? std::floor(wrapped + 0.5f) : std::floor(wrapped);
    return tamsic::util::truncateToInt32(shift) % length;
}

} // namespace qv
