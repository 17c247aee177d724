#pragma once

#include "engine/core/Signal.h"
#include "engine/graphics/DepthSurface.h"
#include "engine/graphics/RenderMode.h"
#include "engine/graphics/VertexElement.h"
#include "platform/gfx/DebugOutput.h"
#include "platform/gfx/Types.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform::gfx {
class Device;
class ShaderEffect;
class Framework;
class GpuTexture;
class Window;
} // namespace platform::gfx

namespace tamsic::graphics {

class CubeTexture;
class IndexBuffer;
class RenderStates;
class DeviceWindow;
class Shader;
class Sprite;
class Texture2D;
class VertexBuffer;
class VertexDeclaration;

// What is drawn and what GL reports, named in the engine's terms for the code above it.
using PrimitiveType = platform::gfx::PrimitiveType;
using DebugOutput = platform::gfx::DebugOutput;

// The buffers a clear empties, combined with |: ClearBuffers::Target | ClearBuffers::Depth.
enum class ClearBuffers : std::uint8_t { Target = 1, Depth = 2, Stencil = 4 };

constexpr ClearBuffers operator|(ClearBuffers left, ClearBuffers right)
{
    return static_cast<ClearBuffers>(static_cast<std::uint8_t>(left) | static_cast<std::uint8_t>(right));
}

constexpr bool includes(ClearBuffers buffers, ClearBuffers buffer)
{
    return (static_cast<std::uint8_t>(buffers) & static_cast<std::uint8_t>(buffer)) != 0;
}

// Owns the game window and the 3-D device for the whole run. Device events and window input reach
// the rest of the engine through the signals below; every GPU object is made by the factories here.
class RenderSystem {
public:
    // Vertex buffer flags.
    static constexpr std::uint32_t BUFFER_DYNAMIC = 2;
    static constexpr std::uint32_t BUFFER_POINTS = 4;

    util::Signal<const RenderMode&> renderModeChanged;
    util::Signal<> deviceReset;
    util::Signal<> deviceLost;
    util::Signal<> deviceCreated;
    util::Signal<> deviceDestroyed;
    util::Signal<int, int> mouseMoved;                   // x, y in client pixels
    util::Signal<int, int> mouseMotion;                  // full screen: how far the mouse moved, across and down, in pixels
    util::Signal<int, int, int> mouseButtonUp;           // button (0 left, 1 right, 2 middle), x, y
    util::Signal<int, int, int> mouseButtonDown;
    util::Signal<int> mouseWheel;                        // the wheel's turn, 120 a notch, positive away from the user
    util::Signal<std::uint32_t> keyUp;                   // key code
    util::Signal<std::uint32_t> keyDown;                 // key code, auto-repeat included
    util::Signal<std::uint32_t> charTyped;               // character code

    // From now on the first interrupt or termination signal asks the window to close at its next pump,
    // as closing it does; a second one ends the program at once.
    static void closeWindowOnSignals();

    // Throws RenderSystemException when the framework, the window or the device cannot be made.
    explicit RenderSystem(const RenderMode& mode);
    ~RenderSystem();
    RenderSystem(const RenderSystem&) = delete;
    RenderSystem& operator=(const RenderSystem&) = delete;

    bool setRenderMode(const RenderMode& mode);
    bool updateRenderMode();
    const RenderMode& getRenderMode() const;
    RenderStates* getRenderStates() const;
    // The device, the framework and the window under the render system, for the engine's own
    // drawing code (gui, particles) and for tests that drive the window and the device; the game
    // draws through the calls and handles below instead.
    platform::gfx::Device* getDevice() const;
    platform::gfx::Framework& getFramework() const;
    platform::gfx::PresentParameters getPresentParameters() const;
    platform::gfx::Window* getWindowHandle() const;
    // GL's own messages about the calls made, each logged once at the level of its severity; one
    // Warning when they are asked for and the drawing side offers none (headless, or an old driver).
    void setDebugOutput(DebugOutput output);

