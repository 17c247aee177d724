#pragma once

#include <cstdint>

namespace platform::gfx {
class Device;
}

namespace tamsic::graphics {

class IndexBuffer;
class VertexBuffer;
class VertexDeclaration;

// The render-state and binding calls the engine makes; one per device, owned by the render system.
class RenderStates {
public:
    explicit RenderStates(platform::gfx::Device& device);
    RenderStates(const RenderStates&) = delete;
    RenderStates& operator=(const RenderStates&) = delete;

    // Clockwise culling, no point sprites, no alpha blending, blend One / InvSrcAlpha, depth on.
    void setDefaults();
    // Engine blend factors (BlendMode).
    void setSourceBlend(std::int32_t factor);
    void setDestinationBlend(std::int32_t factor);
    void setAlphaBlendEnable(bool enable);
    void setZEnable(bool enable);
    void setZWriteEnable(bool enable);
    // Draws both sides of every triangle, until the defaults are set again.
    void disableCulling();
    void setIndexBuffer(const IndexBuffer& buffer);
    void setVertexBuffer(const VertexBuffer& buffer);
    void setVertexDeclaration(const VertexDeclaration& declaration);
    // Turns the scissor test on with the rectangle.
    void setScissorRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    void disableScissorTest();

private:
    platform::gfx::Device& m_device;
};

} // namespace tamsic::graphics
