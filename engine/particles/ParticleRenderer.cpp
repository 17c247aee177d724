/*
 * Gathers the live particles of its emitters into one dynamic vertex buffer and draws them with a
 * single indexed call. render calls fillVertices, which sets m_drawnCount, then binds the buffers,
 * sets the material's states and runs the effect. The indices depend on the capacity alone, so
 * they are written when the buffers are made and then reused. Device signals drop and rebuild both
 * buffers, and drawing is skipped while they are missing.
 */
#include "engine/particles/ParticleRenderer.h"

#include "engine/core/MathUtil.h"
#include "engine/graphics/EyePosition.h"
#include "engine/graphics/IndexBuffer.h"
#include "engine/graphics/RenderStates.h"
#include "engine/graphics/RenderSystem.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/VertexBuffer.h"
#include "engine/particles/ParticleEmitter.h"
#include "engine/particles/ParticleMaterial.h"
#include "engine/particles/ParticleSystemParser.h"
#include "engine/particles/ParticleVertex.h"

#include <algorithm>
#include <array>

namespace tamsic::particles {

namespace {

// Corner coordinates in vertex order; the four vertices of a quad share one position, and only the
// corner tells them apart.
constexpr std::array<std::array<float, 2>, 4> CORNERS{{{0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}}};
// Two triangles that share the diagonal between corners 0 and 2.
constexpr std::array<std::uint16_t, 6> QUAD_INDICES{0, 2, 1, 3, 2, 0};

} // namespace

// At the upper limit of 16384 quads the last vertex index is 16384 * 4 - 1 = 65535, the largest a
// 16-bit index holds; the lower limit of 1 keeps the buffers from having size zero.
ParticleRenderer::ParticleRenderer(graphics::RenderSystem& renderSystem, std::shared_ptr<ParticleMaterial> material,
                                   std::int32_t capacity)
    : m_capacity(static_cast<std::uint32_t>(std::clamp(capacity, 1, ParticleSystemParser::MAX_PARTICLES))),
      m_renderSystem(&renderSystem),
      m_material(std::move(material))
{
    m_connections.push_back(renderSystem.deviceReset.connect(this, &ParticleRenderer::createBuffers));
    m_connections.push_back(renderSystem.deviceLost.connect(this, &ParticleRenderer::releaseBuffers));
    // The signals cover later device changes, so the first buffers are made directly.
    createBuffers();
}

ParticleRenderer::~ParticleRenderer() = default;

void ParticleRenderer::createBuffers()
{
    m_vertexBuffer = m_renderSystem->createVertexBuffer(m_capacity * 4, sizeof(ParticleVertex),
                                                       graphics::RenderSystem::BUFFER_DYNAMIC);
    m_indexBuffer = m_renderSystem->createIndexBuffer(m_capacity * 6);
    void* data = nullptr;
    if (!m_indexBuffer || !m_indexBuffer->lock(&data))
        return;
    auto* const indices = static_cast<std::uint16_t*>(data);
    // Quad 2 starts at vertex 8 and gets the indices 8, 10, 9, 11, 10, 8.
    for (std::uint32_t quad = 0; quad < m_capacity; ++quad)
        for (std::size_t i = 0; i < QUAD_INDICES.size(); ++i)
            indices[std::size_t{quad} * 6 + i] = static_cast<std::uint16_t>(quad * 4 + QUAD_INDICES[i]);
    m_indexBuffer->unlock();
}

void ParticleRenderer::releaseBuffers()
{
    m_vertexBuffer.reset();
    m_indexBuffer.reset();
}

void ParticleRenderer::addEmitter(std::shared_ptr<ParticleEmitter> emitter) { m_emitters.push_back(std::move(emitter)); }

void ParticleRenderer::removeEmitter(const std::shared_ptr<ParticleEmitter>& emitter)
{
    std::erase(m_emitters, emitter);
}

void ParticleRenderer::fillVertices(float alpha)
{
    // Zeroed first, so a missing buffer or a failed lock leaves nothing to draw.
    m_drawnCount = 0;
    void* data = nullptr;
    if (!m_vertexBuffer || !m_vertexBuffer->lock(&data, graphics::VertexBuffer::LOCK_DISCARD))
        return;
    auto* vertex = static_cast<ParticleVertex*>(data);
    std::uint32_t written = 0;
    for (const std::shared_ptr<ParticleEmitter>& emitter : m_emitters) {
        const float yaw = emitter->getYaw();
        for (const Particle& particle : emitter->getLiveParticles()) {
            // At alpha 0.25 a particle that moved from x 10 to 14 is drawn at 11.
            const util::Vector3 at = util::blendVec3(particle.previousPosition, 1.0f - alpha, particle.position, alpha);
            for (const auto& corner : CORNERS)
                *vertex++ = {at.x,      at.y,      at.z, particle.color.r, particle.color.g, particle.color.b,
                             particle.color.a, corner[0], corner[1], particle.rotation - yaw, particle.size * 0.5f};
            // Checked right after each particle, so the pointer never writes past the buffer;
            // whatever follows in the emitter order is left out. At capacity 100 the hundredth
            // particle ends the fill with a count of 99.
            if (++written == m_capacity) {
                // A full buffer draws one quad less than it holds.
                written = m_capacity - 1;
                m_vertexBuffer->unlock();
                m_drawnCount = written;
                return;
            }
        }
    }
    m_vertexBuffer->unlock();
    m_drawnCount = written;
}

void ParticleRenderer::render(float alpha, const util::Matrix4& view, const util::Matrix4& projection)
{
    graphics::RenderStates* const states = m_renderSystem->getRenderStates();
    if (!m_vertexBuffer || !m_indexBuffer || states == nullptr)
        return;
    const util::Vector3 eye = graphics::getEyePosition(view);
    fillVertices(alpha);
    if (m_drawnCount == 0)
        return;
    states->setVertexBuffer(*m_vertexBuffer);
    states->setIndexBuffer(*m_indexBuffer);
    // The local pointer keeps the effect alive until the draw is done.
    const std::shared_ptr<graphics::Shader> effect = m_material->getEffect();
    if (!effect)
        return;
    effect->setMatrix("matViewProj", util::multiplyMatrix(view, projection));
    effect->setVector3("vecEye", eye);
    effect->setTexture("tex0", m_material->getTexture());
    states->setAlphaBlendEnable(m_material->isAlphaBlendEnabled());
    states->setSourceBlend(m_material->getSourceBlend());
    states->setDestinationBlend(m_material->getDestinationBlend());
    states->setZWriteEnable(m_material->isZWriteEnabled());
    states->setZEnable(m_material->isZEnabled());
    // A particle is a quad turned to the eye: the way its corners wind on screen follows the camera's
    // handedness, and it has no back to cull.
    states->disableCulling();
    effect->begin();
    effect->beginPass(0);
    // Two triangles per quad, while the vertex count spans the whole buffer: 10 quads at capacity
    // 100 give 20 triangles over 400 vertices.
    m_renderSystem->drawIndexedPrimitive(platform::gfx::PrimitiveType::TriangleList, m_drawnCount * 2, m_capacity * 4);
    effect->endPass();
    effect->end();
}

} // namespace tamsic::particles
