#pragma once

#include "engine/core/Connection.h"
#include "engine/core/Matrix4.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tamsic::graphics {
class IndexBuffer;
class RenderSystem;
class VertexBuffer;
} // namespace tamsic::graphics

namespace tamsic::particles {

class ParticleEmitter;
class ParticleMaterial;

// Draws every emitter of one particle material as quads, in one indexed draw per frame. Its buffers
// follow the device: released when it is lost, made again when it is reset.
class ParticleRenderer {
public:
    // The capacity is brought into 1..16384: quads are indexed with 16-bit indices.
    ParticleRenderer(graphics::RenderSystem& renderSystem, std::shared_ptr<ParticleMaterial> material, std::int32_t capacity);
    ~ParticleRenderer();
    ParticleRenderer(const ParticleRenderer&) = delete;
    ParticleRenderer& operator=(const ParticleRenderer&) = delete;

    void createBuffers();
    void releaseBuffers();
    void addEmitter(std::shared_ptr<ParticleEmitter> emitter);
    // Removes every entry of the emitter.
    void removeEmitter(const std::shared_ptr<ParticleEmitter>& emitter);
    // Writes the live particles as quads at the frame's interpolation factor alpha.
    void fillVertices(float alpha);
    void render(float alpha, const util::Matrix4& view, const util::Matrix4& projection);

    std::uint32_t getCapacity() const { return m_capacity; }
    std::uint32_t getDrawnCount() const { return m_drawnCount; }
    const std::vector<std::shared_ptr<ParticleEmitter>>& getEmitters() const { return m_emitters; }
    const std::shared_ptr<graphics::VertexBuffer>& getVertexBuffer() const { return m_vertexBuffer; }
    const std::shared_ptr<graphics::IndexBuffer>& getIndexBuffer() const { return m_indexBuffer; }
    const std::shared_ptr<ParticleMaterial>& getMaterial() const { return m_material; }

private:
    std::uint32_t m_capacity;
    std::uint32_t m_drawnCount = 0;
    std::vector<std::shared_ptr<ParticleEmitter>> m_emitters;
    std::shared_ptr<graphics::VertexBuffer> m_vertexBuffer;
    std::shared_ptr<graphics::IndexBuffer> m_indexBuffer;
    graphics::RenderSystem* m_renderSystem;
    std::shared_ptr<ParticleMaterial> m_material;
    util::ConnectionList m_connections;
};

} // namespace tamsic::particles
