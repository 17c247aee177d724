#pragma once

#include "engine/scene/ModelData.h"
#include "tools/modelgen/TextureRecipe.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tools {

// The game's generated data as one listing file names it: models built from shapes (with bones,
// clips and material colours) and textures.
//
//   model <file.bpm> <shape> [at <x> <y> <z>] [facing <axis>] [colour <rrggbb>]
//                                      starts a model with one shape (see Shape for the shapes)
//   part <shape> [at <x> <y> <z>] [facing <axis>] [on <bone>] [colour <rrggbb>]
//                                      adds a shape, moved, its +y axis turned to +x, -x, +y, -y,
//                                      +z or -z, bound to an earlier bone, in a colour of its own
//                                      (parts of one colour share a mesh)
//     ... [tiles <u> <v>] [twosided]     (after model or part) the texture repeated u times across and v
//                                      times down the shape; each face doubled to be seen from either side
//   colour <rrggbb>                    the model's colour (its first mesh's diffuse and ambient)
//   effect <file.fx>                   its materials' effect under data/shaders/ (default "model.fx")
//   texture <file.dds>                 a texture of its materials under data/textures/, in order
//   bone <name> [<parent>]             a bone; the parent is an earlier bone; none listed: one "root"
//   clip <name> <seconds>              an animation; every bone rests at its start and end unless keyed
//   key <bone> <seconds> [move <x> <y> <z>] [turn x|y|z <degrees>] [scale <factor>] [about <x> <y> <z>]
//                                      the bone's pose at that time of the last clip: scaled and turned
//                                      about the point (the origin unless given), then moved; poses
//                                      between keys blend
//   image <file.dds> <recipe>          a texture (see TextureRecipe for the recipes)
//
// Words are separated by blanks; "#" starts a comment.
class ModelListing {
public:
    // The listing, or nothing with the first fault in `error` as "line N: reason".
    static std::optional<ModelListing> parse(const std::string& text, std::string& error);

    // The model files in listing order, each named by its file.
    const std::vector<tamsic::scene::ModelData>& getModels() const { return m_models; }
    const std::vector<TextureRecipe>& getImages() const { return m_images; }

private:
    std::vector<tamsic::scene::ModelData> m_models;
    std::vector<TextureRecipe> m_images;
};

} // namespace tools
