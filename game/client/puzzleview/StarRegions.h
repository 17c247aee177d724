#pragma once

#include "engine/core/Matrix4.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tamsic::scene {
class ModelEntity;
}

namespace qv {

class BoardLayout;
struct PuzzleContentSet;

// The star regions on the board: a "puzzle_boost.bpm" square over each region's four cells from its
// appearance until it is completed.
class StarRegions {
public:
    // Loads one model by file name, or null.
    using ModelLoader = std::function<std::shared_ptr<tamsic::scene::ModelEntity>(const std::string&)>;

    explicit StarRegions(ModelLoader load) : m_load(std::move(load)) {}

    // The region whose top left cell is x, y, hung on the look's frame (without a look it is counted
    // but not placed).
    void add(std::int32_t x, std::int32_t y, const PuzzleContentSet* look, const BoardLayout& layout);
    void complete(std::int32_t x, std::int32_t y);
    void clear() { m_regions.clear(); }
    std::size_t size() const { return m_regions.size(); }
    void render(float dt, float alpha, const tamsic::util::Matrix4& view, const tamsic::util::Matrix4& projection) const;

private:
    struct Region {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::shared_ptr<tamsic::scene::ModelEntity> model;
    };

    ModelLoader m_load;
    std::vector<Region> m_regions;
};

} // namespace qv
