/*
 * Runs the puzzle board: filling, sliding lines, grouping equal neighbours, exploding large
 * groups, falls, refills and stars. update() works on a timed fill first, else on a slide, else on
 * a fall. An explosion leaves holes, blocks fall until nothing moves, and settle() then either
 * starts a chain explosion or asks for a refill. Combos are read from m_groups, which
 * updateGroups() has to rebuild from m_grid after blocks have moved. Kinds come from a sequence
 * drawn from m_seed, so boards with the same seed and the same moves stay alike.
 */
#include "game/board/Board.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace qv {

using tamsic::util::log;
using tamsic::util::LogLevel;

namespace {

// The kinds a fill draws from: poison is dropped on a board, never drawn.
constexpr std::array<BlockKind, 4> DRAWN_KINDS = {
    BlockKind::Attack, BlockKind::Defense, BlockKind::Boost, BlockKind::Disrupt};
constexpr auto DRAWN_KIND_COUNT = static_cast<std::int32_t>(DRAWN_KINDS.size());

// Both sides size the grid, so a value outside 1 to MAX_SIDE is replaced before anything is
// allocated.
std::int32_t checkedSide(const char* name, std::int32_t value, std::int32_t fallback)
{
    if (value >= 1 && value <= Board::MAX_SIDE)
        return value;
    log(LogLevel::Warning, "Board::Board() - invalid ", name, ": ", value, ", using default: ", fallback);
    return fallback;
}

float checkedPositive(const char* name, float value, float minimum, float maximum, float fallback)
{
    // Zero is tested apart from the minimum because the star duration passes a minimum of 0, which
    // alone would let a zero through.
    if (std::isfinite(value) && value >= minimum && value > 0.0f && value <= maximum)
        return value;
    log(LogLevel::Warning, "Board::Board() - invalid ", name, ": ", value, ", using default: ", fallback);
    return fallback;
}

// Region cells in the order their choice is shuffled. One table for the whole process: each shuffle
// starts from the order the previous one left.
std::array<std::pair<std::int32_t, std::int32_t>, 4> g_starRegionOffsets{{{0, 0}, {1, 0}, {0, 1}, {1, 1}}};

// A Fisher-Yates shuffle run upwards: i = 1 swaps with slot 0 or 1, and i = 3 with one of the
// slots 0 to 3.
void shuffleStarRegionOffsets()
{
    for (std::size_t i = 1; i < g_starRegionOffsets.size(); ++i) {
        const std::size_t j = static_cast<std::size_t>(tamsic::util::cRandom()) % (i + 1);
        std::swap(g_starRegionOffsets[i], g_starRegionOffsets[j]);
    }
}

void removeFromGroup(const Board::ElementPtr& element)
{
    const Board::GroupPtr group = element->getGroup();
    if (!group)
        return;
    const auto it = std::find(group->begin(), group->end(), element);
    if (it != group->end())
        group->erase(it);
}

} // namespace

// Poison matches nothing, not even other poison, so each poison block starts in a group of its
// own.
bool matchSameKind(const Board&, const BlockElement& element, const BlockElement& neighbour)
{
    return neighbour.getKind() == element.getKind() && element.getKind() != BlockKind::Poison
        && neighbour.getKind() != BlockKind::Poison;
}

// Lets a walk step from an ordinary block onto poison but not onwards from it. The size test keeps
// out poison that has already joined another group, whose size is then above 1.
bool matchSameKindOrLonePoison(const Board& board, const BlockElement& element, const BlockElement& neighbour)
{
    if (matchSameKind(board, element, neighbour))
        return true;
    if (element.getKind() == BlockKind::Poison || neighbour.getKind() != BlockKind::Poison)
        return false;
    const Board::GroupPtr group = neighbour.getGroup();
    return group && group->size() == 1;
}

Board::Board(const BoardSettings& settings)
    : m_width(checkedSide("width", settings.width, BoardSettings{}.width))
    , m_height(checkedSide("height", settings.height, BoardSettings{}.height))
    , m_numElementsToCombo(settings.numElementsToCombo)
    , m_moveStepTime(settings.moveStepTime)
    , m_fallSpeed(checkedPositive(
          "fall speed", settings.fallSpeed, MIN_FALL_SPEED, MAX_FALL_SPEED, BoardSettings{}.fallSpeed))
    , m_starElementDuration(checkedPositive("star duration", settings.starElementDuration, 0.0f,
          PERMANENT_STAR_DURATION, BoardSettings{}.starElementDuration))
    , m_isServer(settings.isServer)
    , m_chainsEnabled(settings.chainsEnabled)
{
    // At least 1 is needed: with a threshold of 0 an emptied group would count as a combo, and
    // front() would be called on it.
    if (m_numElementsToCombo < 1) {
        log(LogLevel::Warning, "Board::Board() - invalid number of elements to combo: ", settings.numElementsToCombo,
            ", using default: ", BoardSettings{}.numElementsToCombo);
        m_numElementsToCombo = BoardSettings{}.numElementsToCombo;
    }
    // A slide step that never comes would leave the board moving for ever.
    if (!std::isfinite(m_moveStepTime) || m_moveStepTime < 0.0f) {
        log(LogLevel::Warning, "Board::Board() - invalid move step time: ", settings.moveStepTime, ", using: 0");
        m_moveStepTime = 0.0f;
    }
    const std::size_t cells = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
    m_grid.resize(cells);
    m_visited.resize(cells);
    reset();
}

