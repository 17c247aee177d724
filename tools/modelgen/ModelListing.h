#pragma once

#include "engine/scene/ModelData.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tools {

// The game's generated data as one listing file names it: models (a quad or a box each, with bones
// and clips) and flat-colour textures.
//
//   model <file.bpm> quad|box <size>   starts a model; a quad lies in the x-y plane facing +z
//   effect <file.fx>                   its material's effect under data/shaders/ (default "model.fx")
//   texture <file.dds>                 a texture of its material under data/textures/, in order
//   bone <name> [<parent>]             a bone; the parent is an earlier bone; none listed: one "root"
//   clip <name> <seconds>              an animation keying every bone at its start and end
//   image <file.dds> <rrggbb>          a 4 x 4 texture of one colour
//
// Words are separated by blanks; "#" starts a comment.
class ModelListing {
public:
    struct Image {
        std::string file;
        std::uint8_t red = 0;
        std::uint8_t green = 0;
        std::uint8_t blue = 0;
    };

    // The listing, or nothing with the first fault in `error` as "line N: reason".
    static std::optional<ModelListing> parse(const std::string& text, std::string& error);

    // The model files in listing order, each named by its file.
    const std::vector<tamsic::scene::ModelData>& getModels() const { return m_models; }
    const std::vector<Image>& getImages() const { return m_images; }

private:
    std::vector<tamsic::scene::ModelData> m_models;
    std::vector<Image> m_images;
};

} // namespace tools
