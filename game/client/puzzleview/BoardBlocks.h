#pragma once

#include "engine/core/Matrix4.h"
#include "game/board/Board.h"
#include "game/board/BlockElement.h"
#include "game/client/puzzleview/BlockTextures.h"
#include "game/client/puzzleview/BlockVisualPool.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace tamsic::scene {
class ModelEntity;
}

namespace qv {

class BoardLayout;
class GameContext;
class GfxBlockElement;

// The board's blocks as drawn: one pooled visual per block element hung on the frame, the visuals of
// the line being dragged, and the falls under way with their progress. Blocks at rest stand on their
// cells; the dragged line is placed by whoever draws it.
class BoardBlocks {
public:
    using VisualMap = std::map<std::weak_ptr<BlockElement>, std::shared_ptr<GfxBlockElement>,
                               std::owner_less<std::weak_ptr<BlockElement>>>;

    // The context must outlive the blocks.
    explicit BoardBlocks(GameContext& context) : m_pool(context) {}

    // The pools grow to hold that many blocks of each kind.
    void grow(std::size_t cells) { m_pool.grow(cells); }
    // A visual for the element on the frame, dropping in from above its cell; false when the pool has
    // none to spare.
    bool add(const std::shared_ptr<BlockElement>& element, const std::shared_ptr<tamsic::scene::ModelEntity>& frame,
             const BoardLayout& layout, bool fresh);
    void remove(const std::shared_ptr<BlockElement>& element);
    void startFalling(const std::shared_ptr<BlockElement>& element, std::int32_t distance);
    // The visuals of the board's row (or column) become the dragged line.
    void selectLine(const Board& board, std::int32_t index, Board::Axis axis, const BoardLayout& layout);
    void dropLine() { m_lineSet.clear(); }
    void stopFalls() { m_falling.clear(); }
    // Every visual goes back to the pool.
    void clear();
    void setTextures(const std::map<BlockKind, BlockTextures>& textures) const;

    std::shared_ptr<GfxBlockElement> getVisual(const std::shared_ptr<BlockElement>& element) const;
    const VisualMap& getVisuals() const { return m_visuals; }
    const VisualMap& getLineSet() const { return m_lineSet; }
    std::size_t getPoolSize(BlockKind kind) const { return m_pool.getSize(kind); }
    std::size_t getFallingCount() const { return m_falling.size(); }
    bool isInLineSet(const std::shared_ptr<BlockElement>& element) const;
    bool isFalling(const std::shared_ptr<BlockElement>& element) const;
    // A poison block shows in a combo.
    bool isPoisonInCombo() const;

    void preUpdate() const;
    void update(float dt, const Board* board, bool inDPC) const;
    void advanceFalls(float dt, const Board* board);
    void placeResting(const BoardLayout& layout) const;
    void placeFalling(const BoardLayout& layout) const;
    // The combo marks as they would be with the dragged line dropped at the offset.
    void previewCombos(const Board& board, Board::Axis drag, float offset, const BoardLayout& layout) const;
    // The combo marks of the blocks at rest as the board's groups stand.
    void refreshComboFlags(const Board& board) const;
    void renderResting(float dt, float alpha, const tamsic::util::Matrix4& view,
                       const tamsic::util::Matrix4& projection) const;
    void renderFalling(float dt, float alpha, const tamsic::util::Matrix4& view,
                       const tamsic::util::Matrix4& projection) const;

private:
    struct Falling {
        std::weak_ptr<BlockElement> element;
        std::weak_ptr<GfxBlockElement> visual;
        float age = 0.0f;
        float progress = 0.0f;
        std::int32_t startRow = 0;
        std::int32_t endRow = 0;
    };

    bool isGroupSpawned(const BlockElement& element) const;

    BlockVisualPool m_pool;
    VisualMap m_visuals;
    VisualMap m_lineSet;
    std::vector<Falling> m_falling;
};

} // namespace qv
