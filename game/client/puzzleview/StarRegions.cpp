/*
 * Keeps a list of star regions, each a cell with its own model, and draws those models on request.
 * add and complete identify a region by the same x and y, so both must be given its top left cell.
 */
#include "game/client/puzzleview/StarRegions.h"

#include "engine/scene/ModelEntity.h"
#include "game/client/puzzleview/BoardLayout.h"
#include "game/client/puzzleview/PuzzleContentSet.h"

namespace qv {

using tamsic::util::Vector3;

void StarRegions::add(std::int32_t x, std::int32_t y, const PuzzleContentSet* look, const BoardLayout& layout)
{
    std::shared_ptr<tamsic::scene::ModelEntity> model = m_load("puzzle_boost.bpm");
    // A null model is still recorded below, and render skips it.
    if (model && look) {
        model->setInterpolated(false);
        model->setParent(look->currentFrame);
        const Vector3 k = layout.blockScale();
        model->setScale(layout.overlayScale());
        // For cell 3, 5 this asks for 3.5, 5.5, halfway to the next cell on both axes, so one
        // model covers all four cells.
        const Vector3 place = layout.cellLocalPosition(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
        model->setPosition({place.x, place.y, place.z + k.x});
    }
    m_regions.push_back({x, y, model});
}

void StarRegions::complete(std::int32_t x, std::int32_t y)
{
    // Removes every entry for the cell, as add does not check for duplicates; without a match
    // nothing changes.
    std::erase_if(m_regions, [x, y](const Region& region) { return region.x == x && region.y == y; });
}

void StarRegions::render(float dt, float alpha, const tamsic::util::Matrix4& view,
                         const tamsic::util::Matrix4& projection) const
{
    for (const Region& region : m_regions)
        if (region.model)
            region.model->render(dt, alpha, view, projection);
}

} // namespace qv