// On a client this still emits elementRemoved for the blocks left, so connected slots run during
// destruction.
Board::~Board() { clear(); }

void Board::clear()
{
    for (ElementPtr& cell : m_grid) {
        if (!cell)
            continue;
        // The cell is emptied before the signal goes out, so a slot that looks at the board no
        // longer finds the element there.
        const ElementPtr element = std::move(cell);
        cell.reset();
        if (!m_isServer)
            elementRemoved.emit(element);
    }
    m_groups.clear();
    m_spawnedGroups.clear();
}

void Board::reset()
{
    clear();
    m_slide = {};
    m_fall = {};
    m_chain = {};
    // y grows downwards, so the fill starts in the bottom right corner and works its way up.
    m_fill = {.cursorX = m_width - 1, .cursorY = m_height - 1};
    // From here until generateKindSequence() runs no block may be spawned: spawnElement() takes a
    // remainder by the length of this sequence.
    m_kindSequence.clear();
    m_kindIndex = 0;
    m_starRegionX = -1;
    m_starRegionY = -1;
    m_poisonPending = false;
}

// ---- filling ----

void Board::generateKindSequence()
{
    // Seeding right before the draws makes the sequence follow from m_seed alone. The draws are
    // appended, so reset() has to have emptied the sequence first.
    tamsic::util::seedRandom(m_seed);
    m_kindSequence.reserve(KIND_SEQUENCE_LENGTH);
    for (std::int32_t i = 0; i < KIND_SEQUENCE_LENGTH; ++i)
        m_kindSequence.push_back(DRAWN_KINDS[static_cast<std::size_t>(tamsic::util::randomInt(0, DRAWN_KIND_COUNT))]);
}

void Board::spawnElement(std::int32_t x, std::int32_t y, SpawnKind spawnKind)
{
    // m_kindIndex runs on past the end, and the remainder starts the sequence over.
    const BlockKind next = m_kindSequence[static_cast<std::size_t>(m_kindIndex) % m_kindSequence.size()];
    const BlockKind kind = spawnKind == SpawnKind::Poison ? BlockKind::Poison : next;
    ++m_kindIndex;
    auto group = std::make_shared<BlockGroup>();
    // reset() leaves m_nextElementId alone, so a new fill continues the numbering of the last one.
    auto element = std::make_shared<BlockElement>(group, m_nextElementId++, x, y, kind);
    group->push_back(element);
    // A new element's own group lives until the next rebuild, outside the group list: a timed fill
    // that let its blocks count as combos one by one could explode them and never fill the board.
    m_spawnedGroups.push_back(std::move(group));
    m_grid[cellIndex(x, y)] = element;
    if (!m_isServer)
        elementAdded.emit(element);
}

void Board::stepFillCursor()
{
    // Walks the board in a snake: past either side it keeps the column, goes one row up and turns
    // round. On a board 3 wide the columns run 2, 1, 0 and then 0, 1, 2 in the row above.
    const std::int32_t previous = m_fill.cursorX;
    m_fill.cursorX += m_fill.direction;
    if (m_fill.cursorX < 0 || m_fill.cursorX >= m_width) {
        m_fill.cursorX = previous;
        m_fill.cursorY -= 1;
        m_fill.direction = -m_fill.direction;
    }
}

bool Board::fill(float fillTime)
{
    if (!std::isfinite(fillTime)) {
        log(LogLevel::Warning, "Board::fill() - refused fill time: ", fillTime);
        return false;
    }
    reset();
    generateKindSequence();
    if (fillTime == 0.0f) {
        for (std::size_t i = 0; i < m_grid.size(); ++i) {
            spawnElement(m_fill.cursorX, m_fill.cursorY);
            stepFillCursor();
        }
        updateGroups(LonePoison::JoinGroup);
    } else {
        m_fill.filling = true;
        // Each block gets an equal share of the time: 3.2 on an 8 by 8 board gives a step of 0.05.
        m_fill.step = fillTime / static_cast<float>(m_height * m_width);
    }
    // The sequence is complete, so the generator is seeded afresh; otherwise later draws from it
    // would follow from the board's seed.
    tamsic::util::seedRandomFromTime();
    return true;
}

