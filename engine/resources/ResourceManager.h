#pragma once

#include "engine/resources/ResourceFolder.h"

#include <memory>

namespace tamsic::particles {
class ParticleSystem;
}

namespace tamsic::graphics {
class CubeTexture;
class RenderSystem;
class Shader;
class Texture2D;
} // namespace tamsic::graphics

namespace tamsic::scene {
class Model;
}

namespace tamsic::resources {

// One resource folder per asset kind, each with its path prefix and loader. Missing 2-D textures and
// effects come back as "error_texture.dds" and "error_effect.fx". The model folder is installed by
// the scene library (ModelLoader::installFolder), and the particle-system folder by the particle
// library (ParticleSystemLoader::installFolder), both of which build on this one.
class ResourceManager {
public:
    // Builds the 2-D texture folder (then its error texture), the cube texture folder and the shader
    // folder (then its error effect).
    explicit ResourceManager(graphics::RenderSystem& renderSystem);
    ~ResourceManager();
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    ResourceFolder<graphics::Texture2D>& getTexture2DFolder() const { return *m_texture2DFolder; }
    ResourceFolder<graphics::CubeTexture>& getCubeTextureFolder() const { return *m_cubeTextureFolder; }
    ResourceFolder<graphics::Shader>& getShaderFolder() const { return *m_shaderFolder; }
    // Null until a model folder is installed.
    ResourceFolder<scene::Model>* getModelFolder() const { return m_modelFolder.get(); }
    void setModelFolder(std::unique_ptr<ResourceFolder<scene::Model>> folder);
    // Null until a particle-system folder is installed.
    ResourceFolder<particles::ParticleSystem>* getParticleSystemFolder() const { return m_particleSystemFolder.get(); }
    void setParticleSystemFolder(std::unique_ptr<ResourceFolder<particles::ParticleSystem>> folder);

private:
    std::unique_ptr<ResourceFolder<graphics::Texture2D>> m_texture2DFolder;
    std::unique_ptr<ResourceFolder<graphics::CubeTexture>> m_cubeTextureFolder;
    std::unique_ptr<ResourceFolder<graphics::Shader>> m_shaderFolder;
    std::unique_ptr<ResourceFolder<scene::Model>> m_modelFolder;
    std::unique_ptr<ResourceFolder<particles::ParticleSystem>> m_particleSystemFolder;
};

} // namespace tamsic::resources