    bool canRender() const;
    void beginScene();
    void endScene();
    // False once the window asked to quit; otherwise runs the frame step that presents.
    bool present();
    void clear(ClearBuffers buffers);
    bool drawPrimitive(PrimitiveType type, std::uint32_t primitiveCount);
    bool drawIndexedPrimitive(PrimitiveType type, std::uint32_t primitiveCount, std::uint32_t vertexCount);
    void captureState();
    void applyState();
    // A texture becomes render target 0; null returns to the back buffer and its depth surface.
    void setRenderTarget(Texture2D* texture);
    // The depth surface drawing tests against now: the back buffer's own one unless another was bound.
    DepthSurface getDepthSurface() const;
    // Binds a depth surface beside the current render target; an empty handle binds none.
    void setDepthSurface(const DepthSurface& surface);
    void pumpMessages();
    void shutdown();

    std::shared_ptr<VertexBuffer> createVertexBuffer(std::uint32_t vertexCount, std::uint32_t vertexSize,
                                                     std::uint32_t flags);
    std::shared_ptr<IndexBuffer> createIndexBuffer(std::uint32_t indexCount);
    std::shared_ptr<VertexDeclaration> createVertexDeclaration(const std::vector<VertexElement>& elements);
    // A failure is one Error line, naming the file when one is given and saying why its header was
    // refused (a file that is refused while its pixels are decoded is reported by the device too).
    std::shared_ptr<Texture2D> createTexture2D(const std::uint8_t* bytes, std::size_t size,
                                               const std::string& fileName = {});
    std::shared_ptr<CubeTexture> createCubeTexture(const std::uint8_t* bytes, std::size_t size,
                                                   const std::string& fileName = {});
    // A failure is one Error line, naming the file when one is given and saying why (the effect
    // text's fault or the shader compiler's message).
    std::shared_ptr<Shader> createShader(const std::uint8_t* bytes, std::size_t size, const std::string& fileName = {});
    std::shared_ptr<Texture2D> createRenderTargetTexture(std::uint32_t width, std::uint32_t height);
    // Multisample: below 2 none, else the last listed type not above the wanted one. Empty without a
    // device or when the device refuses.
    DepthSurface createDepthSurface(std::uint32_t width, std::uint32_t height, std::int32_t multisampleType);
    // A sprite on the current device (null without one).
    std::unique_ptr<Sprite> createSprite();

    // Appends each display resolution of the adapter once, in enumeration order.
    void getDisplayResolutions(std::vector<std::pair<std::uint32_t, std::uint32_t>>& resolutions) const;
    // The multisample types of the current device settings, without the non-maskable type 1.
    void getMultisampleTypes(std::vector<std::int32_t>& types) const;

    // Three display values kept for the renderers.
    void setDisplayParameters(float first, float second, float third);
    const std::array<float, 3>& getDisplayParameters() const { return m_displayParameters; }

private:
    // The device objects behind the engine's own resources, which make them anew from their bytes
    // after a device is recreated; the same failure lines as the factories above.
    friend class CubeTexture;
    friend class Shader;
    friend class Texture2D;
    std::shared_ptr<platform::gfx::GpuTexture> createTextureFromMemory(const std::uint8_t* bytes, std::size_t size,
                                                                       const std::string& fileName = {});
    std::shared_ptr<platform::gfx::GpuTexture> createCubeTextureFromMemory(const std::uint8_t* bytes,
                                                                           std::size_t size,
                                                                           const std::string& fileName = {});
    std::shared_ptr<platform::gfx::ShaderEffect> createEffectFromMemory(const std::uint8_t* bytes, std::size_t size,
                                                                        const std::string& fileName = {});

    std::unique_ptr<DeviceWindow> m_deviceWindow;
    std::array<float, 3> m_displayParameters{};
};

} // namespace tamsic::graphics