void Board::fillImmediately()
{
    reset();
    generateKindSequence();
    // Row by row from the top left, unlike the snake that fill() walks from the bottom right: the
    // same seed gives another layout, so copies of a board must be filled by the same method.
    for (std::int32_t y = 0; y < m_height; ++y)
        for (std::int32_t x = 0; x < m_width; ++x)
            spawnElement(x, y);
    updateGroups(LonePoison::JoinGroup);
    tamsic::util::seedRandomFromTime();
}

void Board::updateFill(float dt)
{
    m_fill.timer += dt;
    // A long frame places several blocks: with a step of 0.05 and a dt of 0.12 two are spawned and
    // 0.02 is carried over.
    while (m_fill.step <= m_fill.timer) {
        spawnElement(m_fill.cursorX, m_fill.cursorY);
        stepFillCursor();
        m_fill.timer -= m_fill.step;
        // The cursor leaves the board over the top row once it has visited every cell.
        if (m_fill.cursorY < 0) {
            m_fill.timer = 0.0f;
            m_fill.filling = false;
            updateGroups(LonePoison::JoinGroup);
            return;
        }
    }
}

// ---- queries ----

Board::ElementPtr Board::getElement(std::int32_t x, std::int32_t y) const
{
    // A cell outside the board reads as empty, so walks over neighbours and star regions need no
    // bounds checks of their own.
    if (!isInside(x, y))
        return nullptr;
    return m_grid[cellIndex(x, y)];
}

Board::ElementPtr Board::findElement(std::int32_t id) const
{
    for (const ElementPtr& element : m_grid)
        if (element && element->getId() == id)
            return element;
    return nullptr;
}

bool Board::isFull() const
{
    return std::all_of(m_grid.begin(), m_grid.end(), [](const ElementPtr& cell) { return cell != nullptr; });
}

// ---- per tick ----

void Board::update(float dt)
{
    if (m_fill.filling) {
        updateFill(dt);
        return;
    }
    // A slide puts falling on hold: m_fall keeps its timer and goes on from there once the line
    // has stopped.
    if (m_slide.moving)
        updateMove(dt);
    else
        updateFalling(dt);
    if (!m_isServer)
        updateStarTimers(dt);
}

void Board::updateStarTimers(float dt)
{
    for (const ElementPtr& element : m_grid) {
        // An expired star stays a star on the board. Skipping it here is what keeps its expiry
        // from being announced again on each frame.
        if (!element || !element->isStar() || element->isStarExpired())
            continue;
        element->updateStarTimer(dt);
        if (element->isStarExpired())
            starRemoved.emit(element->getId());
    }
}

// ---- slides ----

bool Board::slideRow(std::int32_t row, SlideDirection direction, std::int32_t amount)
{
    // updateMove() takes the axis from the direction alone, so Up on a row slide would rotate
    // column -1.
    if (direction != SlideDirection::Left && direction != SlideDirection::Right) {
        log(LogLevel::Warning, "Board::slideRow() - refused direction: ", static_cast<std::int32_t>(direction));
        return false;
    }
    return startSlide(Axis::Row, row, direction, amount);
}

bool Board::slideColumn(std::int32_t column, SlideDirection direction, std::int32_t amount)
{
    if (direction != SlideDirection::Up && direction != SlideDirection::Down) {
        log(LogLevel::Warning, "Board::slideColumn() - refused direction: ", static_cast<std::int32_t>(direction));
        return false;
    }
    return startSlide(Axis::Column, column, direction, amount);
}

// Returns a copy in order of growing coordinate, holes included as null, so that a caller can
// write the grid while reading the line.
std::vector<Board::ElementPtr> Board::lineElements(Axis axis, std::int32_t index) const
{
    const bool isRow = axis == Axis::Row;
    const std::int32_t length = isRow ? m_width : m_height;
    std::vector<ElementPtr> line;
    line.reserve(static_cast<std::size_t>(length));
    for (std::int32_t i = 0; i < length; ++i)
        line.push_back(isRow ? m_grid[cellIndex(i, index)] : m_grid[cellIndex(index, i)]);
    return line;
}

