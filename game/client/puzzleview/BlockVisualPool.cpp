/*
 * Keeps ready-made block visuals in one stack per kind, so take and giveBack only move shared
 * pointers and grow alone constructs visuals. Visuals in use are not listed here, so setTextures
 * reaches just the spares.
 */
#include "game/client/puzzleview/BlockVisualPool.h"

#include "game/client/puzzleview/GfxBlockElement.h"

namespace qv {

namespace {

// The block kinds in the order their spares are made.
constexpr BlockKind POOL_KINDS[] = {
    BlockKind::Attack, BlockKind::Boost, BlockKind::Defense, BlockKind::Disrupt, BlockKind::Poison};

} // namespace

BlockVisualPool::BlockVisualPool(GameContext& context) : m_context(&context)
{
    for (const BlockKind kind : POOL_KINDS)
        m_spares[kind];
    grow(INITIAL_SIZE);
}

void BlockVisualPool::grow(std::size_t perKind)
{
    for (const BlockKind kind : POOL_KINDS) {
        std::size_t& created = m_createdPerKind[kind];
        // The count covers visuals ever made, including those taken. With 40 made and 30 of them
        // out, grow(64) makes 24 more and grow(40) makes none.
        for (; created < perKind; ++created)
            m_spares[kind].push_back(std::make_shared<GfxBlockElement>(*m_context, kind));
    }
}

std::shared_ptr<GfxBlockElement> BlockVisualPool::take(BlockKind kind)
{
    const auto spares = m_spares.find(kind);
    if (spares == m_spares.end() || spares->second.empty())
        return nullptr;
    std::shared_ptr<GfxBlockElement> visual = spares->second.back();
    spares->second.pop_back();
    return visual;
}

void BlockVisualPool::giveBack(const std::shared_ptr<GfxBlockElement>& visual)
{
    // The visual must not be null and must be given back once per take. A second entry for it
    // would let two blocks take the same visual.
    m_spares[visual->getKind()].push_back(visual);
}

void BlockVisualPool::setTextures(const std::map<BlockKind, BlockTextures>& textures) const
{
    for (const auto& [kind, spares] : m_spares)
        for (const std::shared_ptr<GfxBlockElement>& visual : spares)
            visual->setTextures(texturesOf(textures, kind));
}

std::size_t BlockVisualPool::getSize(BlockKind kind) const
{
    const auto spares = m_spares.find(kind);
    return spares == m_spares.end() ? 0 : spares->second.size();
}

BlockTextures BlockVisualPool::texturesOf(const std::map<BlockKind, BlockTextures>& textures, BlockKind kind)
{
    const auto found = textures.find(kind);
    return found == textures.end() ? BlockTextures{} : found->second;
}

} // namespace qv
