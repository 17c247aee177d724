#pragma once

#include "game/board/BlockElement.h"
#include "game/client/puzzleview/BlockTextures.h"

#include <cstddef>
#include <map>
#include <memory>
#include <vector>

namespace qv {

class GameContext;
class GfxBlockElement;

// The spare block visuals of the puzzle view, by kind. They are made outside the round (at first
// and whenever a larger board is attached), so a block the board adds during play takes a ready one
// and a block that leaves gives its visual back.
class BlockVisualPool {
public:
    // Spares of each kind made at first.
    static constexpr std::size_t INITIAL_SIZE = 40;

    // The context must outlive the pool.
    explicit BlockVisualPool(GameContext& context);

    // Makes visuals until each kind has had at least perKind made in all.
    void grow(std::size_t perKind);
    // Null when the kind has no spare left.
    std::shared_ptr<GfxBlockElement> take(BlockKind kind);
    void giveBack(const std::shared_ptr<GfxBlockElement>& visual);
    // Every spare takes its kind's textures of the look, or none when the look has none for it.
    void setTextures(const std::map<BlockKind, BlockTextures>& textures) const;

    std::size_t getSize(BlockKind kind) const;

    // A kind's textures of the look, or empty ones.
    static BlockTextures texturesOf(const std::map<BlockKind, BlockTextures>& textures, BlockKind kind);

private:
    GameContext* m_context;
    std::map<BlockKind, std::vector<std::shared_ptr<GfxBlockElement>>> m_spares;
    std::map<BlockKind, std::size_t> m_createdPerKind;
};

} // namespace qv
