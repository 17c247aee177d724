/*
 * Gives the engine one entry point for drawing, switching render targets and creating graphics
 * resources, on top of the device that DeviceWindow owns. Methods that use the device fetch its
 * pointer again on each call and test it for null, so calls made while there is no device do
 * nothing or report failure. The creators share one path: ask the device or a loader for the raw
 * object, check the result, then wrap it in an engine type. State capture and the return to the
 * back buffer use the record that DeviceWindow keeps.
 */
#include "engine/graphics/RenderSystem.h"

#include "engine/core/Log.h"
#include "engine/graphics/CubeTexture.h"
#include "engine/graphics/DeviceErrorText.h"
#include "engine/graphics/IndexBuffer.h"
#include "engine/graphics/DeviceWindow.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/Sprite.h"
#include "engine/graphics/Texture2D.h"
#include "engine/graphics/VertexBuffer.h"
#include "engine/graphics/VertexDeclaration.h"
#include "platform/gfx/CloseSignals.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/ShaderEffect.h"
#include "platform/gfx/Framework.h"
#include "platform/gfx/GpuBuffer.h"
#include "platform/gfx/GpuTexture.h"
#include "platform/gfx/GpuVertexDeclaration.h"
#include "platform/gfx/ImageFile.h"
#include "platform/gfx/Sprite.h"
#include "platform/gfx/StateBlock.h"
#include "platform/gfx/Surface.h"

#include <algorithm>
#include <limits>