bool Board::startSlide(Axis axis, std::int32_t index, SlideDirection direction, std::int32_t amount)
{
    // The checks all come before the first write, so a refused slide leaves the board and its
    // elements as they were.
    if (m_slide.moving)
        return false;
    const bool isRow = axis == Axis::Row;
    const char* const method = isRow ? "Board::slideRow()" : "Board::slideColumn()";
    const std::int32_t lines = isRow ? m_height : m_width;
    const std::int32_t length = isRow ? m_width : m_height;
    if (index < 0 || index >= lines) {
        log(LogLevel::Warning, method, " - refused line outside the board: ", index);
        return false;
    }
    // Zero or negative amounts never complete, and more than one turn only repeats it.
    if (amount < 1 || amount > length) {
        log(LogLevel::Warning, method, " - refused amount: ", amount);
        return false;
    }
    const std::vector<ElementPtr> line = lineElements(axis, index);
    if (std::any_of(line.begin(), line.end(), [](const ElementPtr& e) { return e == nullptr; })) {
        log(LogLevel::Warning, method, " - refused line with an empty cell: ", index);
        return false;
    }

    for (const ElementPtr& element : line) {
        element->setMoving(true);
        element->setMoveAmount(amount);
        // The offset is a time, not a distance: an amount of 3 with a step time of 0.1 gives 0.3,
        // the same as totalTime below.
        element->setMoveOffset(static_cast<float>(amount) * m_moveStepTime);
    }
    // The axis that does not slide is marked with -1, which is how finishSlide() tells a row from
    // a column. Members not named here go back to their defaults.
    m_slide = {
        .moving = true,
        .column = isRow ? -1 : index,
        .row = isRow ? index : -1,
        .direction = direction,
        .amount = amount,
        .totalTime = m_moveStepTime * static_cast<float>(amount),
    };
    return true;
}

void Board::rotateLine(Axis axis, std::int32_t index, Step step)
{
    // A row A B C D becomes D A B C going Forward and B C D A going Backward. Coordinates are
    // written back with the cells, because other methods find an element's cell through them.
    std::vector<ElementPtr> line = lineElements(axis, index);
    // Forward moves every element to the next larger coordinate, the last one wrapping to 0.
    if (step == Step::Forward)
        std::rotate(line.rbegin(), line.rbegin() + 1, line.rend());
    else
        std::rotate(line.begin(), line.begin() + 1, line.end());
    // An explosion during the slide may have left holes in the line; they travel with it.
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(line.size()); ++i) {
        const ElementPtr& element = line[static_cast<std::size_t>(i)];
        if (axis == Axis::Row) {
            if (element)
                element->setX(i);
            m_grid[cellIndex(i, index)] = element;
        } else {
            if (element)
                element->setY(i);
            m_grid[cellIndex(index, i)] = element;
        }
    }
}

void Board::updateMove(float dt)
{
    m_slide.timer += dt;
    // A long frame can take several steps. With a step time of 0 this condition stays true and the
    // slide finishes within one update; the step count ends the loop, which works because the
    // amount is at least 1.
    while (m_slide.timer >= m_moveStepTime) {
        m_slide.timer -= m_moveStepTime;
        switch (m_slide.direction) {
        case SlideDirection::Left: rotateLine(Axis::Row, m_slide.row, Step::Backward); break;
        case SlideDirection::Right: rotateLine(Axis::Row, m_slide.row, Step::Forward); break;
        case SlideDirection::Up: rotateLine(Axis::Column, m_slide.column, Step::Backward); break;
        case SlideDirection::Down: rotateLine(Axis::Column, m_slide.column, Step::Forward); break;
        }
        m_slide.stepsDone += 1;
        if (m_slide.stepsDone == m_slide.amount) {
            finishSlide();
            return;
        }
    }
}

void Board::finishSlide()
{
    const Axis axis = m_slide.column == -1 ? Axis::Row : Axis::Column;
    // Rotation keeps elements within their line, so this still finds the ones that startSlide()
    // marked. It needs m_slide, which is therefore cleared only afterwards.
    for (const ElementPtr& element : lineElements(axis, axis == Axis::Row ? m_slide.row : m_slide.column)) {
        if (!element)
            continue;
        element->setMoving(false);
        element->setMoveOffset(0.0f);
    }
    m_slide = {};
    updateGroups(LonePoison::JoinGroup);
    checkStarRegion();
}

// ---- groups and combos ----

