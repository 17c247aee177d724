#pragma once

#include <cstdint>
#include <memory>

namespace platform::gfx {
class Sprite;
}

namespace tamsic::graphics {

class Texture2D;

// Where a sprite puts a whole texture: its top-left corner in back-buffer pixels, one scale for both
// axes, and the ARGB colour its texels are multiplied with.
struct SpritePlacement {
    float x = 0.0f;
    float y = 0.0f;
    float scale = 1.0f;
    std::uint32_t color = 0xFFFFFFFF;
};

// Draws textures as alpha-blended screen quads over whatever was drawn before. Made by
// RenderSystem::createSprite for the device of the moment; one made before a device loss is made
// anew after the reset.
class Sprite {
public:
    explicit Sprite(std::shared_ptr<platform::gfx::Sprite> sprite);
    ~Sprite();
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;

    // A texture that has not loaded draws nothing.
    void draw(const Texture2D& texture, const SpritePlacement& placement);

private:
    std::shared_ptr<platform::gfx::Sprite> m_sprite;
};

} // namespace tamsic::graphics
