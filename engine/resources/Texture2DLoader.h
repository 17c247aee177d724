#pragma once

#include "engine/resources/ResourceLoader.h"

namespace tamsic::graphics {
class RenderSystem;
class Texture2D;
} // namespace tamsic::graphics

namespace tamsic::resources {

// 2-D textures from image files; each texture is named after its file so that it can reload itself.
class Texture2DLoader : public ResourceLoader<graphics::Texture2D> {
public:
    explicit Texture2DLoader(graphics::RenderSystem& renderSystem) : m_renderSystem(&renderSystem) {}

    std::shared_ptr<graphics::Texture2D> load(const std::string& path) override;

private:
    graphics::RenderSystem* m_renderSystem;
};

} // namespace tamsic::resources
