/*
 * Draws one texture per call, turning its placement into a transform inside a begin and end pair
 * of its own.
 */
#include "engine/graphics/Sprite.h"

#include "engine/graphics/Texture2D.h"
#include "platform/gfx/Sprite.h"

#include <utility>

namespace tamsic::graphics {

namespace gfx = platform::gfx;

Sprite::Sprite(std::shared_ptr<gfx::Sprite> sprite) : m_sprite(std::move(sprite)) {}

Sprite::~Sprite() = default;

void Sprite::draw(const Texture2D& texture, const SpritePlacement& placement)
{
    const std::shared_ptr<gfx::GpuTexture>& gpuTexture = texture.getTexture();
    if (!gpuTexture)
        return;
    const float scale = placement.scale;
    gfx::Matrix transform;
    // Scales first, then moves: with scale 2 and x 10, a point at 5 lands at 2 * 5 + 10 = 20.
    transform.m = {scale, 0, 0, 0, 0, scale, 0, 0, 0, 0, 1, 0, placement.x, placement.y, 0, 1};
    if (gfx::failed(m_sprite->begin(gfx::Sprite::ALPHA_BLEND)))
        return;
    m_sprite->setTransform(transform);
    m_sprite->draw(gpuTexture, nullptr, nullptr, nullptr, placement.color);
    m_sprite->end();
}

} // namespace tamsic::graphics