void Board::collectConnected(const ElementPtr& element, BlockGroup& members, std::vector<std::uint8_t>& visited,
    MatchFunction match) const
{
    // The order of these offsets decides the order of the members. Marks in visited are not
    // cleared here: updateGroups() relies on them to put each element into one group only.
    static constexpr std::array<std::pair<std::int32_t, std::int32_t>, 4> neighbours{
        {{-1, 0}, {1, 0}, {0, -1}, {0, 1}}};

    const auto mark = [&](const ElementPtr& e) {
        // Marks belong to cells but are found through the element's coordinates, so these must
        // agree with the grid before a walk starts.
        std::uint8_t& seen = visited[cellIndex(e->getX(), e->getY())];
        if (seen != 0)
            return false;
        seen = 1;
        members.push_back(e);
        return true;
    };
    if (!mark(element))
        return;

    // The same pre-order as a recursive depth-first walk, without its stack depth on large boards.
    struct Frame {
        const BlockElement* element;
        std::size_t next;
    };
    std::vector<Frame> stack{{element.get(), 0}};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == neighbours.size()) {
            stack.pop_back();
            continue;
        }
        // next moves on before the push below, because push_back may relocate the frames and leave
        // this reference dangling. current refers to the element itself and stays valid.
        const auto [dx, dy] = neighbours[frame.next++];
        const BlockElement& current = *frame.element;
        const ElementPtr neighbour = getElement(current.getX() + dx, current.getY() + dy);
        // mark() has to come last since it records the neighbour: a block that does not match must
        // stay free for another group.
        if (neighbour && match(*this, current, *neighbour) && mark(neighbour))
            stack.push_back({neighbour.get(), 0});
    }
}

void Board::updateGroups(LonePoison lonePoison)
{
    // Every element on the board is regrouped below, so its old group ends up empty either way.
    for (const GroupPtr& group : m_groups)
        group->clear();

    std::fill(m_visited.begin(), m_visited.end(), 0);
    // New blocks lose their spawn groups here and have none until setGroup() below. The first walk
    // compares kinds only, so it does not need them.
    m_spawnedGroups.clear();
    std::vector<GroupPtr> groups;
    for (const ElementPtr& element : m_grid) {
        if (!element || m_visited[cellIndex(element->getX(), element->getY())] != 0)
            continue;
        auto group = std::make_shared<BlockGroup>();
        collectConnected(element, *group, m_visited, matchSameKind);
        for (const ElementPtr& member : *group)
            member->setGroup(group);
        groups.push_back(std::move(group));
    }

    // Draws lone poison into the groups that are large enough to explode. With a combo size of 3,
    // three Attack blocks with one poison beside them become a group of four, while two Attack
    // blocks leave the poison alone.
    if (lonePoison == LonePoison::JoinGroup) {
        std::fill(m_visited.begin(), m_visited.end(), 0);
        const std::size_t threshold = static_cast<std::size_t>(m_numElementsToCombo);
        for (const GroupPtr& group : groups) {
            if (group->size() < threshold)
                continue;
            // The walk meets the whole group again, so it fills a list of its own, from which only
            // the poison is taken over.
            BlockGroup members;
            collectConnected(group->front(), members, m_visited, matchSameKindOrLonePoison);
            for (const ElementPtr& member : members) {
                // Each walk starts from clean marks; clearing only what it marked keeps that cheap.
                m_visited[cellIndex(member->getX(), member->getY())] = 0;
                if (member->getKind() != BlockKind::Poison)
                    continue;
                // This leaves the poison's old group empty in the list. Its size of 0 stays below
                // the threshold, so the combo searches skip it before they call front().
                removeFromGroup(member);
                member->setGroup(group);
                group->push_back(member);
            }
        }
    }
    m_groups = std::move(groups);
}

bool Board::hasCombo() const
{
    const std::size_t threshold = static_cast<std::size_t>(m_numElementsToCombo);
    return std::any_of(m_groups.begin(), m_groups.end(), [&](const GroupPtr& g) { return g->size() >= threshold; });
}

// Only reports: groups and cells stay as they are, and results are added to what out already
// holds. Removing the blocks is left to explodeCombos().
void Board::collectCombos(ComboList& out) const
{
    const std::size_t threshold = static_cast<std::size_t>(m_numElementsToCombo);
    for (const GroupPtr& group : m_groups) {
        if (group->size() < threshold)
            continue;
        BoardCombo combo;
        // Poison that joined was appended behind the others, so the front gives the kind the combo
        // was built from.
        combo.kind = group->front()->getKind();
        combo.size = static_cast<std::uint32_t>(group->size());
        // Copied, because updateGroups() clears the groups it replaces and the combo has to keep
        // its elements beyond that.
        combo.elements = *group;
        combo.chain = m_chain.count;
        findLineCombos(combo);
        out.push_back(std::move(combo));
    }
}