namespace tamsic::graphics {

namespace gfx = platform::gfx;
using util::LogLevel;

namespace {

// Kept on every effect as its creation flags and read back from it; the GL side compiles and lays out
// matrices the same whatever they say.
constexpr std::uint32_t EFFECT_FLAGS = 0x8010;

void logFailure(const char* text, gfx::Result result)
{
    util::log(LogLevel::Error, text, deviceErrorText(result));
}

// One Error line: with the file's name and the reason the header was refused for when both are known
// (a refused decode the device reports itself), else the device's error text.
void logTextureFailure(const char* text, const char* fileText, const std::string& fileName, gfx::Result result,
                       const std::string& problem)
{
    // Without a file name the problem text is not used and the line carries only the device's
    // error text.
    if (fileName.empty())
        logFailure(text, result);
    else
        util::log(LogLevel::Error, fileText, fileName, ": ", problem.empty() ? deviceErrorText(result) : problem);
}

LogLevel logLevelOf(gfx::DebugSeverity severity)
{
    switch (severity) {
    case gfx::DebugSeverity::High: return LogLevel::Error;
    case gfx::DebugSeverity::Medium: return LogLevel::Warning;
    case gfx::DebugSeverity::Low: return LogLevel::Info;
    case gfx::DebugSeverity::Notification: return LogLevel::Debug;
    }
    // Reached only for a value outside the four enumerators, which then logs at the quietest level
    // used here.
    return LogLevel::Debug;
}

// Byte size of count elements of a size, or nothing when it does not fit a device buffer.
bool bufferLength(std::uint32_t count, std::uint32_t size, std::uint32_t& length)
{
    // The cast widens before the multiplication. With 70000 elements of 70000 bytes the product is
    // 4,900,000,000, which is refused below; in 32 bits it would wrap to 605,032,704 and pass as a
    // valid length.
    const std::uint64_t bytes = static_cast<std::uint64_t>(count) * size;
    // A zero count or a zero size is refused here too. The output length is written only on
    // success.
    if (bytes == 0 || bytes > std::numeric_limits<std::uint32_t>::max())
        return false;
    length = static_cast<std::uint32_t>(bytes);
    return true;
}

} // namespace

void RenderSystem::closeWindowOnSignals() { platform::gfx::installCloseSignalHandlers(); }

RenderSystem::RenderSystem(const RenderMode& mode) : m_deviceWindow(std::make_unique<DeviceWindow>(*this))
{
    // Runs in the body, after m_deviceWindow is set, because the forwarding methods of this class
    // dereference that pointer. If it throws, this destructor does not run, but the DeviceWindow
    // member is still destroyed.
    m_deviceWindow->initialize(mode);
}

RenderSystem::~RenderSystem()
{
    util::log(LogLevel::Trace, "RenderSystem::~RenderSystem() - m_renderSystemHandle destroyed");
    // Shuts down while m_deviceWindow still exists, since members are destroyed after this body. A
    // caller may already have called shutdown() itself, so DeviceWindow::shutdown has to accept a
    // second call.
    shutdown();
}

bool RenderSystem::setRenderMode(const RenderMode& mode) { return m_deviceWindow->setRenderMode(mode); }

bool RenderSystem::updateRenderMode() { return m_deviceWindow->updateRenderMode(); }

const RenderMode& RenderSystem::getRenderMode() const { return m_deviceWindow->getRenderMode(); }

// Can be null, as DeviceWindow starts with no device. Callers should fetch it anew rather than
// keep it across a mode change or shutdown.
gfx::Device* RenderSystem::getDevice() const { return m_deviceWindow->getDevice(); }

RenderStates* RenderSystem::getRenderStates() const { return m_deviceWindow->getRenderStates(); }

gfx::PresentParameters RenderSystem::getPresentParameters() const
{
    return m_deviceWindow->getFramework().getPresentParameters();
}

gfx::Window* RenderSystem::getWindowHandle() const { return m_deviceWindow->getFramework().getWindow(); }

gfx::Framework& RenderSystem::getFramework() const { return m_deviceWindow->getFramework(); }

void RenderSystem::setDebugOutput(DebugOutput output)
{
    // The callback captures nothing, so it holds no reference to this object and stays valid
    // however long the framework keeps it.
    const gfx::Result result = m_deviceWindow->getFramework().setDebugOutput(
        output, [](gfx::DebugSeverity severity, const std::string& message) {
            util::log(logLevelOf(severity), "GL debug output: ", message);
        });
    // Missing debug output is only a warning, and the render system carries on without it.
    if (gfx::failed(result))
        util::log(LogLevel::Warning, "GL debug output was asked for, but the drawing side offers none");
}

bool RenderSystem::canRender() const
{
    gfx::Device* device = getDevice();
    const gfx::Framework& framework = getFramework();
    // The null test has to come first, as the && chain stops there before the device is used. A
    // frame is worth drawing only when the device reports Ok, rendering is not paused and the
    // framework is active.
    return device != nullptr && device->testCooperativeLevel() == gfx::Result::Ok && !framework.isRenderingPaused() &&
           framework.isActive();
}

void RenderSystem::beginScene()
{
    if (gfx::Device* device = getDevice())
        device->beginScene();
}

void RenderSystem::endScene()
{
    if (gfx::Device* device = getDevice())
        device->endScene();
}

bool RenderSystem::present() { return m_deviceWindow->present(); }

void RenderSystem::clear(ClearBuffers buffers)
{
    gfx::Device* device = getDevice();
    if (device == nullptr)
        return;
    std::uint32_t flags = 0;
    if (includes(buffers, ClearBuffers::Target))
        flags |= gfx::clear::TARGET;
    if (includes(buffers, ClearBuffers::Depth))
        flags |= gfx::clear::ZBUFFER;
    if (includes(buffers, ClearBuffers::Stencil))
        flags |= gfx::clear::STENCIL;
    // The clear values are fixed at colour 0, depth 1.0 and stencil 0, and the flags decide which
    // of them take effect. Asking for Target and Depth, for example, leaves the stencil contents
    // alone.
    device->clear(flags, 0, 1.0f, 0);
}

bool RenderSystem::drawPrimitive(PrimitiveType type, std::uint32_t primitiveCount)
{
    gfx::Device* device = getDevice();
    // Draws from the first vertex of the bound stream. False means either that there is no device
    // or that the device refused the call.
    return device != nullptr && gfx::succeeded(device->drawPrimitive(type, 0, primitiveCount));
}

bool RenderSystem::drawIndexedPrimitive(PrimitiveType type, std::uint32_t primitiveCount, std::uint32_t vertexCount)
{
    gfx::Device* device = getDevice();
    // The device takes the vertex count before the primitive count, the reverse of this method's
    // parameters. A quad made of two triangles over four shared corners passes primitiveCount 2
    // and vertexCount 4. Base vertex, lowest index and first index are all 0, so drawing starts at
    // the front of the bound buffers.
    return device != nullptr &&
           gfx::succeeded(device->drawIndexedPrimitive(type, 0, 0, vertexCount, 0, primitiveCount));
}

void RenderSystem::captureState()
{
    // The record holds a state block only between a reset and a loss; outside that span the
    // capture is skipped silently.
    if (const std::shared_ptr<gfx::StateBlock>& stateBlock = m_deviceWindow->getDeviceState().stateBlock)
        stateBlock->capture();
}

void RenderSystem::applyState()
{
    // Puts back what the last captureState() stored, and is skipped in the same way when there is
    // no state block.
    if (const std::shared_ptr<gfx::StateBlock>& stateBlock = m_deviceWindow->getDeviceState().stateBlock)
        stateBlock->apply();
}

void RenderSystem::setRenderTarget(Texture2D* texture)
{
    gfx::Device* device = getDevice();
    if (device == nullptr)
        return;
    // Null means drawing to the window again, which restores both the back buffer and its depth
    // surface.
    if (texture == nullptr) {
        const DeviceStateRecord& state = m_deviceWindow->getDeviceState();
        if (state.backBuffer)
            device->setRenderTarget(0, state.backBuffer);
        // Passed on even when it is null, unlike the back buffer above, so a depth surface set for
        // a texture target does not stay bound.
        device->setDepthStencilSurface(state.depthStencil);
        return;
    }
    // An unloaded texture has no surface to draw into.
    const std::shared_ptr<gfx::GpuTexture>& gpuTexture = texture->getTexture();
    if (!gpuTexture)
        return;
    // Only mip level 0 becomes the target. The depth surface is not changed on this path, so a
    // caller that needs one matching the texture sets it with setDepthSurface(). If the surface
    // cannot be had, the previous target stays.
    std::shared_ptr<gfx::Surface> surface;
    if (gfx::succeeded(gpuTexture->getSurfaceLevel(0, surface)))
        device->setRenderTarget(0, surface);
}

// Together with setDepthSurface() this lets a caller save the current depth surface and put it
// back later. The result wraps a null surface when there is no device or none is bound.
DepthSurface RenderSystem::getDepthSurface() const
{
    std::shared_ptr<gfx::Surface> surface;
    if (gfx::Device* device = getDevice())
        device->getDepthStencilSurface(surface);
    return DepthSurface(std::move(surface));
}

void RenderSystem::setDepthSurface(const DepthSurface& surface)
{
    if (gfx::Device* device = getDevice())
        device->setDepthStencilSurface(surface.getSurface());
}

void RenderSystem::pumpMessages() { m_deviceWindow->pumpMessages(); }

void RenderSystem::shutdown() { m_deviceWindow->shutdown(); }

std::shared_ptr<VertexBuffer> RenderSystem::createVertexBuffer(std::uint32_t vertexCount, std::uint32_t vertexSize,
                                                               std::uint32_t flags)
{
    static const char* const FAILURE = "Could not create vertex buffer:";
    gfx::Device* device = getDevice();
    std::uint32_t length = 0;
    // A missing device and an unusable size are both logged as InvalidCall, and no device call is
    // made. The size test also fills in length for the creation below.
    if (device == nullptr || !bufferLength(vertexCount, vertexSize, length)) {
        logFailure(FAILURE, gfx::Result::InvalidCall);
        return nullptr;
    }
    std::uint32_t usage = gfx::usage::WRITE_ONLY;
    if ((flags & BUFFER_DYNAMIC) != 0)
        usage |= gfx::usage::DYNAMIC;
    if ((flags & BUFFER_POINTS) != 0)
        usage |= gfx::usage::POINTS;
    // Dynamic buffers go to the default pool because Direct3D 9 does not allow dynamic usage in
    // the managed pool. Default-pool resources do not survive a device reset there, while managed
    // ones do.
    const gfx::Pool pool = (flags & BUFFER_DYNAMIC) != 0 ? gfx::Pool::Default : gfx::Pool::Managed;

    std::shared_ptr<gfx::GpuBuffer> buffer;
    const gfx::Result result = device->createVertexBuffer(length, usage, pool, buffer);
    if (gfx::failed(result)) {
        logFailure(FAILURE, result);
        return nullptr;
    }
    return std::make_shared<VertexBuffer>(std::move(buffer), vertexCount, vertexSize);
}

std::shared_ptr<IndexBuffer> RenderSystem::createIndexBuffer(std::uint32_t indexCount)
{
    static const char* const FAILURE = "Could not create index buffer:";
    gfx::Device* device = getDevice();
    std::uint32_t length = 0;
    // Two bytes per index, matching the Index16 format below, so 36 indices take 72 bytes. An
    // index of this width cannot go beyond 65535.
    if (device == nullptr || !bufferLength(indexCount, 2, length)) {
        logFailure(FAILURE, gfx::Result::InvalidCall);
        return nullptr;
    }
    std::shared_ptr<gfx::GpuBuffer> buffer;
    const gfx::Result result =
        device->createIndexBuffer(length, gfx::usage::WRITE_ONLY, gfx::Format::Index16, gfx::Pool::Managed, buffer);
    if (gfx::failed(result)) {
        logFailure(FAILURE, result);
        return nullptr;
    }
    return std::make_shared<IndexBuffer>(std::move(buffer), indexCount);
}

std::shared_ptr<VertexDeclaration> RenderSystem::createVertexDeclaration(const std::vector<VertexElement>& elements)
{
    static const char* const FAILURE = "Could not create vertex declaration:";
    gfx::Device* device = getDevice();
    if (device == nullptr) {
        logFailure(FAILURE, gfx::Result::InvalidCall);
        return nullptr;
    }
    // Kept in a local so the array outlives the device call. Only its pointer is passed, without a
    // count, so the end of the list must be recognisable from the elements themselves.
    const std::vector<gfx::VertexElementDesc> built = buildVertexElements(elements);
    std::shared_ptr<gfx::GpuVertexDeclaration> declaration;
    const gfx::Result result = device->createVertexDeclaration(built.data(), declaration);
    if (gfx::failed(result)) {
        logFailure(FAILURE, result);
        return nullptr;
    }
    return std::make_shared<VertexDeclaration>(std::move(declaration));
}

// Returns the bare device texture, which createTexture2D() wraps. The file name is used only for
// the log line and may be empty.
std::shared_ptr<gfx::GpuTexture> RenderSystem::createTextureFromMemory(const std::uint8_t* bytes, std::size_t size,
                                                                      const std::string& fileName)
{
    gfx::Device* device = getDevice();
    std::shared_ptr<gfx::GpuTexture> texture;
    std::string problem;
    // With no device the loader is not called and problem stays empty, so the log falls back to
    // the text for InvalidCall.
    const gfx::Result result = device == nullptr
                                   ? gfx::Result::InvalidCall
                                   : gfx::createTextureFromFileInMemory(*device, bytes, size, texture, problem);
    if (gfx::failed(result)) {
        logTextureFailure("Could not create 2D texture:", "Could not load texture: ", fileName, result, problem);
        return nullptr;
    }
    return texture;
}

std::shared_ptr<Texture2D> RenderSystem::createTexture2D(const std::uint8_t* bytes, std::size_t size,
                                                         const std::string& fileName)
{
    std::shared_ptr<gfx::GpuTexture> texture = createTextureFromMemory(bytes, size, fileName);
    // The failure has already been logged by createTextureFromMemory(), so nothing is added here.
    if (!texture)
        return nullptr;
    return std::make_shared<Texture2D>(*this, std::move(texture));
}

// Follows the same steps as createTextureFromMemory(), with the cube loader and its own log texts.
std::shared_ptr<gfx::GpuTexture> RenderSystem::createCubeTextureFromMemory(const std::uint8_t* bytes,
                                                                           std::size_t size,
                                                                           const std::string& fileName)
{
    gfx::Device* device = getDevice();
    std::shared_ptr<gfx::GpuTexture> texture;
    std::string problem;
    const gfx::Result result = device == nullptr
                                   ? gfx::Result::InvalidCall
                                   : gfx::createCubeTextureFromFileInMemory(*device, bytes, size, texture, problem);
    if (gfx::failed(result)) {
        logTextureFailure("Could not create cube texture:", "Could not load cube texture: ", fileName, result, problem);
        return nullptr;
    }
    return texture;
}

std::shared_ptr<CubeTexture> RenderSystem::createCubeTexture(const std::uint8_t* bytes, std::size_t size,
                                                             const std::string& fileName)
{
    std::shared_ptr<gfx::GpuTexture> texture = createCubeTextureFromMemory(bytes, size, fileName);
    if (!texture)
        return nullptr;
    return std::make_shared<CubeTexture>(*this, std::move(texture));
}

std::shared_ptr<gfx::ShaderEffect> RenderSystem::createEffectFromMemory(const std::uint8_t* bytes, std::size_t size,
                                                                  const std::string& fileName)
{
    gfx::Device* device = getDevice();
    std::shared_ptr<gfx::ShaderEffect> effect;
    std::string errors;
    // The effect pool is read only when a device exists, as the conditional skips the whole call
    // otherwise. Passing the same pool to each effect is what lets them share parameters.
    const gfx::Result result =
        device == nullptr ? gfx::Result::InvalidCall
                          : gfx::ShaderEffect::create(*device, bytes, size, EFFECT_FLAGS, m_deviceWindow->getEffectPool(), effect,
                                                errors);
    // Text left in errors by a successful creation is dropped without being logged.
    if (gfx::succeeded(result))
        return effect;
    // A named file is always mentioned, with the compile errors or else the words "device error".
    // Without a name the compile errors come first, and the result code is turned into text only
    // when there are none.
    if (!fileName.empty())
        util::log(LogLevel::Error, "Could not load shader effect: ", fileName, ": ",
                  errors.empty() ? std::string("device error") : errors);
    else if (!errors.empty())
        util::log(LogLevel::Error, "Could not create shader effect: ", errors);
    else
        logFailure("Could not create shader effect:", result);
    return nullptr;
}

std::shared_ptr<Shader> RenderSystem::createShader(const std::uint8_t* bytes, std::size_t size,
                                                   const std::string& fileName)
{
    std::shared_ptr<gfx::ShaderEffect> effect = createEffectFromMemory(bytes, size, fileName);
    if (!effect)
        return nullptr;
    return std::make_shared<Shader>(*this, std::move(effect));
}

std::shared_ptr<Texture2D> RenderSystem::createRenderTargetTexture(std::uint32_t width, std::uint32_t height)
{
    gfx::Device* device = getDevice();
    std::shared_ptr<gfx::GpuTexture> texture;
    // Level count 0 asks for the full mip chain, which the auto-generate flag has filled from
    // level 0, the level setRenderTarget() draws into. Direct3D 9 requires render targets to be in
    // the default pool.
    const gfx::Result result =
        device == nullptr ? gfx::Result::InvalidCall
                          : device->createTexture(width, height, 0,
                                                  gfx::usage::RENDER_TARGET | gfx::usage::AUTO_GEN_MIPMAP,
                                                  gfx::Format::A8R8G8B8, gfx::Pool::Default, texture);
    if (gfx::failed(result)) {
        logFailure("Could not create 2D render target texture:", result);
        return nullptr;
    }
    return std::make_shared<Texture2D>(*this, std::move(texture));
}

DepthSurface RenderSystem::createDepthSurface(std::uint32_t width, std::uint32_t height, std::int32_t multisampleType)
{
    gfx::Device* device = getDevice();
    if (device == nullptr)
        return {};
    // The sample type used may differ from the one asked for, since DeviceWindow makes the final
    // choice.
    const std::int32_t chosen = m_deviceWindow->chooseDepthMultisample(multisampleType);
    std::shared_ptr<gfx::Surface> surface;
    // Takes the format of the automatic depth buffer, so both kinds of depth surface match. A
    // failure is not logged, and the caller gets an empty DepthSurface.
    if (gfx::failed(device->createDepthStencilSurface(width, height, getPresentParameters().autoDepthStencilFormat,
                                                      chosen, 0, false, surface)))
        return {};
    return DepthSurface(std::move(surface));
}

std::unique_ptr<Sprite> RenderSystem::createSprite()
{
    gfx::Device* device = getDevice();
    std::shared_ptr<gfx::Sprite> sprite;
    // Also fails without a log line, so the null return is the only sign.
    if (device == nullptr || gfx::failed(gfx::Sprite::create(*device, sprite)))
        return nullptr;
    return std::make_unique<Sprite>(std::move(sprite));
}

// Appends to the caller's list without clearing it, and entries already there count as duplicates.
// Without an enumeration the list is left as it was.
void RenderSystem::getDisplayResolutions(std::vector<std::pair<std::uint32_t, std::uint32_t>>& resolutions) const
{
    const gfx::Framework& framework = getFramework();
    if (!framework.hasEnumeration())
        return;
    for (const gfx::DisplayMode& mode : framework.displayModes()) {
        const std::pair<std::uint32_t, std::uint32_t> resolution{mode.width, mode.height};
        // Display modes that share a width and height add one pair: two modes of 1920 x 1080 and
        // one of 1280 x 720 give two entries, in the order first met.
        if (std::find(resolutions.begin(), resolutions.end(), resolution) == resolutions.end())
            resolutions.push_back(resolution);
    }
}

void RenderSystem::getMultisampleTypes(std::vector<std::int32_t>& types) const
{
    // The old contents are dropped here, unlike in getDisplayResolutions().
    types.clear();
    for (const std::int32_t type : getFramework().multisampleTypes()) {
        // The non-maskable type is left out because RenderMode never stores it. Types 0, 1, 2 and
        // 4 therefore come out as 0, 2 and 4.
        if (type != gfx::MULTISAMPLE_NONMASKABLE)
            types.push_back(type);
    }
}

void RenderSystem::setDisplayParameters(float first, float second, float third)
{
    // Only stores the values in the order given. No device call is made, so this works without a
    // device.
    m_displayParameters = {first, second, third};
}

} // namespace tamsic::graphics
