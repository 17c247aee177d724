/*
 * Records sprite draws on the device instead of drawing them here. begin opens a batch and keeps
 * its flags, draw packs the stored transform and its arguments into one SpriteRequest, and end
 * closes the batch; the transform carries over from batch to batch. Losing the device closes an
 * open batch and blocks begin until onResetDevice.
 */
#include "platform/gfx/Sprite.h"

#include "platform/gfx/Device.h"

namespace platform::gfx {

Result Sprite::create(Device& device, std::shared_ptr<Sprite>& out)
{
    // The device must already be owned by a shared_ptr, or the weak pointer is empty and draws
    // return InvalidCall.
    out = std::make_shared<Sprite>(device.weak_from_this());
    return Result::Ok;
}

Result Sprite::begin(std::uint32_t flags)
{
    if (m_begun || m_lost)
        return Result::InvalidCall;
    m_begun = true;
    m_lastBeginFlags = flags;
    return Result::Ok;
}

Result Sprite::setTransform(const Matrix& transform)
{
    m_transform = transform;
    return Result::Ok;
}

Result Sprite::draw(std::shared_ptr<GpuTexture> texture, const Rect* source, const Vector4* center,
                    const Vector4* position, std::uint32_t color)
{
    const std::shared_ptr<Device> device = m_device.lock();
    if (!m_begun || !texture || !device || !device->isInScene())
        return Result::InvalidCall;
    SpriteRequest request;
    request.texture = std::move(texture);
    request.transform = m_transform;
    if (source != nullptr)
        request.source = *source;
    if (center != nullptr)
        request.center = *center;
    if (position != nullptr)
        request.position = *position;
    request.color = color;
    // Blending was chosen at begin: flags of 0x10 turn it on, 0 leaves it off.
    request.alphaBlend = (m_lastBeginFlags & ALPHA_BLEND) != 0;
    device->drawSprite(request);
    return Result::Ok;
}

Result Sprite::end()
{
    if (!m_begun)
        return Result::InvalidCall;
    m_begun = false;
    return Result::Ok;
}

Result Sprite::onLostDevice()
{
    m_lost = true;
    m_begun = false;
    return Result::Ok;
}

Result Sprite::onResetDevice()
{
    m_lost = false;
    return Result::Ok;
}

} // namespace platform::gfx