void Board::findLineCombos(BoardCombo& combo) const
{
    // A full line of the combo counts only when each line beside it holds none or all of its kind.
    const auto countKind = [&](Axis axis, std::int32_t index, BlockKind kind) {
        const bool isRow = axis == Axis::Row;
        std::int32_t count = 0;
        const std::int32_t length = isRow ? m_width : m_height;
        for (std::int32_t i = 0; i < length; ++i) {
            const ElementPtr& cell = isRow ? m_grid[cellIndex(i, index)] : m_grid[cellIndex(index, i)];
            if (cell && cell->getKind() == kind)
                ++count;
        }
        return count;
    };
    const auto findLines = [&](Axis axis) {
        const bool isRow = axis == Axis::Row;
        const std::int32_t lines = isRow ? m_height : m_width;
        const std::int32_t length = isRow ? m_width : m_height;
        for (std::int32_t index = 0; index < lines; ++index) {
            std::int32_t count = 0;
            BlockKind kind = BlockKind::Attack;
            for (const ElementPtr& element : combo.elements) {
                if ((isRow ? element->getY() : element->getX()) != index)
                    continue;
                ++count;
                kind = element->getKind();
            }
            if (count != length)
                continue;
            // Past the edge counts as none. On a board 6 wide a full row counts if the row beside
            // it holds 0 or 6 blocks of the kind, but not if it holds 2.
            const std::int32_t before = index > 0 ? countKind(axis, index - 1, kind) : 0;
            const std::int32_t after = index < lines - 1 ? countKind(axis, index + 1, kind) : 0;
            if ((before == 0 || before == length) && (after == 0 || after == length))
                combo.lines.push_back({isRow, index});
        }
    };
    // Columns are searched only when no row counted, so the lines of one combo never mix both
    // axes.
    findLines(Axis::Row);
    if (combo.lines.empty())
        findLines(Axis::Column);
}

// ---- explosions, falls, chains and refill ----

bool Board::explodeCombos(ComboList& out)
{
    const std::size_t threshold = static_cast<std::size_t>(m_numElementsToCombo);
    std::vector<GroupPtr> kept;
    kept.reserve(m_groups.size());
    // Taken out of the member first: signals are emitted inside the loop, and a slot that reached
    // back into the board could otherwise change the list being walked.
    std::vector<GroupPtr> groups = std::move(m_groups);
    m_groups.clear();
    for (GroupPtr& group : groups) {
        if (group->size() < threshold) {
            kept.push_back(std::move(group));
            continue;
        }
        BoardCombo combo;
        combo.kind = group->front()->getKind();
        combo.size = static_cast<std::uint32_t>(group->size());
        combo.elements = *group;
        combo.chain = m_chain.count;
        // Lines are judged now, while this group's own cells are still filled.
        findLineCombos(combo);
        for (const ElementPtr& member : *group) {
            if (!m_isServer)
                elementRemoved.emit(member);
            m_grid[cellIndex(member->getX(), member->getY())].reset();
        }
        // Naming only falling also resets the timer and a pending refill, so the blocks start with
        // a whole step and the refill waits until they have settled again.
        m_fall = {.falling = true};
        out.push_back(std::move(combo));
    }
    m_groups = std::move(kept);
    // out has to be empty on entry: whatever it holds decides the result and is stored as one wave
    // of the chain.
    if (out.empty())
        return false;
    m_chain.waves.push_back(out);
    combosExploded.emit(out, m_chain.count);
    return true;
}

void Board::updateFalling(float dt)
{
    if (!m_fall.falling)
        return;
    m_fall.timer += dt;
    // A timer of 0 or more means that settle() has found a chain. The board then rests for two
    // fall steps, 0.2 at a fall speed of 0.1, before the combos explode.
    if (m_chain.timer >= 0.0f) {
        m_chain.timer += dt;
        if (m_chain.timer >= 2.0f * m_fallSpeed) {
            // Raised before the explosion, because the combos copy the count as their chain
            // number.
            m_chain.count += 1;
            m_chain.timer = -1.0f;
            ComboList combos;
            explodeCombos(combos);
        }
        return;
    }
    // settle() zeroes the fall timer when it sets this, which ends the loop below, so the refill
    // comes with the next update and not in the same one.
    if (m_fall.refillPending) {
        refill();
        return;
    }
    // m_fallSpeed is the time one cell takes, so a larger value means a slower fall.
    while (m_fall.timer >= m_fallSpeed) {
        m_fall.timer -= m_fallSpeed;
        bool moved = false;
        fallStep(moved);
        if (!moved)
            settle();
    }
}

