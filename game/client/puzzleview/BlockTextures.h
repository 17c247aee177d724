#pragma once

#include <memory>

namespace tamsic::graphics {
class Texture2D;
}

namespace qv {

// A block kind's two textures: the plain one and its alternate (the combo highlight, or for poison
// the fresh-poison look).
struct BlockTextures {
    std::shared_ptr<tamsic::graphics::Texture2D> texture;
    std::shared_ptr<tamsic::graphics::Texture2D> alternate;
};

} // namespace qv
