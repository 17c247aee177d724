/*
 * Ties the board's elements to pooled visuals and decides where each one stands, whether it is
 * marked as a combo and which pass draws it. An element in m_visuals is at rest unless it is also
 * in the line set or has a falling record, and the placing and rendering passes split the work by
 * that test. Falls run from startFalling through advanceFalls, which drops landed records, to
 * placeFalling. Elements are held weakly, so the passes lock them first and skip those that are
 * gone.
 */
#include "game/client/puzzleview/BoardBlocks.h"

#include "engine/core/Log.h"
#include "engine/core/MathUtil.h"
#include "engine/scene/ModelEntity.h"
#include "game/client/puzzleview/BoardLayout.h"
#include "game/client/puzzleview/ComboPreview.h"
#include "game/client/puzzleview/GfxBlockElement.h"

#include <algorithm>
#include <optional>

namespace qv {

using tamsic::util::finiteOr;
using tamsic::util::LogLevel;
using tamsic::util::Vector3;

bool BoardBlocks::add(const std::shared_ptr<BlockElement>& element,
                      const std::shared_ptr<tamsic::scene::ModelEntity>& frame, const BoardLayout& layout, bool fresh)
{
    // The visual is taken before anything else changes, so a false return leaves the maps as they
    // were.
    std::shared_ptr<GfxBlockElement> visual = m_pool.take(element->getKind());
    if (!visual)
        return false;
    visual->spawn(element);
    visual->getNode()->setParent(frame);
    const Vector3 place =
        layout.cellLocalPosition(static_cast<float>(element->getX()), static_cast<float>(element->getY()));
    // The frame is not scaled in depth, so this lift is in world units: at a scale of 6.5 the
    // block starts 13 units in front of its cell.
    visual->setPosition({place.x, place.y, place.z + 2.0f * layout.getScale()});
    visual->setScale(layout.blockScale());
    visual->setFresh(fresh);
    m_visuals[element] = visual;
    return true;
}

void BoardBlocks::remove(const std::shared_ptr<BlockElement>& element)
{
    const auto found = m_visuals.find(element);
    if (found == m_visuals.end())
        return;
    const std::shared_ptr<GfxBlockElement> visual = found->second;
    visual->onRemoved();
    visual->getNode()->setParent(nullptr);
    m_pool.giveBack(visual);
    m_visuals.erase(found);
    // The line set shares ownership of the visual, so it must let go too. Otherwise the dragged
    // line would still hold a visual that the pool can hand to another block.
    m_lineSet.erase(element);
}

void BoardBlocks::startFalling(const std::shared_ptr<BlockElement>& element, std::int32_t distance)
{
    Falling record;
    record.element = element;
    record.visual = getVisual(element);
    // The start row is read from the element now, so this must be called while the element still
    // reports the row it falls from. At row 2 with a distance of 3 the record runs from 2 to 5.
    record.startRow = element->getY();
    record.endRow = element->getY() + distance;
    m_falling.push_back(record);
}

void BoardBlocks::selectLine(const Board& board, std::int32_t index, Board::Axis axis, const BoardLayout& layout)
{
    const bool isRow = axis == Board::Axis::Row;
    const std::int32_t length = isRow ? layout.getWidth() : layout.getHeight();
    // The index picks the line and i walks along it: for a row, index is y and i is x, for a
    // column the reverse. Empty cells and elements without a visual are passed over. Entries add
    // to those already in the set, which dropLine empties.
    for (std::int32_t i = 0; i < length; ++i) {
        const Board::ElementPtr element = isRow ? board.getElement(i, index) : board.getElement(index, i);
        if (!element)
            continue;
        if (const std::shared_ptr<GfxBlockElement> visual = getVisual(element))
            m_lineSet[element] = visual;
    }
}

void BoardBlocks::clear()
{
    for (const auto& [element, visual] : m_visuals) {
        visual->stopStarEffect();
        visual->getNode()->setParent(nullptr);
        m_pool.giveBack(visual);
    }
    m_visuals.clear();
    m_lineSet.clear();
    m_falling.clear();
}

// Spares and visuals in use are disjoint, so both need the new look. A spare left out would show
// the old textures once taken.
void BoardBlocks::setTextures(const std::map<BlockKind, BlockTextures>& textures) const
{
    m_pool.setTextures(textures);
    for (const auto& [element, visual] : m_visuals)
        visual->setTextures(BlockVisualPool::texturesOf(textures, visual->getKind()));
}

std::shared_ptr<GfxBlockElement> BoardBlocks::getVisual(const std::shared_ptr<BlockElement>& element) const
{
    // The map orders its weak keys by owner and not by address, so a key keeps its place after its
    // element has expired.
    const auto found = m_visuals.find(element);
    return found == m_visuals.end() ? nullptr : found->second;
}

bool BoardBlocks::isInLineSet(const std::shared_ptr<BlockElement>& element) const
{
    return m_lineSet.count(element) != 0;
}

bool BoardBlocks::isFalling(const std::shared_ptr<BlockElement>& element) const
{
    return std::any_of(m_falling.begin(), m_falling.end(),
                       [&element](const Falling& record) { return record.element.lock() == element; });
}

bool BoardBlocks::isPoisonInCombo() const
{
    bool highlighted = false;
    for (const auto& [element, visual] : m_visuals)
        if (visual->getKind() == BlockKind::Poison && visual->isInCombo())
            highlighted = true;
    return highlighted;
}

bool BoardBlocks::isGroupSpawned(const BlockElement& element) const
{
    // An element without a group counts as spawned, and so does a member without a visual. One
    // member still spawning holds back the whole group.
    const std::shared_ptr<BlockGroup> group = element.getGroup();
    if (!group)
        return true;
    for (const std::shared_ptr<BlockElement>& member : *group) {
        const std::shared_ptr<GfxBlockElement> visual = getVisual(member);
        if (visual && !visual->isSpawnDone())
            return false;
    }
    return true;
}

void BoardBlocks::preUpdate() const
{
    for (const auto& [element, visual] : m_visuals)
        visual->preUpdate();
}

void BoardBlocks::update(float dt, const Board* board, bool inDPC) const
{
    const bool boardActive = board && board->isActive();
    const std::int32_t comboSize = board ? board->getNumElementsToCombo() : 0;
    for (const auto& [weakElement, visual] : m_visuals) {
        const std::shared_ptr<BlockElement> element = weakElement.lock();
        if (!element)
            continue;
        // The star effect needs a group of combo size with at least one star in it. With a combo
        // size of 3, a group of four holding one star qualifies, while a group of two stars does
        // not. Blocks of the dragged line never get it here.
        bool starCombo = false;
        if (!isInLineSet(element))
            if (const std::shared_ptr<BlockGroup> group = element->getGroup())
                starCombo = static_cast<std::int32_t>(group->size()) >= comboSize &&
                            std::any_of(group->begin(), group->end(),
                                        [](const std::shared_ptr<BlockElement>& member) { return member->isStar(); });
        visual->setStarComboEnabled(starCombo);
        visual->update(dt, {.boardActive = boardActive, .groupSpawned = isGroupSpawned(*element), .inDPC = inDPC});
    }
}

void BoardBlocks::advanceFalls(float dt, const Board* board)
{
    const float fallTime = board ? board->getFallSpeed() : 0.0f;
    for (auto it = m_falling.begin(); it != m_falling.end();) {
        it->age += dt;
        // The board's fall speed is used as time per row, so longer falls take proportionally
        // longer.
        const float duration = fallTime * static_cast<float>(it->endRow - it->startRow);
        // A fall of no rows (or no fall time) lands at once.
        const float share = duration > 0.0f ? it->age / duration : 1.0f;
        // Squaring makes the fall accelerate. Three rows at 0.1 each last 0.3, so at an age of
        // 0.15 the share is 0.5 and the progress 0.25. A result that is not finite counts as
        // landed, so no record can stay forever.
        it->progress = std::min(1.0f, finiteOr(share * share, 1.0f));
        if (it->progress >= 1.0f)
            it = m_falling.erase(it);
        else
            ++it;
    }
}

void BoardBlocks::placeResting(const BoardLayout& layout) const
{
    for (const auto& [weakElement, visual] : m_visuals) {
        const std::shared_ptr<BlockElement> element = weakElement.lock();
        if (!element) {
            tamsic::util::log(LogLevel::Error, "PuzzleView::renderStaticElements(), could not lock block");
            continue;
        }
        // The dragged line and falling blocks have their positions set elsewhere. Placing them
        // here would snap them onto the element's cell.
        if (isInLineSet(element) || isFalling(element))
            continue;
        visual->setPosition(
            layout.cellLocalPosition(static_cast<float>(element->getX()), static_cast<float>(element->getY())));
    }
}

void BoardBlocks::placeFalling(const BoardLayout& layout) const
{
    for (const Falling& record : m_falling) {
        const std::shared_ptr<BlockElement> element = record.element.lock();
        const std::shared_ptr<GfxBlockElement> visual = record.visual.lock();
        if (!element || !visual) {
            tamsic::util::log(LogLevel::Error, "PuzzleView::updateFallingElementTransforms(), could not lock block");
            continue;
        }
        const float p = record.progress;
        // Rows are blended as fractions: from row 2 to row 5 at progress 0.25 the block stands at
        // 2.75. The column comes from the element itself and is not recorded.
        const float row = (1.0f - p) * static_cast<float>(record.startRow) + p * static_cast<float>(record.endRow);
        visual->setPosition(layout.cellLocalPosition(static_cast<float>(element->getX()), row));
    }
}

// Builds a grid of kinds as if the line had been dropped, lets ComboPreview find the combos in it,
// and writes the marks back through a matching grid of visuals. The board itself is not changed.
void BoardBlocks::previewCombos(const Board& board, Board::Axis drag, float offset, const BoardLayout& layout) const
{
    const std::int32_t width = layout.getWidth();
    const std::int32_t height = layout.getHeight();
    const bool columnDrag = drag == Board::Axis::Column;
    const std::int32_t length = columnDrag ? height : width;
    const std::int32_t shift = ComboPreview::shiftOf(offset, length);
    const std::size_t cells = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<std::optional<BlockKind>> kinds(cells);
    std::vector<std::shared_ptr<GfxBlockElement>> visuals(cells);
    for (const auto& [weakElement, visual] : m_visuals) {
        const std::shared_ptr<BlockElement> element = weakElement.lock();
        if (!element)
            continue;
        std::int32_t x = element->getX();
        std::int32_t y = element->getY();
        // Only the dragged line shifts, and it wraps round the board. In a column drag on a height
        // of 8, a shift of 3 takes row 6 to row 1.
        if (isInLineSet(element)) {
            if (columnDrag)
                y = (y + shift) % height;
            else
                x = (x + shift) % width;
        }
        // The cell number below indexes both grids, so a position outside the board must be
        // dropped before it is computed. Cells run row by row: on a width of 6, x 2 and y 1 give
        // cell 8.
        if (x < 0 || x >= width || y < 0 || y >= height)
            continue;
        const std::size_t cell = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                 static_cast<std::size_t>(x);
        kinds[cell] = element->getKind();
        visuals[cell] = visual;
    }
    const std::vector<bool> combo = ComboPreview::compute(kinds, width, height, board.getNumElementsToCombo());
    for (std::size_t cell = 0; cell < cells; ++cell)
        if (visuals[cell])
            visuals[cell]->setInCombo(combo[cell]);
}

void BoardBlocks::refreshComboFlags(const Board& board) const
{
    // Clamping comes before the cast because a negative size would turn into a huge unsigned
    // number that no group could reach.
    const std::size_t comboSize = static_cast<std::size_t>(std::max(0, board.getNumElementsToCombo()));
    for (const auto& [weakElement, visual] : m_visuals) {
        const std::shared_ptr<BlockElement> element = weakElement.lock();
        // Blocks of the dragged line keep the mark they have, which previewCombos may have set.
        if (!element || isInLineSet(element))
            continue;
        const std::shared_ptr<BlockGroup> group = element->getGroup();
        // This asks the element whether it is falling, not the records kept here, so a mark
        // follows the board's state and not the animation.
        visual->setInCombo(!element->isFalling() && group && group->size() >= comboSize);
    }
}

void BoardBlocks::renderResting(float dt, float alpha, const tamsic::util::Matrix4& view,
                                const tamsic::util::Matrix4& projection) const
{
    for (const auto& [weakElement, visual] : m_visuals) {
        const std::shared_ptr<BlockElement> element = weakElement.lock();
        // The same test as in placeResting, so what is drawn here is what was placed there.
        // Falling blocks are left to renderFalling, which keeps them from being drawn twice.
        if (element && !isInLineSet(element) && !isFalling(element))
            visual->render(dt, alpha, view, projection);
    }
}

void BoardBlocks::renderFalling(float dt, float alpha, const tamsic::util::Matrix4& view,
                                const tamsic::util::Matrix4& projection) const
{
    for (const Falling& record : m_falling)
        if (const std::shared_ptr<GfxBlockElement> visual = record.visual.lock())
            visual->render(dt, alpha, view, projection);
}

} // namespace qv
