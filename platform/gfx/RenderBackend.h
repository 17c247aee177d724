#pragma once

#include "platform/gfx/Image.h"
#include "platform/gfx/Types.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform::gfx {

class Device;
class ShaderEffect;
class GpuTexture;
class Surface;

// One draw as the device was asked for it; what is bound comes from the device's state.
struct DrawRequest {
    PrimitiveType type = PrimitiveType::TriangleList;
    bool indexed = false;
    std::int32_t baseVertex = 0;
    std::uint32_t startVertex = 0;
    std::uint32_t startIndex = 0;
    std::uint32_t primitiveCount = 0;
};

// One sprite quad: the texture's source rectangle (all of it when absent) placed at the position
// less the centre, then moved by the transform, in pixels of the current viewport.
struct SpriteRequest {
    std::shared_ptr<GpuTexture> texture;
    Matrix transform;
    std::optional<Rect> source;
    std::optional<Vector4> center;
    std::optional<Vector4> position;
    std::uint32_t color = 0xFFFFFFFF; // A8R8G8B8, modulates the texture
    bool alphaBlend = false;
};

// The side that draws what the device is asked to do. The device keeps every state and record
// itself and hands each object creation, clear, draw and present on to its backend; without one it
// draws nothing. Failures come back as a result with a message in problem.
class RenderBackend {
public:
    RenderBackend() = default;
    virtual ~RenderBackend() = default;
    RenderBackend(const RenderBackend&) = delete;
    RenderBackend& operator=(const RenderBackend&) = delete;

    // The back buffer and its depth surface after creation and every reset.
    virtual Result attachBackBuffer(Surface& colour, Surface* depth, std::string& problem) = 0;
    // A texture was made: render targets get their storage here, others wait for their pixels.
    virtual Result onTextureCreated(GpuTexture& texture, std::string& problem) = 0;
    // The pixels of a texture made from an image file; a cube texture's six faces from a DDS cube map.
    virtual Result loadImage(GpuTexture& texture, const std::uint8_t* bytes, std::size_t size, std::string& problem) = 0;
    // The pixels of a texture made in memory, of the texture's size.
    virtual Result loadPixels(GpuTexture& texture, const Image& image, std::string& problem) = 0;
    virtual Result onDepthStencilCreated(Surface& surface, std::string& problem) = 0;
    // An effect was made from its text: its programs are built here.
    virtual Result onEffectCreated(ShaderEffect& effect, std::string& problem) = 0;

    virtual void clear(const Device& device, std::uint32_t flags, std::uint32_t color, float z, std::uint32_t stencil) = 0;
    virtual void draw(const Device& device, const DrawRequest& request) = 0;
    virtual void drawSprite(const Device& device, const SpriteRequest& request) = 0;
    virtual void present(const Device& device) = 0;
    // The window follows the new parameters (size, full screen, vertical sync).
    virtual Result reset(const PresentParameters& parameters, std::string& problem) = 0;
    // The frame last presented, rows from the top.
    virtual bool readFrame(Image& out) = 0;
};

} // namespace platform::gfx
