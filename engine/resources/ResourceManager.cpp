/*
 * Wires each folder to its loader and path prefix at start-up; the texture and shader folders also
 * load a fallback right away, so the render system must be able to create resources before this
 * constructor runs.
 */
#include "engine/resources/ResourceManager.h"

#include "engine/graphics/CubeTexture.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/Texture2D.h"
#include "engine/resources/CubeTextureLoader.h"
#include "engine/resources/ShaderLoader.h"
#include "engine/resources/Texture2DLoader.h"

namespace tamsic::resources {

ResourceManager::ResourceManager(graphics::RenderSystem& renderSystem)
    : m_texture2DFolder(
          std::make_unique<ResourceFolder<graphics::Texture2D>>(std::make_shared<Texture2DLoader>(renderSystem))),
      m_cubeTextureFolder(
          std::make_unique<ResourceFolder<graphics::CubeTexture>>(std::make_shared<CubeTextureLoader>(renderSystem))),
      m_shaderFolder(std::make_unique<ResourceFolder<graphics::Shader>>(std::make_shared<ShaderLoader>(renderSystem)))
{
    m_texture2DFolder->setPrefix("data/textures/");
    // The prefix has to be set first, because this call loads at once, here from
    // data/textures/error_texture.dds.
    m_texture2DFolder->setErrorResource("error_texture.dds");
    m_cubeTextureFolder->setPrefix("data/textures/");
    m_shaderFolder->setPrefix("data/shaders/");
    m_shaderFolder->setErrorResource("error_effect.fx");
}

ResourceManager::~ResourceManager() = default;

void ResourceManager::setModelFolder(std::unique_ptr<ResourceFolder<scene::Model>> folder)
{
    // Replacing a folder destroys the old one with its cache, so pointers taken from
    // getModelFolder before this no longer hold.
    m_modelFolder = std::move(folder);
}

void ResourceManager::setParticleSystemFolder(std::unique_ptr<ResourceFolder<particles::ParticleSystem>> folder)
{
    m_particleSystemFolder = std::move(folder);
}

} // namespace tamsic::resources
