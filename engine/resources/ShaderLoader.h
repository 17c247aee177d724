#pragma once

#include "engine/resources/ResourceLoader.h"

namespace tamsic::graphics {
class RenderSystem;
class Shader;
} // namespace tamsic::graphics

namespace tamsic::resources {

// Shader effects from effect files; each is named after its file so that it can reload itself.
class ShaderLoader : public ResourceLoader<graphics::Shader> {
public:
    explicit ShaderLoader(graphics::RenderSystem& renderSystem) : m_renderSystem(&renderSystem) {}

    std::shared_ptr<graphics::Shader> load(const std::string& path) override;
    // Every user shares the loaded effect.
    std::shared_ptr<graphics::Shader> createInstance(const std::shared_ptr<graphics::Shader>& shader) override
    {
        return shader;
    }

private:
    graphics::RenderSystem* m_renderSystem;
};

} // namespace tamsic::resources
