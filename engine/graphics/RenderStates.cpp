/*
 * Turns the engine's drawing settings into calls on one device. Construction puts the device into
 * a known default state, and the setters then change one setting at a time. No setting is cached
 * here, so each call reaches the device and a change lasts until something sets that state again.
 * Blend factors pass through toD3DBlend on their way, while buffers and declarations are unwrapped
 * to their device objects.
 */
#include "engine/graphics/RenderStates.h"

#include "engine/graphics/BlendMode.h"
#include "engine/graphics/IndexBuffer.h"
#include "engine/graphics/VertexBuffer.h"
#include "engine/graphics/VertexDeclaration.h"
#include "platform/gfx/Device.h"

namespace tamsic::graphics {

using platform::gfx::RenderState;

RenderStates::RenderStates(platform::gfx::Device& device) : m_device(device)
{
    setDefaults();
}

// Leaves the scissor test and the bound buffers as they are; a caller that turned scissoring on
// must turn it off itself.
void RenderStates::setDefaults()
{
    m_device.setRenderState(RenderState::CullMode, static_cast<std::uint32_t>(platform::gfx::CullMode::Clockwise));
    m_device.setRenderState(RenderState::PointSpriteEnable, 0);
    m_device.setRenderState(RenderState::AlphaBlendEnable, 0);
    // The factors are set although blending is off, so setAlphaBlendEnable(true) alone gives
    // source + destination * (1 - source alpha), the form for premultiplied colours.
    setSourceBlend(BLEND_ONE);
    setDestinationBlend(BLEND_INVSRCALPHA);
    m_device.setRenderState(RenderState::ZWriteEnable, 1);
    m_device.setRenderState(RenderState::ZEnable, 1);
}

void RenderStates::setSourceBlend(std::int32_t factor)
{
    m_device.setRenderState(RenderState::SourceBlend, static_cast<std::uint32_t>(toD3DBlend(factor)));
}

void RenderStates::setDestinationBlend(std::int32_t factor)
{
    m_device.setRenderState(RenderState::DestinationBlend, static_cast<std::uint32_t>(toD3DBlend(factor)));
}

void RenderStates::setAlphaBlendEnable(bool enable)
{
    m_device.setRenderState(RenderState::AlphaBlendEnable, enable ? 1 : 0);
}

void RenderStates::setZEnable(bool enable)
{
    m_device.setRenderState(RenderState::ZEnable, enable ? 1 : 0);
}

void RenderStates::setZWriteEnable(bool enable)
{
    m_device.setRenderState(RenderState::ZWriteEnable, enable ? 1 : 0);
}

void RenderStates::disableCulling()
{
    m_device.setRenderState(RenderState::CullMode, static_cast<std::uint32_t>(platform::gfx::CullMode::None));
}

void RenderStates::setIndexBuffer(const IndexBuffer& buffer)
{
    m_device.setIndices(buffer.getBuffer());
}

void RenderStates::setVertexBuffer(const VertexBuffer& buffer)
{
    // Binds stream 0 from its first byte, with the vertex size as the stride from one vertex to
    // the next.
    m_device.setStreamSource(0, buffer.getBuffer(), 0, buffer.getVertexSize());
}

void RenderStates::setVertexDeclaration(const VertexDeclaration& declaration)
{
    m_device.setVertexDeclaration(declaration.getDeclaration());
}

void RenderStates::setScissorRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
{
    m_device.setRenderState(RenderState::ScissorTestEnable, 1);
    m_device.setScissorRect(platform::gfx::Rect{left, top, right, bottom});
}

void RenderStates::disableScissorTest()
{
    m_device.setRenderState(RenderState::ScissorTestEnable, 0);
}

} // namespace tamsic::graphics
