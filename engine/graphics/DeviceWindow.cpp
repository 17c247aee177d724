/*
 * Owns the framework that holds the window and the device, and links its callbacks to the signals
 * of the owning render system. A mode request goes from setRenderMode to applyRenderMode, which
 * asks the framework for a device; the create and reset callbacks then read back what was really
 * obtained and announce it. Window messages are pumped here, dispatched, and come back through
 * onWindowMessage as input signals. The current mode, the device pointer and the quit flag are
 * shared by these paths, and initialize must succeed before the window is used.
 */
#include "engine/graphics/DeviceWindow.h"

#include "engine/core/Log.h"
#include "engine/graphics/RenderStates.h"
#include "engine/graphics/RenderSystemException.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/EffectPool.h"
#include "platform/gfx/Framework.h"
#include "platform/gfx/Window.h"

namespace tamsic::graphics {

namespace gfx = platform::gfx;
using util::LogLevel;

namespace {

// Size of the last-resort device that applyRenderMode tries when the requested settings cannot be
// created.
constexpr std::uint32_t FALLBACK_WIDTH = 800;
constexpr std::uint32_t FALLBACK_HEIGHT = 600;
constexpr std::int32_t USE_DEFAULT_POSITION = static_cast<std::int32_t>(0x80000000);

const char* trueFalse(bool value) { return value ? "true" : "false"; }

// The mode's cursor in full screen; the cursor is never held inside the window.
void applyCursorSettings(gfx::Framework& framework, const RenderMode& mode)
{
    using Framework = gfx::Framework;
    framework.setCursorSettings(mode.cursorVisibleInFullscreen ? Framework::FullscreenCursor::Shown
                                                               : Framework::FullscreenCursor::Hidden,
                                Framework::CursorClip::Free);
}

} // namespace

DeviceWindow::DeviceWindow(RenderSystem& owner)
    : m_owner(owner),
      m_deviceState(std::make_shared<DeviceStateRecord>()),
      m_framework(std::make_unique<gfx::Framework>())
{
    // The effect pool is made with the record, before any device exists, and the device callbacks
    // below leave it in place.
    m_deviceState->effectPool = std::make_shared<gfx::EffectPool>();
    util::log(LogLevel::Trace, "RenderSystem::RenderSystem()");
}

DeviceWindow::~DeviceWindow()
{
    // After a failed initialize this is the second shutdown, so its steps must bear being
    // repeated.
    shutdown();
}

void DeviceWindow::initialize(const RenderMode& mode)
{
    // Installed before anything else, because m_device is set only in the created callback; a
    // device made without it would go unnoticed here.
    installCallbacks();

    using Framework = gfx::Framework;
    if (gfx::failed(m_framework->init(Framework::CommandLine::Ignore, Framework::MessageBoxes::Hide,
                                      Framework::Threading::MainThreadOnly))) {
        // Each failure path shuts down before throwing, so no callback into this object stays
        // installed.
        shutdown();
        throw RenderSystemException("Could not initialize Direct3D rendering system!");
    }
    m_framework->setHotkeyHandling(gfx::Hotkeys::None);
    applyCursorSettings(*m_framework, mode);

    const std::wstring windowTitle = mode.title.empty() ? L"Tamsic" : mode.title;
    // Keeps the title as requested, even when empty, while the window shows the substitute.
    // updateRenderMode carries this value along and setRenderMode compares it.
    m_mode.title = mode.title;
    if (gfx::failed(m_framework->createWindow(windowTitle, USE_DEFAULT_POSITION, USE_DEFAULT_POSITION))) {
        shutdown();
        throw RenderSystemException("Could not create Direct3D window!");
    }

    // A request equal to the empty starting mode is skipped by setRenderMode; the window still needs
    // its first device.
    const bool applied = setRenderMode(mode) && (m_device != nullptr || applyRenderMode(mode));
    // A successful call alone is not enough: the pointer proves that the created callback really
    // ran.
    if (!applied || m_device == nullptr) {
        shutdown();
        throw RenderSystemException("Could not create a valid Direct3D device!");
    }
}

void DeviceWindow::installCallbacks()
{
    // The formats and the windowed flag are ignored; the capabilities alone decide.
    m_framework->setDeviceAcceptableCallback(
        [this](const gfx::DeviceCaps& caps, gfx::Format, gfx::Format, bool) { return isDeviceAcceptable(caps); });
    m_framework->setDeviceCreatedCallback(
        [this](gfx::Device& device, const gfx::SurfaceDesc&) { return onCreateDevice(device); });
    m_framework->setDeviceResetCallback(
        [this](gfx::Device& device, const gfx::SurfaceDesc&) { return onResetDevice(device); });
    m_framework->setDeviceLostCallback([this] { onLostDevice(); });
    m_framework->setDeviceDestroyedCallback([this] { onDestroyDevice(); });
    m_framework->setModifySettingsCallback(
        [this](gfx::DeviceSettings& settings, const gfx::DeviceCaps& caps) {
            return modifyDeviceSettings(settings, caps);
        });
    m_framework->setMessageCallback([this](const gfx::WindowMessage& message, bool& noFurtherProcessing) {
        return onWindowMessage(message, noFurtherProcessing);
    });
}

void DeviceWindow::logMode(const char* prefix, const RenderMode& mode) const
{
    util::log(LogLevel::Trace, prefix, mode.width, ", height: ", mode.height, ", isFullscreen: ", mode.isFullscreen,
              ", title: ", mode.title, ", cursorVisibleInFullscreen: ", mode.cursorVisibleInFullscreen,
              ", multisampleLevel: ", mode.multisampleLevel, ", vsyncEnabled: ", mode.vsyncEnabled);
}

bool DeviceWindow::setRenderMode(const RenderMode& mode)
{
    logMode("RenderSystem::setRenderMode() width: ", mode);
    // The stored mode is what the device delivered, not what was asked for. If a request for 1000
    // x 700 ended up as 1024 x 768, asking for 1000 x 700 again is a change and is applied again.
    if (mode == m_mode) {
        util::log(LogLevel::Trace, "RenderSystem::setRenderMode() - no mode changes,ignoring call");
        return true;
    }
    return applyRenderMode(mode);
}

bool DeviceWindow::applyRenderMode(const RenderMode& mode)
{
    // The request is turned into device settings, adjusted by the framework to what the adapter
    // offers, and then used to create the device. The result is true if either that device or the
    // fallback could be made.
    gfx::DeviceSettings settings;
    gfx::PresentParameters& parameters = settings.presentParameters;
    parameters.backBufferWidth = mode.width;
    parameters.backBufferHeight = mode.height;
    parameters.windowed = !mode.isFullscreen;
    parameters.multisampleType = mode.multisampleLevel;
    parameters.multisampleQuality = 0;
    parameters.swapEffect = gfx::SwapEffect::Discard;
    parameters.enableAutoDepthStencil = true;
    parameters.autoDepthStencilFormat = gfx::Format::D24S8;
    parameters.presentationInterval = mode.vsyncEnabled ? gfx::PRESENT_INTERVAL_ONE : gfx::PRESENT_INTERVAL_IMMEDIATE;

    // Asks for the nearest supported value in each of these fields, so an unsupported size or
    // sample count is adjusted instead of refused.
    gfx::MatchOptions match;
    match.windowed = gfx::MatchType::ClosestToInput;
    match.resolution = gfx::MatchType::ClosestToInput;
    match.multisample = gfx::MatchType::ClosestToInput;
    match.swapEffect = gfx::MatchType::ClosestToInput;
    match.stencilFormat = gfx::MatchType::ClosestToInput;
    match.presentInterval = gfx::MatchType::ClosestToInput;

    // A failure here is only logged; creation is still tried with the settings as they stand, and
    // the fallback below covers its failure.
    if (gfx::failed(m_framework->findValidDeviceSettings(settings, match)))
        util::log(LogLevel::Error, "RenderSystem::setRenderMode() - DXUTFindValidDeviceSettings FAILED");
    // parameters refers into settings, so this logs the values after the search, not the request.
    util::log(LogLevel::Trace, "DXUTFindValidDeviceSettings returned ", ", windowed: ", trueFalse(parameters.windowed),
              ", width: ", parameters.backBufferWidth, ", height:", parameters.backBufferHeight,
              ", multisampling type: ", parameters.multisampleType,
              ", swap effect: ", static_cast<std::uint32_t>(parameters.swapEffect),
              ", autoDepthStencil: ", parameters.enableAutoDepthStencil,
              ", stencilformat: ", static_cast<std::uint32_t>(parameters.autoDepthStencilFormat),
              ", PresentationInterval: ", parameters.presentationInterval);

    if (gfx::failed(m_framework->createDeviceFromSettings(settings, gfx::Framework::Input::Reset,
                                                          gfx::Framework::WindowClip::SingleAdapter))) {
        util::log(LogLevel::Error, "RenderSystem::setRenderMode() - DXUTCreateDeviceFromSettings FAILED");
        // The fallback keeps the requested choice of window or full screen but gives up the
        // requested size, multisampling and vsync.
        const gfx::Framework::Windowing windowing =
            mode.isFullscreen ? gfx::Framework::Windowing::FullScreen : gfx::Framework::Windowing::Windowed;
        if (gfx::failed(m_framework->createDevice(windowing, FALLBACK_WIDTH, FALLBACK_HEIGHT))) {
            util::log(LogLevel::Error, "RenderSystem::setRenderMode() - Fallback creation (DXUTCreateDevice) FAILED");
            return false;
        }
    }

    applyCursorSettings(*m_framework, mode);
    // Only the cursor flag is stored here, since it cannot be read back from the device. Size,
    // full screen, vsync and multisampling are taken over in updateRenderMode.
    m_mode.cursorVisibleInFullscreen = mode.cursorVisibleInFullscreen;
    util::log(LogLevel::Trace, "RenderSystem::setRenderMode() - Mode changed completed");
    return true;
}

bool DeviceWindow::updateRenderMode()
{
    util::log(LogLevel::Trace, "RenderSystem::updateRenderMode()");
    // Reads the mode actually in force from the framework and returns true only if it differs from
    // the stored one, which tells the device callbacks whether to emit renderModeChanged.
    const gfx::SurfaceDesc backBuffer = m_framework->getBackBufferSurfaceDesc();
    const gfx::PresentParameters& parameters = m_framework->getPresentParameters();

    // Starting from the stored mode preserves the title and the cursor flag, which the device does
    // not know.
    RenderMode read = m_mode;
    read.width = backBuffer.width;
    read.height = backBuffer.height;
    read.isFullscreen = !parameters.windowed;
    // Any interval other than immediate counts as vsync, not just the single-frame one that
    // applyRenderMode asks for.
    read.vsyncEnabled = parameters.presentationInterval != gfx::PRESENT_INTERVAL_IMMEDIATE;
    // The nonmaskable type is no sample count, so it is stored as 0, meaning none.
    read.multisampleLevel =
        parameters.multisampleType == gfx::MULTISAMPLE_NONMASKABLE ? 0 : parameters.multisampleType;
    logMode("RenderSystem::updateRenderMode() width: ", read);

    // Title and cursor flag are left out because they were just copied from m_mode and cannot
    // differ.
    if (read.width == m_mode.width && read.height == m_mode.height && read.isFullscreen == m_mode.isFullscreen &&
        read.vsyncEnabled == m_mode.vsyncEnabled && read.multisampleLevel == m_mode.multisampleLevel)
        return false;

    m_mode = read;
    util::log(LogLevel::Trace, "RenderSystem::updateRenderMode() - Setting viewport ", m_mode.width, " x ", m_mode.height);
    // The viewport follows the new back buffer over its full area and depth range. An unchanged
    // mode returned earlier and leaves the viewport alone.
    if (m_device != nullptr)
        m_device->setViewport(gfx::Viewport{0, 0, m_mode.width, m_mode.height, 0.0f, 1.0f});
    util::log(LogLevel::Trace, "RenderSystem::updateRenderMode() - SetViewport completed");
    util::log(LogLevel::Trace, m_mode.isFullscreen ? "RenderSystem::updateRenderMode() - Fullscreen"
                                             : "RenderSystem::updateRenderMode() - Windowed");
    return true;
}

bool DeviceWindow::isDeviceAcceptable(const gfx::DeviceCaps& caps) const
{
    // Shader model 2.0 for both stages and blending after the pixel shader are the minimum; a
    // device lacking one of them is turned down.
    return caps.vertexShaderVersion >= gfx::shaderVersion(2, 0) && caps.pixelShaderVersion >= gfx::shaderVersion(2, 0) &&
           caps.postPixelShaderBlending;
}

bool DeviceWindow::modifyDeviceSettings(gfx::DeviceSettings& settings, const gfx::DeviceCaps& caps) const
{
    // Since isDeviceAcceptable already demands vertex shader 2.0, capabilities that passed it
    // reach the software path only for want of hardware transform and lighting.
    if (caps.hardwareTransformAndLight && caps.vertexShaderVersion >= gfx::shaderVersion(2, 0)) {
        settings.behaviorFlags = gfx::behavior::HARDWARE_VERTEX_PROCESSING;
        return true;
    }
    util::log(LogLevel::Warning,
              "Render system, d3d device does not support vs 2.0, falling back to software vertex processing...");
    settings.behaviorFlags = gfx::behavior::SOFTWARE_VERTEX_PROCESSING;
    // Settings are adjusted, never vetoed: both paths return true.
    return true;
}

gfx::Result DeviceWindow::onCreateDevice(gfx::Device& device)
{
    util::log(LogLevel::Trace, "RenderSystem::onCreateDevice() - creating device");
    // Must be set before updateRenderMode, which needs the pointer to set the viewport.
    m_device = &device;
    device.setProblemReporter([](const std::string& problem) { util::log(LogLevel::Error, "Render device: ", problem); });
    // The old states go first; the assignment alone would build the new ones while the old still
    // existed.
    m_renderStates.reset();
    m_renderStates = std::make_unique<RenderStates>(device);
    // The result is held back so that deviceCreated goes out before renderModeChanged, and slots
    // of the latter find resources that were rebuilt by the former.
    const bool changed = updateRenderMode();
    m_owner.clear(ClearBuffers::Target | ClearBuffers::Depth);
    // Runs a frame right after the clear, before slots such as CubeTexture's read their files
    // again. Like present, it is skipped once quitting.
    if (!m_quit)
        m_framework->render3DEnvironment();
    m_owner.deviceCreated.emit();
    if (changed)
        m_owner.renderModeChanged.emit(m_mode);
    return gfx::Result::Ok;
}

gfx::Result DeviceWindow::onResetDevice(gfx::Device& device)
{
    util::log(LogLevel::Trace, "RenderSystem::onResetDevice()");
    // These three references belong to the current reset cycle: they are taken here and given up
    // in onLostDevice.
    device.createStateBlock(m_deviceState->stateBlock);
    device.getBackBuffer(0, m_deviceState->backBuffer);
    device.getDepthStencilSurface(m_deviceState->depthStencil);
    // Set again on each reset, so the fixed-function lighting states do not depend on what the
    // device starts with.
    device.setRenderState(gfx::RenderState::Lighting, 0);
    device.setRenderState(gfx::RenderState::LocalViewer, 0);
    const bool changed = updateRenderMode();
    // Slots that restore their resources run before those that react to a new size, the same order
    // as in onCreateDevice.
    m_owner.deviceReset.emit();
    if (changed)
        m_owner.renderModeChanged.emit(m_mode);
    return gfx::Result::Ok;
}

void DeviceWindow::onLostDevice()
{
    // Our own references are dropped before the signal, so slots of deviceLost no longer find them
    // in the shared record.
    m_deviceState->stateBlock.reset();
    m_deviceState->backBuffer.reset();
    m_deviceState->depthStencil.reset();
    m_owner.deviceLost.emit();
}

void DeviceWindow::onDestroyDevice()
{
    util::log(LogLevel::Trace, "RenderSystem::onDestroyDevice() - m_renderSystemHandle destroyed");
    // Destroying includes losing: listeners hear deviceLost first and then deviceDestroyed. On a
    // destroy that follows a loss, deviceLost is therefore emitted a second time, and its slots
    // must cope with that.
    onLostDevice();
    m_owner.deviceDestroyed.emit();
    // The render states and the pointer are cleared after the signals, so slots can still use the
    // device while they release what they hold.
    m_renderStates.reset();
    m_device = nullptr;
}

std::int64_t DeviceWindow::onWindowMessage(const gfx::WindowMessage& message, bool& noFurtherProcessing)
{
    // Handled ahead of the foreground test, so the cursor is also right over a window in the
    // background. The result is 1 even if handleSetCursor leaves the message for further
    // processing.
    if (message.type == gfx::MessageType::SetCursor) {
        handleSetCursor(noFurtherProcessing);
        return 1;
    }

    const gfx::Window* window = m_framework->getWindow();
    // Input is ignored while another window is in front; without this, keys and clicks would reach
    // the game from the background.
    if (window == nullptr || !window->isForeground())
        return 0;

    // Decoded once for all cases, but only the mouse move and button cases use them as a position;
    // for a key the values mean nothing.
    const int x = static_cast<int>(gfx::positionX(message.lParam));
    const int y = static_cast<int>(gfx::positionY(message.lParam));
    const auto code = static_cast<std::uint32_t>(message.wParam);
    switch (message.type) {
    case gfx::MessageType::KeyDown:
        m_owner.keyDown.emit(code);
        break;
    case gfx::MessageType::KeyUp:
        m_owner.keyUp.emit(code);
        break;
    case gfx::MessageType::Char:
        m_owner.charTyped.emit(code);
        break;
    case gfx::MessageType::MouseMove:
        m_owner.mouseMoved.emit(x, y);
        break;
    case gfx::MessageType::MouseMotion:
        // Relative motion, not a position: the horizontal part is unpacked from wParam and the
        // other part is lParam itself.
        m_owner.mouseMotion.emit(gfx::motionAcross(message.wParam), static_cast<int>(message.lParam));
        break;
    case gfx::MessageType::LeftButtonDown:
        // Buttons are numbered 0 left, 1 right and 2 middle, and the release cases below must use
        // the same numbers.
        m_owner.mouseButtonDown.emit(0, x, y);
        break;
    case gfx::MessageType::RightButtonDown:
        m_owner.mouseButtonDown.emit(1, x, y);
        break;
    case gfx::MessageType::MiddleButtonDown:
        m_owner.mouseButtonDown.emit(2, x, y);
        break;
    case gfx::MessageType::LeftButtonUp:
        m_owner.mouseButtonUp.emit(0, x, y);
        break;
    case gfx::MessageType::RightButtonUp:
        m_owner.mouseButtonUp.emit(1, x, y);
        break;
    case gfx::MessageType::MiddleButtonUp:
        m_owner.mouseButtonUp.emit(2, x, y);
        break;
    case gfx::MessageType::MouseWheel:
        // The signed casts restore the direction of the wheel: a step of -120 carried as an
        // unsigned value comes out as -120 again.
        m_owner.mouseWheel.emit(static_cast<int>(static_cast<std::int64_t>(message.wParam)));
        break;
    default:
        break;
    }
    // The flag noFurtherProcessing is not touched for input, so the framework goes on with these
    // messages after the signals.
    return 0;
}

void DeviceWindow::handleSetCursor(bool& noFurtherProcessing)
{
    gfx::Window* window = m_framework->getWindow();
    if (window == nullptr)
        return;
    if (m_framework->getPresentParameters().windowed) {
        // Both edges count as inside: with a client width of 800, positions 0 to 800 pass.
        const bool inside = window->cursorX() >= 0 && window->cursorY() >= 0 &&
                            window->cursorX() <= static_cast<std::int32_t>(window->clientWidth()) &&
                            window->cursorY() <= static_cast<std::int32_t>(window->clientHeight());
        // Outside the client area, on the frame for instance, the flag stays unset and the normal
        // cursor handling goes on.
        if (!inside)
            return;
        // The window's own cursor image is removed before the device's cursor is shown, so the two
        // do not appear together.
        window->clearCursorImage();
        if (m_device != nullptr)
            m_device->showCursor(true);
        // Stops the default handling from putting a cursor image back.
        noFurtherProcessing = true;
        return;
    }
    // In full screen there is no position test: the image is cleared, the device cursor is turned
    // off and the message is consumed wherever the pointer is.
    window->clearCursorImage();
    if (m_device != nullptr)
        m_device->showCursor(false);
    noFurtherProcessing = true;
}

bool DeviceWindow::present()
{
    // The flag is set in pumpMessages and not cleared again here, so false tells the caller's loop
    // to end.
    if (m_quit)
        return false;
    m_framework->render3DEnvironment();
    return true;
}

void DeviceWindow::pumpMessages()
{
    gfx::Window* window = m_framework->getWindow();
    if (window == nullptr)
        return;
    gfx::WindowMessage message;
    // Empties the queue without waiting, so a frame is not held up when no message is there.
    // Dispatching leads to onWindowMessage, where slots run inside this loop.
    while (window->peekMessage(message, platform::gfx::Window::Peek::Remove)) {
        if (message.type == gfx::MessageType::Quit) {
            util::log(LogLevel::Debug, "Received WM_QUIT");
            // The loop does not stop at the quit message; what is queued behind it is still
            // dispatched.
            m_quit = true;
        }
        window->translateMessage(message);
        window->dispatchMessage(message);
    }
}

void DeviceWindow::shutdown()
{
    // The callbacks are removed first, so that tearing down the framework does not call back into
    // this object. As a result onDestroyDevice does not run from here, and the pointer and render
    // states are cleared by hand.
    m_framework->setDeviceAcceptableCallback(nullptr);
    m_framework->setDeviceCreatedCallback(nullptr);
    m_framework->setDeviceResetCallback(nullptr);
    m_framework->setDeviceLostCallback(nullptr);
    m_framework->setDeviceDestroyedCallback(nullptr);
    m_framework->setModifySettingsCallback(nullptr);
    m_framework->setMessageCallback(nullptr);
    m_device = nullptr;
    // Released while the framework still holds the device they were made for; shutting the
    // framework down first would reverse that.
    m_renderStates.reset();
    m_framework->shutdown(0);
    // Handles messages that the teardown left in the queue, if there is still a window. With the
    // message callback gone they no longer reach the signals.
    pumpMessages();
}

std::int32_t DeviceWindow::chooseDepthMultisample(std::int32_t wanted) const
{
    // Fewer than two samples is no multisampling, so the list need not be searched.
    if (wanted < 2)
        return 0;
    std::int32_t chosen = 0;
    // Picks the largest offered type not above the wanted one. The early break relies on the list
    // being in ascending order: with 2, 4 and 8 on offer, a wish for 6 gives 4. If even the
    // smallest is too large, the result stays 0.
    for (const std::int32_t type : m_framework->multisampleTypes()) {
        if (type > wanted)
            break;
        chosen = type;
    }
    return chosen;
}

} // namespace tamsic::graphics
