#pragma once

#include "engine/core/Connection.h"
#include "engine/scene/ModelData.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace tamsic::graphics {
class RenderSystem;
class VertexBuffer;
class VertexDeclaration;
} // namespace tamsic::graphics

namespace tamsic::resources {
class ResourceManager;
}

namespace tamsic::scene {

class ModelMesh;
class Skeleton;

// The drawable form of one model-lib file: one vertex buffer shared by all meshes, its declaration,
// the meshes with their materials, and the skeleton with its animations when the file has bones.
// When the device is re-created the model makes its vertex buffer and declaration again; the meshes
// (and the materials set on them) stay and rebuild their own index buffers.
class Model {
public:
    // The vertex as the buffer holds it.
    struct Vertex {
        std::array<float, 3> position{};
        std::array<float, 3> normal{};
        std::array<std::array<float, 2>, 3> textureCoordinates{}; // v flipped to 1 - v
        std::array<float, 4> blendWeights{};
        std::array<float, 4> blendIndices{}; // bone indices, as floats
    };
    static constexpr std::uint32_t VERTEX_SIZE = 80;

    // Expects data the model-lib reader accepted. Device objects that cannot be made are logged by
    // the render system and left empty; construction itself does not fail.
    Model(graphics::RenderSystem& renderSystem, const ModelData& data, resources::ResourceManager& resources);
    ~Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    // A model of its own from the same data: new meshes, materials, buffers, skeleton and animations.
    std::shared_ptr<Model> clone() const;

    std::size_t getMeshCount() const { return m_meshes.size(); }
    // The index must be below the mesh count.
    const std::shared_ptr<ModelMesh>& getMesh(std::size_t index) const { return m_meshes[index]; }
    // Null without bones.
    const std::shared_ptr<Skeleton>& getSkeleton() const { return m_skeleton; }
    // Null while there is no device or when it could not be made.
    const std::shared_ptr<graphics::VertexBuffer>& getVertexBuffer() const { return m_vertexBuffer; }
    const std::shared_ptr<graphics::VertexDeclaration>& getVertexDeclaration() const { return m_vertexDeclaration; }
    bool isGeometryless() const { return m_geometryless; }
    const ModelData& getData() const { return m_data; }

    // One vertex per record: the first three texture-coordinate sets, and with bones the four
    // strongest influences, normalised (all weight on bone 0 when they add up to nothing).
    static std::vector<Vertex> buildVertices(const ModelData& data);

private:
    void createVertexBuffer();
    void createVertexDeclaration();
    void createMeshes();
    void createSkeleton();
    void createAnimations();
    void onDeviceCreated();
    void onDeviceDestroyed();

    graphics::RenderSystem* m_renderSystem;
    resources::ResourceManager* m_resources;
    ModelData m_data;
    std::vector<std::shared_ptr<ModelMesh>> m_meshes;
    std::shared_ptr<Skeleton> m_skeleton;
    std::shared_ptr<graphics::VertexBuffer> m_vertexBuffer;
    std::shared_ptr<graphics::VertexDeclaration> m_vertexDeclaration;
    std::vector<Vertex> m_vertices;
    bool m_geometryless;
    util::ConnectionList m_connections;
};

static_assert(sizeof(Model::Vertex) == Model::VERTEX_SIZE);

} // namespace tamsic::scene