void Board::fallStep(bool& moved)
{
    for (std::int32_t x = 0; x < m_width; ++x) {
        // Blocks below the lowest hole already rest and are left out. Working upwards from there,
        // the cell under each block is free: it is either a hole or was vacated just before.
        std::int32_t hole = m_height - 1;
        while (hole >= 0 && m_grid[cellIndex(x, hole)])
            --hole;
        if (hole < 0)
            continue;
        // Counts the holes met so far, which is the whole way a block above them has to fall. With
        // holes in rows 5 and 3, the block in row 4 falls 1 and the one in row 2 falls 2.
        std::int32_t distance = 1;
        for (std::int32_t y = hole - 1; y >= 0; --y) {
            ElementPtr element = m_grid[cellIndex(x, y)];
            if (!element) {
                ++distance;
                continue;
            }
            moved = true;
            if (!element->isFalling()) {
                // Sent before the move, while the element still has its starting row, and once per
                // fall, because the flag stays set until it lands.
                elementFalling.emit(element, distance);
                element->setFalling(true);
            }
            m_grid[cellIndex(x, y)].reset();
            element->setY(y + 1);
            m_grid[cellIndex(x, y + 1)] = element;
            if (isSettledBelow(x, y + 1)) {
                element->setFalling(false);
                if (!m_isServer)
                    elementLanded.emit(element);
            }
        }
    }
}

bool Board::isSettledBelow(std::int32_t x, std::int32_t y) const
{
    // A filled cell right beneath is not enough, as the block in it may itself still be above a
    // hole.
    for (std::int32_t below = y + 1; below < m_height; ++below)
        if (!m_grid[cellIndex(x, below)])
            return false;
    return true;
}

void Board::settle()
{
    // The groups built here are the ones a chain explodes, so poison lying beside a combo is not
    // taken along.
    updateGroups(LonePoison::StayAlone);
    if (m_chainsEnabled && hasCombo()) {
        // Starts the wait that updateFalling() counts. The refill is not asked for yet, since the
        // explosion opens more holes.
        m_chain.timer = 0.0f;
        return;
    }
    m_fall.refillPending = true;
    m_fall.timer = 0.0f;
}

void Board::refill()
{
    // Handed over before the signal, so a slot that reaches back into the board sees a fresh chain.
    const ChainState chain = std::exchange(m_chain, ChainState{});
    chainFinished.emit(chain.waves, chain.count);

    // The order of this walk decides which hole gets which sequence entry, so copies of a board
    // must share it.
    for (std::int32_t y = 0; y < m_height; ++y) {
        for (std::int32_t x = 0; x < m_width; ++x) {
            if (m_grid[cellIndex(x, y)])
                continue;
            // A queued poison block still uses up its sequence entry, so both copies stay in step.
            spawnElement(x, y, std::exchange(m_poisonPending, false) ? SpawnKind::Poison : SpawnKind::Drawn);
        }
    }
    m_fall = {};
    // Gives the new blocks their real groups; until now they sat in spawn groups, which the combo
    // searches do not look at.
    updateGroups(LonePoison::JoinGroup);
    checkStarRegion();
}

// ---- stars, star regions and poison ----

void Board::addStar(std::int32_t elementId, StarTimer timer)
{
    const ElementPtr element = findElement(elementId);
    // Asking again for the same element does not restart its countdown.
    if (!element || element->isStar())
        return;
    element->makeStar(getStarDuration(), timer);
    starAdded.emit();
}

void Board::removeStar(std::int32_t elementId, Notify notify)
{
    const ElementPtr element = findElement(elementId);
    if (element && element->isStar()) {
        element->clearStar();
        if (notify == Notify::Announce)
            starRemoved.emit(elementId);
    }
    // Taking a star away can leave a complete region with a plain block again, so the region is
    // judged anew.
    checkStarRegion();
}

bool Board::isStar(std::int32_t x, std::int32_t y) const
{
    const ElementPtr element = getElement(x, y);
    return element && element->isStar();
}

std::int32_t Board::getNumStars() const
{
    return static_cast<std::int32_t>(
        std::count_if(m_grid.begin(), m_grid.end(), [](const ElementPtr& e) { return e && e->isStar(); }));
}

bool Board::setStarDuration(float seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0.0f) {
        log(LogLevel::Warning, "Board::setStarDuration() - refused duration: ", seconds);
        return false;
    }
    // Stars already on the board keep the duration they were made with.
    m_starElementDuration = seconds;
    return true;
}

float Board::getStarDuration() const { return m_starsPermanent ? PERMANENT_STAR_DURATION : m_starElementDuration; }

void Board::setStarRegion(std::int32_t x, std::int32_t y, Notify notify)
{
    // The region is the 2 by 2 cells with this one at the smallest x and y. The position is not
    // checked here; a region that reaches over the edge cannot complete, because getElement()
    // returns null out there.
    m_starRegionX = x;
    m_starRegionY = y;
    if (notify == Notify::Announce)
        starRegionAdded.emit(x, y);
    checkStarRegion();
}

