/*
 * Keeps a mesh's index buffer in step with the graphics device and hands its material to the
 * effect. The constructor builds the buffer from its copy of the indices, then connects to the
 * device signals, which drop the buffer and build it again from the same copy.
 */
#include "engine/scene/ModelMesh.h"

#include "engine/core/Vector4.h"
#include "engine/graphics/IndexBuffer.h"
#include "engine/graphics/RenderSystem.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/Texture2D.h"
#include "engine/scene/ModelData.h"

#include <cstring>
#include <string>

namespace tamsic::scene {
namespace {

util::Vector4 toVector4(const util::Color& color) { return {color.r, color.g, color.b, color.a}; }

} // namespace

ModelMesh::ModelMesh(graphics::RenderSystem& renderSystem, const MeshRecord& record, resources::ResourceManager& resources)
    : m_renderSystem(&renderSystem), m_indices(record.indices)
{
    createIndexBuffer();
    m_material.load(record.material, resources);
    // Both callbacks use this mesh's address, which stays valid because the class cannot be
    // copied.
    m_connections.push_back(renderSystem.deviceCreated.connect(this, &ModelMesh::createIndexBuffer));
    m_connections.push_back(renderSystem.deviceDestroyed.connect([this] { m_indexBuffer.reset(); }));
}

ModelMesh::~ModelMesh() = default;

void ModelMesh::createIndexBuffer()
{
    // Released first, so an early return below leaves no buffer from before.
    m_indexBuffer.reset();
    if (m_indices.empty())
        return;
    m_indexBuffer = m_renderSystem->createIndexBuffer(static_cast<std::uint32_t>(m_indices.size()));
    void* data = nullptr;
    if (!m_indexBuffer || !m_indexBuffer->lock(&data))
        return;
    // The buffer is created by index count but copied by bytes: 6 indices are 12 bytes.
    std::memcpy(data, m_indices.data(), m_indices.size() * sizeof(std::uint16_t));
    m_indexBuffer->unlock();
}

void ModelMesh::applyMaterial() const
{
    // The material holds the effect weakly; the locked pointer keeps it alive until all values are
    // set.
    const std::shared_ptr<graphics::Shader> effect = m_material.getEffect().lock();
    if (!effect)
        return;
    effect->setVector4("colorAmbient", toVector4(m_material.getAmbient()));
    effect->setVector4("colorDiffuse", toVector4(m_material.getDiffuse()));
    effect->setVector4("colorSpecular", toVector4(m_material.getSpecular()));
    effect->setFloat("shininess", m_material.getShininess());
    const auto& textures = m_material.getTextures();
    for (std::size_t i = 0; i < textures.size(); ++i)
        effect->setTexture("tex" + std::to_string(i), textures[i].lock());
    // The effect is shared: without this a material that names no texture would draw with the one
    // the model drawn before it left there.
    if (textures.empty())
        effect->setWhiteTexture("tex0");
}

} // namespace tamsic::scene
