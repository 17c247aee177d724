#pragma once

#include "engine/core/Vector3.h"
#include "engine/scene/ModelData.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// One generated solid, centred on the origin with its axis along +y (a quad lies in the x-y plane
// facing +z), with smooth normals and texture coordinates that wrap once around it:
//
//   quad <size> | box <size> | sphere <radius> <segments> <rings>
//   cylinder <radius> <height> <segments> | cone <radius> <height> <segments>
//   torus <radius> <tube> <segments> <sides>
class Shape {
public:
    enum class Kind { Quad, Box, Sphere, Cylinder, Cone, Torus };

    // Reads a shape from words[at] on and moves `at` past it; throws std::invalid_argument with the
    // reason when the words do not make one.
    static Shape read(const std::vector<std::string>& words, std::size_t& at);

    // Adds the shape's vertices to the model and its triangles to the given mesh, moved by
    // `offset` and bound wholly to the bone at `boneIndex`.
    void append(tamsic::scene::ModelData& model, std::size_t mesh, const tamsic::util::Vector3& offset,
                std::int32_t boneIndex) const;

    Kind kind() const { return m_kind; }

private:
    void appendQuad(tamsic::scene::ModelData& model, std::size_t mesh, const tamsic::util::Vector3& offset,
                    std::int32_t boneIndex) const;
    void appendBox(tamsic::scene::ModelData& model, std::size_t mesh, const tamsic::util::Vector3& offset,
                   std::int32_t boneIndex) const;
    // Every round shape is a grid of `columns` x `rows` quads over a surface function.
    void appendSurface(tamsic::scene::ModelData& model, std::size_t mesh, const tamsic::util::Vector3& offset,
                       std::int32_t boneIndex) const;
    void appendCaps(tamsic::scene::ModelData& model, std::size_t mesh, const tamsic::util::Vector3& offset,
                    std::int32_t boneIndex) const;
    void surfacePoint(float u, float v, tamsic::util::Vector3& position, tamsic::util::Vector3& normal) const;

    Kind m_kind = Kind::Quad;
    float m_size = 1.0f;   // edge, radius
    float m_extent = 1.0f; // height, tube radius
    std::uint32_t m_columns = 1;
    std::uint32_t m_rows = 1;
};

} // namespace tools
