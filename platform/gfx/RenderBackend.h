#pragma once

// How the device speaks, and how the GL side translates it
//
// The device keeps the vocabulary of the Direct3D 9 device the engine above was written against; a
// backend translates each rule below and nothing above the platform sees GL.
//
// Clip space. Vertex programs write D3D clip coordinates: x and y in -w..w with y up on the screen,
//   depth in 0..w. Every GL program gets the prelude function qvClipFromD3D in front of its stages,
//   which turns them into GL's (y negated, depth 2z - w): see GlProgram.cpp.
// Rows from the top. Every target, the back buffer too, is a frame buffer object whose first row is
//   the image's top, which is why clip y is negated. Viewports and scissor rectangles keep their
//   top-left coordinates and go to GL as they stand; present blits the back buffer upside down into
//   the window, whose first row is the bottom; readFrame and Image give rows from the top.
// Row vectors. A Matrix is sixteen floats row by row for row vectors (p * M, the translation in the
//   fourth row). Uploaded unchanged, GL reads them as columns, so GLSL's M * p is the p * M meant.
// Colours. Packed colours are A8R8G8B8 words (0xAARRGGBB: alpha in the top byte, blue in the lowest);
//   clear and sprite colours are unpacked into GL's red, green, blue, alpha floats. Pixels handed to a
//   backend (Image) are bytes red, green, blue, alpha; both A8R8G8B8 and X8R8G8B8 surfaces are GL_RGBA8.
// Cull modes. CullMode names the winding culled as the viewer sees it. GL sees each image upside down,
//   so its windings are the mirror of the viewer's: Clockwise culling draws GL's clockwise faces
//   (glFrontFace(GL_CW), back faces culled), CounterClockwise GL's counter-clockwise ones, None culls
//   nothing. The defaults are D3D's: depth test and writes on, counter-clockwise culling, blending off
//   with One and Zero, scissor test off.
// Primitives. A draw counts primitives; the backend turns them into GL's vertex counts per type.
//   Index buffers are 16-bit (Index16, GL_UNSIGNED_SHORT); vertex elements reach GL attribute slots by
//   their usage (VertexAttributeSlot.h).
// Pools. Default-pool objects (render targets, depth surfaces, dynamic buffers) belong to the device's
//   current mode: their owner releases them when the device is lost and makes them again after the
//   reset, and liveResourceCount(Pool::Default) lets tests check that it did. Managed and SystemMemory
//   objects outlive resets. GL keeps every object through a reset, so the pool changes nothing there.
// Reset and loss. A device is Operational, Lost (presents fail with DeviceLost, nothing is drawn) or
//   NotReset (ready to be reset); the framework drives created, reset, lost and destroyed in that order.
//   A GL context is never lost here: loss happens only when a test asks the framework for it. A reset
//   makes a new back buffer and depth surface, sets every state to its default and has the window follow
//   the new size, full screen and vertical sync. A GL object that outlives its context skips its deletion.
// Multisampling. Type 0 draws single-sampled; 2..16 draw into a renderbuffer of as many samples,
//   resolved into the back buffer's texture before it is shown or read. The non-maskable type 1 is
//   never asked for.
// Results. Failures come back as the device's Result codes, never as GL errors; what a backend could
//   not do is told in words through the device's problem reporter, and in the test build so is every
//   call GL refused in a frame. GL's own debug messages go to the display's listener when asked for.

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
    std::uint32_t color = 0xFFFFFFFF; // modulates the texture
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
    // A test build's backend checks after each frame that GL refused no call, and names what it
    // refused in problem (empty when nothing was).
    virtual void present(std::string& problem) = 0;
    // The window follows the new parameters (size, full screen, vertical sync).
    virtual Result reset(const PresentParameters& parameters, std::string& problem) = 0;
    // The frame last presented, rows from the top.
    virtual bool readFrame(Image& out) = 0;
};

} // namespace platform::gfx
