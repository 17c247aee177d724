#pragma once

#include "engine/core/Connection.h"
#include "engine/scene/Material.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tamsic::graphics {
class IndexBuffer;
class RenderSystem;
} // namespace tamsic::graphics

namespace tamsic::resources {
class ResourceManager;
}

namespace tamsic::scene {

struct MeshRecord;

// One mesh of a model: 16-bit indices into the model's vertex buffer and the material it is drawn
// with. The mesh keeps its indices, so it drops its index buffer with the device and builds it again
// on the next one; its material stays as it was set. A mesh without indices has no index buffer and
// is never drawn.
class ModelMesh {
public:
    ModelMesh(graphics::RenderSystem& renderSystem, const MeshRecord& record, resources::ResourceManager& resources);
    ~ModelMesh();
    ModelMesh(const ModelMesh&) = delete;
    ModelMesh& operator=(const ModelMesh&) = delete;

    // Null without a device, without indices or when the buffer could not be made.
    const std::shared_ptr<graphics::IndexBuffer>& getIndexBuffer() const { return m_indexBuffer; }
    std::size_t getIndexCount() const { return m_indices.size(); }

    const Material& getMaterial() const { return m_material; }
    void setMaterial(const Material& material) { m_material = material; }

    // Writes the colours, the shininess and the textures (as "tex0", "tex1" ...) into the material's
    // effect; nothing without an effect.
    void applyMaterial() const;

private:
    void createIndexBuffer();

    graphics::RenderSystem* m_renderSystem;
    std::shared_ptr<graphics::IndexBuffer> m_indexBuffer;
    Material m_material;
    std::vector<std::uint16_t> m_indices;
    util::ConnectionList m_connections;
};

} // namespace tamsic::scene
