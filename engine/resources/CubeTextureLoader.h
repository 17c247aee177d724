#pragma once

#include "engine/resources/ResourceLoader.h"

namespace tamsic::graphics {
class RenderSystem;
class CubeTexture;
} // namespace tamsic::graphics

namespace tamsic::resources {

// Cube textures from image files; each is named after its file so that it can reload itself.
class CubeTextureLoader : public ResourceLoader<graphics::CubeTexture> {
public:
    explicit CubeTextureLoader(graphics::RenderSystem& renderSystem) : m_renderSystem(&renderSystem) {}

    std::shared_ptr<graphics::CubeTexture> load(const std::string& path) override;

private:
    graphics::RenderSystem* m_renderSystem;
};

} // namespace tamsic::resources