bool Board::isStarRegionAt(std::int32_t x, std::int32_t y) const { return m_starRegionX == x && m_starRegionY == y; }

bool Board::isStarRegionComplete() const
{
    if (!hasStarRegion())
        return false;
    const ElementPtr first = getElement(m_starRegionX, m_starRegionY);
    if (!first)
        return false;
    for (std::int32_t dy = 0; dy < 2; ++dy) {
        for (std::int32_t dx = 0; dx < 2; ++dx) {
            const ElementPtr element = getElement(m_starRegionX + dx, m_starRegionY + dy);
            if (!element || element->getKind() != first->getKind())
                return false;
        }
    }
    return true;
}

void Board::checkStarRegion()
{
    // With holes on the board blocks are still due to fall or be refilled, so a region that looks
    // complete may not last.
    if (!isFull() || isActive() || !isStarRegionComplete())
        return;
    shuffleStarRegionOffsets();
    // Picks the first plain block in the shuffled order and only announces it. The region stays
    // set until completeStarRegion() is called, and four stars lead to no signal.
    for (const auto& [dx, dy] : g_starRegionOffsets) {
        const ElementPtr element = getElement(m_starRegionX + dx, m_starRegionY + dy);
        // No null test is needed, as isStarRegionComplete() has found a block in each of the four
        // cells.
        if (!element->isStar()) {
            starRegionCompleted.emit(m_starRegionX, m_starRegionY, packCell(element->getX(), element->getY()));
            return;
        }
    }
}

bool Board::completeStarRegion(std::int32_t packedCell, Notify notify)
{
    if (!hasStarRegion())
        return false;
    ElementPtr element;
    // With NO_CELL the region is closed without making a star.
    if (packedCell != NO_CELL) {
        // The cell comes from a peer: star it only where a star is due. A complete region lies on
        // the board, so the offsets below stay small.
        if (packedCell >= 0 && isStarRegionComplete()) {
            // x lies above the low eight bits and y within them: cell (3, 5) is 3 * 256 + 5 = 773,
            // and a region at (2, 5) then gives dx = 1 and dy = 0.
            const std::int32_t dx = (packedCell >> 8) - m_starRegionX;
            const std::int32_t dy = (packedCell & 255) - m_starRegionY;
            if (dx >= 0 && dx <= 1 && dy >= 0 && dy <= 1)
                element = getElement(m_starRegionX + dx, m_starRegionY + dy);
        }
        // Refusing comes before any change, so the region stays open for a valid cell.
        if (!element || element->isStar()) {
            log(LogLevel::Warning, "Board::completeStarRegion() - refused cell: ", packedCell, " for region: ",
                m_starRegionX, ", ", m_starRegionY);
            return false;
        }
    }
    const std::int32_t x = m_starRegionX;
    const std::int32_t y = m_starRegionY;
    // Cleared before the signal and the new star, so a slot that asks finds no region left; the
    // copies above still carry its position.
    m_starRegionX = -1;
    m_starRegionY = -1;
    if (notify == Notify::Announce)
        starRegionCompleted.emit(x, y, packedCell);
    if (element)
        addStar(element->getId(), notify == Notify::Announce ? StarTimer::Running : StarTimer::Paused);
    return true;
}

// ---- checksum ----

BoardChecksum& Board::computeChecksum(BoardChecksum& out) const
{
    const std::size_t cells = m_grid.size();
    // One buffer split into three runs with one byte per cell. Empty cells are skipped below and
    // stay 0 in each of them.
    std::vector<std::uint8_t> bytes(3 * cells, 0);
    const std::span<std::uint8_t> blocks(bytes.data(), cells);
    const std::span<std::uint8_t> stars(bytes.data() + cells, cells);
    const std::span<std::uint8_t> region(bytes.data() + 2 * cells, cells);
    for (std::size_t i = 0; i < cells; ++i) {
        const ElementPtr& element = m_grid[i];
        if (!element)
            continue;
        // Shifted by one so that Attack, whose number is 0, differs from an empty cell; Poison
        // becomes 5.
        blocks[i] = static_cast<std::uint8_t>(toWire(element->getKind()) + 1);
        stars[i] = element->isStar() ? 1 : 0;
        // Marks only the region's corner cell, not all four.
        region[i] = isStarRegionAt(element->getX(), element->getY()) ? 1 : 0;
    }
    out.blockCrc = BoardChecksum::crc16(blocks);
    out.starCrc = BoardChecksum::crc16(stars);
    out.starRegionCrc = BoardChecksum::crc16(region);
    out.reserved = 0;
    out.seed = m_seed;
    return out;
}

} // namespace qv
