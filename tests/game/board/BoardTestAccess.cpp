/*
 * Gives tests direct access to a board's grid, groups, id counter and kind sequence, and records
 * its signals as text. Text rows go in through layout and come back out through rows in the same
 * notation, so arrangements can be compared as strings. Between the two, settle drives the board
 * with update until it goes idle.
 */
#include "BoardTestAccess.h"

#include <optional>
#include <stdexcept>

namespace qv {

// The height is checked before the board is touched. A wrong row width or an unknown character is
// noticed only on reaching it, when the board has already been reset and earlier cells placed. Ids
// go to non-empty cells in row order, continuing the board's counter.
void BoardTestAccess::layout(Board& board, const std::vector<std::string>& rows, Board::LonePoison lonePoison)
{
    if (static_cast<std::int32_t>(rows.size()) != board.getHeight())
        throw std::invalid_argument("layout height");
    board.reset();
    setKindSequence(board, {BlockKind::Attack, BlockKind::Defense, BlockKind::Boost, BlockKind::Disrupt});
    for (std::int32_t y = 0; y < board.getHeight(); ++y) {
        const std::string& row = rows[static_cast<std::size_t>(y)];
        if (static_cast<std::int32_t>(row.size()) != board.getWidth())
            throw std::invalid_argument("layout width");
        for (std::int32_t x = 0; x < board.getWidth(); ++x) {
            const char c = row[static_cast<std::size_t>(x)];
            if (c == '.')
                continue;
            // P needs its own branch because it is no digit: P minus 0 is 32, which toBlockKind
            // refuses.
            const std::optional<BlockKind> kind = c == 'P' ? BlockKind::Poison : toBlockKind(c - '0');
            if (!kind)
                throw std::invalid_argument("layout kind");
            // Each block starts in a group of its own, and the same element is entered in the
            // group, the group list and the grid so that all three agree.
            auto group = std::make_shared<BlockGroup>();
            auto element = std::make_shared<BlockElement>(group, board.m_nextElementId++, x, y, *kind);
            group->push_back(element);
            board.m_groups.push_back(group);
            board.m_grid[board.cellIndex(x, y)] = element;
        }
    }
    // Runs once every cell is in place, because grouping depends on the neighbours.
    board.updateGroups(lonePoison);
}

// Rewinding the index makes the next block drawn from the sequence take its first kind.
void BoardTestAccess::setKindSequence(Board& board, std::vector<BlockKind> kinds)
{
    board.m_kindSequence = std::move(kinds);
    board.m_kindIndex = 0;
}

std::vector<std::string> BoardTestAccess::rows(const Board& board)
{
    std::vector<std::string> result;
    for (std::int32_t y = 0; y < board.getHeight(); ++y) {
        std::string row;
        for (std::int32_t x = 0; x < board.getWidth(); ++x) {
            const auto element = board.getElement(x, y);
            // Reverses the notation layout reads, so a boost block, wire value 2, becomes the
            // character 2.
            row += !element ? '.' : element->getKind() == BlockKind::Poison ? 'P' : static_cast<char>('0' + toWire(element->getKind()));
        }
        result.push_back(row);
    }
    return result;
}

// The limit keeps a board that never goes idle from hanging the test. At 0.016 s a step, the
// default 10000 steps cover 160 s of board time. A result equal to maxSteps can mean the board is
// still active.
int BoardTestAccess::settle(Board& board, int maxSteps)
{
    int steps = 0;
    while (board.isActive() && steps < maxSteps) {
        board.update(0.016f);
        ++steps;
    }
    return steps;
}

// Empty cells are skipped, so an empty board counts as consistent.
bool BoardTestAccess::positionsConsistent(const Board& board)
{
    for (std::int32_t y = 0; y < board.getHeight(); ++y)
        for (std::int32_t x = 0; x < board.getWidth(); ++x)
            if (const auto e = board.getElement(x, y); e && (e->getX() != x || e->getY() != y))
                return false;
    return true;
}

BoardEvents::BoardEvents(Board& board)
{
    // The slots keep this pointer, so the recorder must stay at the same address while it is
    // connected.
    const auto add = [this](std::string line) { lines.push_back(std::move(line)); };
    m_connections.push_back(board.elementAdded.connect(
        [add](const Board::ElementPtr& e) { add("added " + std::to_string(e->getId())); }));
    m_connections.push_back(board.elementRemoved.connect(
        [add](const Board::ElementPtr& e) { add("removed " + std::to_string(e->getId())); }));
    m_connections.push_back(board.elementLanded.connect(
        [add](const Board::ElementPtr& e) { add("landed " + std::to_string(e->getId())); }));
    m_connections.push_back(board.elementFalling.connect([add](const Board::ElementPtr& e, std::int32_t d) {
        add("falling " + std::to_string(e->getId()) + " " + std::to_string(d));
    }));
    m_connections.push_back(board.starRegionAdded.connect([add](std::int32_t x, std::int32_t y) {
        add("regionAdded " + std::to_string(x) + " " + std::to_string(y));
    }));
    m_connections.push_back(board.starRegionCompleted.connect([add](std::int32_t x, std::int32_t y, std::int32_t c) {
        add("regionCompleted " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(c));
    }));
    m_connections.push_back(board.starAdded.connect([add]() { add("starAdded"); }));
    m_connections.push_back(
        board.starRemoved.connect([add](std::int32_t id) { add("starRemoved " + std::to_string(id)); }));
    // The text line holds only the number of combos; the combos themselves are kept in explosions,
    // at the index of that explosion.
    m_connections.push_back(board.combosExploded.connect([this, add](const Board::ComboList& combos, std::int32_t chain) {
        explosions.push_back(combos);
        add("exploded " + std::to_string(combos.size()) + " chain " + std::to_string(chain));
    }));
    m_connections.push_back(board.chainFinished.connect([this, add](const Board::ChainWaves& waves, std::int32_t chain) {
        finishedChains.push_back(waves);
        add("chainFinished " + std::to_string(waves.size()) + " chain " + std::to_string(chain));
    }));
}

} // namespace qv
