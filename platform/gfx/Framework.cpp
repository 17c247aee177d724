/*
 * Owns the window and the graphics device, and tells the program through callbacks when its device
 * objects must be made or dropped. Requests are first turned into complete device settings, which
 * then either reset the existing device or replace it. Callbacks run as created, reset, lost,
 * destroyed, and two flags remember which half is outstanding. Calls must come in the order init,
 * createWindow, then device creation; render3DEnvironment then presents frames and recovers a lost
 * device. Modes and multisample types come from the native display if there is one, otherwise from
 * the headless machine.
 */
#include "platform/gfx/Framework.h"

#include "platform/gfx/Device.h"
#include "platform/gfx/HeadlessMachine.h"
#include "platform/gfx/NativeDisplay.h"
#include "platform/gfx/Window.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace platform::gfx {

namespace {

constexpr Format ADAPTER_FORMAT = Format::X8R8G8B8;
constexpr std::uint32_t DEFAULT_WINDOW_WIDTH = 640;
constexpr std::uint32_t DEFAULT_WINDOW_HEIGHT = 480;

// Subtracts the smaller from the larger because unsigned values would wrap below zero. The 64-bit
// result lets two distances be added without overflow.
std::uint64_t distance(std::uint32_t a, std::uint32_t b) { return a > b ? a - b : b - a; }

// Compares by summed width and height difference: for 1000x700, 800x600 scores 300 and 1024x768
// scores 92, so the latter is chosen. The result points into the caller's vector, which must
// outlive it, and is null when the list is empty.
const DisplayMode* closestMode(const std::vector<DisplayMode>& modes, std::uint32_t width, std::uint32_t height)
{
    const DisplayMode* best = nullptr;
    std::uint64_t bestDistance = std::numeric_limits<std::uint64_t>::max();
    for (const DisplayMode& mode : modes) {
        const std::uint64_t d = distance(mode.width, width) + distance(mode.height, height);
        // The strict comparison keeps the earlier listed mode on a tie.
        if (d < bestDistance) {
            best = &mode;
            bestDistance = d;
        }
    }
    return best;
}

// Needs an exact size match, unlike closestMode; nothing but width and height is compared.
bool hasMode(const std::vector<DisplayMode>& modes, std::uint32_t width, std::uint32_t height)
{
    return std::any_of(modes.begin(), modes.end(),
                       [&](const DisplayMode& mode) { return mode.width == width && mode.height == height; });
}

// The listed type nearest the wanted one; the lower wins a tie.
std::int32_t closestMultisample(const std::vector<std::int32_t>& types, std::int32_t wanted)
{
    // An empty list yields 0.
    std::int32_t best = 0;
    std::int64_t bestDistance = std::numeric_limits<std::int64_t>::max();
    for (const std::int32_t type : types) {
        // Widened before subtracting so that extreme values cannot overflow 32 bits.
        const std::int64_t d = std::llabs(static_cast<std::int64_t>(type) - wanted);
        // The second test makes the result independent of list order: with 0, 4, 2 listed and 3
        // wanted, 4 is taken first and 2 then replaces it at the same distance.
        if (d < bestDistance || (d == bestDistance && type < best)) {
            best = type;
            bestDistance = d;
        }
    }
    return best;
}

// The display's modes when the program draws on screen, else the headless machine's.
std::vector<DisplayMode> availableModes()
{
    if (const NativeDisplay* display = NativeDisplay::current())
        return display->displayModes();
    return HeadlessMachine::current().displayModes;
}

// What the display's driver takes; the headless machine's list without a display.
std::vector<std::int32_t> availableMultisampleTypes()
{
    if (const NativeDisplay* display = NativeDisplay::current())
        return display->multisampleTypes();
    return HeadlessMachine::current().multisampleTypes;
}

} // namespace

Framework::Framework() = default;

Framework::~Framework()
{
    // Whoever installed the callbacks may be gone already: release the device without them.
    m_acceptable = nullptr;
    m_modifySettings = nullptr;
    m_created = nullptr;
    m_reset = nullptr;
    m_lost = nullptr;
    m_destroyed = nullptr;
    m_message = nullptr;
    // With the callbacks cleared, this drops the device and destroys the window without calling
    // out to the program.
    shutdown(0);
}

Result Framework::init(CommandLine /*commandLine*/, MessageBoxes /*messageBoxes*/, Threading /*threading*/)
{
    if (HeadlessMachine::current().failInit)
        return Result::Fail;
    // Window creation, the settings search and device creation refuse to run until this is set;
    // shutdown clears it again.
    m_initialized = true;
    return Result::Ok;
}

void Framework::setHotkeyHandling(Hotkeys hotkeys) { m_hotkeys = hotkeys; }

void Framework::setCursorSettings(FullscreenCursor cursor, CursorClip clip)
{
    m_showCursorInFullscreen = cursor == FullscreenCursor::Shown;
    m_clipCursorInFullscreen = clip == CursorClip::InsideWindow;
}

Result Framework::createWindow(const std::wstring& title, std::int32_t /*x*/, std::int32_t /*y*/)
{
    if (!m_initialized)
        return Result::InvalidCall;
    if (HeadlessMachine::current().failCreateWindow)
        return Result::Fail;
    m_window = std::make_unique<Window>(title);
    m_window->setClientSize(DEFAULT_WINDOW_WIDTH, DEFAULT_WINDOW_HEIGHT);
    // The procedure captures this object's address, so the Framework must stay where it is for as
    // long as the window can deliver messages.
    m_window->setProcedure([this](const WindowMessage& message) { return windowProcedure(message); });
    if (NativeDisplay* display = NativeDisplay::current()) {
        if (failed(display->openWindow(*m_window, m_lastProblem))) {
            // Dropping the window makes later device creation return InvalidCall instead of
            // working with a window that never opened.
            m_window.reset();
            return Result::Fail;
        }
    }
    return Result::Ok;
}

// The program's handler sees a message first. Its result is returned only if it sets
// noFurtherProcessing; otherwise the default handling below runs and 0 is returned.
std::int64_t Framework::windowProcedure(const WindowMessage& message)
{
    if (m_message) {
        bool noFurtherProcessing = false;
        const std::int64_t result = m_message(message, noFurtherProcessing);
        if (noFurtherProcessing)
            return result;
    }
    switch (message.type) {
    // Closing and quitting are separate steps: the quit message is posted in answer to Destroy,
    // not here. A handler that consumes Close therefore keeps the window open.
    case MessageType::Close:
        m_window->destroy();
        break;
    case MessageType::Destroy:
        m_window->postQuitMessage(0);
        break;
    case MessageType::KeyDown:
        // 27 is the Escape key code. The key requests a close rather than destroying the window
        // directly.
        if (includes(m_hotkeys, Hotkeys::EscapeQuits) && message.wParam == 27)
            m_window->injectClose();
        break;
    case MessageType::Size:
        onWindowResized(static_cast<std::uint32_t>(message.wParam), static_cast<std::uint32_t>(message.lParam));
        break;
    // A nonzero wParam pauses and zero resumes.
    case MessageType::Minimize:
        // Nobody sees a minimised window: its frames are not drawn until it shows again.
        pauseRendering(message.wParam != 0);
        break;
    default:
        break;
    }
    return 0;
}

void Framework::onWindowResized(std::uint32_t width, std::uint32_t height)
{
    const PresentParameters& current = m_settings.presentParameters;
    // The equal-size test also ends the echo of our own setClientSize calls: m_settings is updated
    // before the window is sized, so a Size message reporting that size stops here. Zero sizes and
    // fullscreen devices are left alone.
    if (!m_device || !current.windowed || width == 0 || height == 0 ||
        (width == current.backBufferWidth && height == current.backBufferHeight))
        return;
    // A window the user resized gets a back buffer of its size through the mode change path.
    DeviceSettings resized = m_settings;
    resized.presentParameters.backBufferWidth = width;
    resized.presentParameters.backBufferHeight = height;
    createDeviceFromSettings(resized, Input::Preserve, WindowClip::SingleAdapter);
}

// Without a callback, every combination is accepted.
bool Framework::isAcceptable(const DeviceSettings& settings) const
{
    const HeadlessMachine& machine = HeadlessMachine::current();
    if (!m_acceptable)
        return true;
    return m_acceptable(machine.caps, settings.adapterFormat, settings.presentParameters.backBufferFormat,
                        settings.presentParameters.windowed);
}

// Adjusts a request to something the machine offers, where createDeviceFromSettings rejects what
// does not fit. The caller's settings change only when the result is Ok.
Result Framework::findValidDeviceSettings(DeviceSettings& settings, const MatchOptions& match)
{
    const HeadlessMachine& machine = HeadlessMachine::current();
    if (!m_initialized || machine.failFindValidSettings)
        return Result::NotAvailable;

    // Work happens on a copy so that a failure part way leaves the input untouched.
    DeviceSettings valid = settings;
    PresentParameters& parameters = valid.presentParameters;
    valid.adapterOrdinal = 0;
    valid.deviceType = DeviceType::Hardware;
    valid.adapterFormat = ADAPTER_FORMAT;
    if (parameters.backBufferFormat == Format::Unknown)
        parameters.backBufferFormat = ADAPTER_FORMAT;
    if (match.windowed == MatchType::IgnoreInput)
        parameters.windowed = true;

    // Fullscreen sizes snap to a listed mode unless the caller insists on its own, in which case
    // the size is not checked here.
    if (!parameters.windowed && match.resolution != MatchType::PreserveInput) {
        const std::vector<DisplayMode> modes = availableModes();
        const DisplayMode* mode = closestMode(modes, parameters.backBufferWidth, parameters.backBufferHeight);
        if (mode == nullptr)
            return Result::NotAvailable;
        parameters.backBufferWidth = mode->width;
        parameters.backBufferHeight = mode->height;
    }
    // One missing dimension replaces both, so 800x0 becomes 640x480 rather than 800x480.
    if (parameters.windowed && (parameters.backBufferWidth == 0 || parameters.backBufferHeight == 0)) {
        parameters.backBufferWidth = DEFAULT_WINDOW_WIDTH;
        parameters.backBufferHeight = DEFAULT_WINDOW_HEIGHT;
    }

    if (match.multisample == MatchType::IgnoreInput)
        parameters.multisampleType = 0;
    else
        parameters.multisampleType = closestMultisample(availableMultisampleTypes(), parameters.multisampleType);
    parameters.multisampleQuality = 0;

    // D24S8 and D16 are kept; other formats become D24S8. The format is left as it is when no
    // automatic depth buffer is wanted.
    if (parameters.enableAutoDepthStencil && parameters.autoDepthStencilFormat != Format::D24S8 &&
        parameters.autoDepthStencilFormat != Format::D16)
        parameters.autoDepthStencilFormat = Format::D24S8;
    // Immediate and default pass through, and any other interval becomes one.
    if (parameters.presentationInterval != PRESENT_INTERVAL_IMMEDIATE)
        parameters.presentationInterval = parameters.presentationInterval == PRESENT_INTERVAL_DEFAULT
                                              ? PRESENT_INTERVAL_DEFAULT
                                              : PRESENT_INTERVAL_ONE;
    valid.behaviorFlags = machine.caps.hardwareTransformAndLight ? behavior::HARDWARE_VERTEX_PROCESSING
                                                                 : behavior::SOFTWARE_VERTEX_PROCESSING;

    // Asked last, so the callback judges the adjusted values and not the original request.
    if (!isAcceptable(valid))
        return Result::NotAvailable;
    settings = valid;
    return Result::Ok;
}

// Checks the settings as given, then resets the current device if it can and builds a new one
// otherwise.
Result Framework::createDeviceFromSettings(const DeviceSettings& settings, Input /*input*/,
                                           WindowClip /*windowClip*/)
{
    const HeadlessMachine& machine = HeadlessMachine::current();
    if (!m_initialized || !m_window)
        return Result::InvalidCall;
    if (machine.failCreateDeviceFromSettings)
        return Result::NotAvailable;

    const PresentParameters& parameters = settings.presentParameters;
    if (parameters.backBufferWidth == 0 || parameters.backBufferHeight == 0)
        return Result::InvalidCall;
    if (!parameters.windowed && !hasMode(availableModes(), parameters.backBufferWidth, parameters.backBufferHeight))
        return Result::InvalidCall;
    const std::vector<std::int32_t> types = availableMultisampleTypes();
    if (std::find(types.begin(), types.end(), parameters.multisampleType) == types.end())
        return Result::NotAvailable;
    if (!isAcceptable(settings))
        return Result::NotAvailable;

    // The callback may edit this copy, and what it leaves is what the device gets; the checks
    // above saw the settings before its edits.
    DeviceSettings chosen = settings;
    if (m_modifySettings && !m_modifySettings(chosen, machine.caps))
        return Result::Fail;

    // A reset only takes new present parameters, so the adapter, device type and behaviour flags
    // must already match. A device marked lost goes straight to replacement.
    const bool canReset = m_device && !m_deviceLost && chosen.adapterOrdinal == m_settings.adapterOrdinal &&
                          chosen.deviceType == m_settings.deviceType &&
                          chosen.behaviorFlags == m_settings.behaviorFlags;
    if (canReset) {
        const DeviceSettings previous = m_settings;
        // Stored before the reset because resetEnvironment writes only the present parameters, and
        // the adapter format would otherwise stay behind.
        m_settings = chosen;
        const Result result = resetEnvironment(chosen.presentParameters);
        if (succeeded(result))
            return result;
        // The old settings come back so that callbacks run by the cleanup see those of the device
        // being torn down.
        m_settings = previous;
    }
    cleanupEnvironment();
    return createEnvironment(chosen);
}

// Builds a new device even when one exists, without trying a reset. The suggested size is exact
// only where it can be: fullscreen takes the closest listed mode, and a windowed size with a zero
// becomes 640x480.
Result Framework::createDevice(Windowing windowing, std::uint32_t suggestedWidth, std::uint32_t suggestedHeight)
{
    const HeadlessMachine& machine = HeadlessMachine::current();
    if (!m_initialized || !m_window)
        return Result::InvalidCall;
    if (machine.failCreateDevice)
        return Result::NotAvailable;

    DeviceSettings settings;
    PresentParameters& parameters = settings.presentParameters;
    parameters.windowed = windowing == Windowing::Windowed;
    parameters.backBufferWidth = suggestedWidth;
    parameters.backBufferHeight = suggestedHeight;
    parameters.swapEffect = SwapEffect::Discard;
    parameters.enableAutoDepthStencil = true;
    parameters.autoDepthStencilFormat = Format::D24S8;
    parameters.presentationInterval = PRESENT_INTERVAL_DEFAULT;
    MatchOptions match;
    match.windowed = MatchType::PreserveInput;
    match.resolution = MatchType::ClosestToInput;
    const Result found = findValidDeviceSettings(settings, match);
    if (failed(found))
        return found;
    if (m_modifySettings && !m_modifySettings(settings, machine.caps))
        return Result::Fail;
    // The old device goes before the new one is made, so a failure from here on leaves no device.
    cleanupEnvironment();
    return createEnvironment(settings);
}

// Expects a window and an already cleaned up environment. If either callback fails, everything is
// undone and its result returned.
Result Framework::createEnvironment(const DeviceSettings& settings)
{
    // Stays null without a native display, and the device is then built without a backend.
    std::unique_ptr<RenderBackend> backend;
    if (NativeDisplay* display = NativeDisplay::current()) {
        backend = display->createBackend(settings, m_lastProblem);
        if (!backend)
            return Result::NotAvailable;
    }
    // Must precede the callbacks, since getBackBufferSurfaceDesc reads m_settings rather than the
    // device.
    m_settings = settings;
    m_device = std::make_shared<Device>(m_nextSerial++, settings, HeadlessMachine::current().caps, std::move(backend));
    m_deviceLost = false;
    m_window->setClientSize(settings.presentParameters.backBufferWidth, settings.presentParameters.backBufferHeight);

    // Set before the callback so that a failing one is still followed by the destroyed callback,
    // which can release what was partly made. The reset flag below works the same way.
    m_objectsCreated = true;
    if (m_created) {
        const Result result = m_created(*m_device, getBackBufferSurfaceDesc());
        if (failed(result)) {
            cleanupEnvironment();
            return result;
        }
    }
    m_objectsReset = true;
    if (m_reset) {
        const Result result = m_reset(*m_device, getBackBufferSurfaceDesc());
        if (failed(result)) {
            cleanupEnvironment();
            return result;
        }
    }
    return Result::Ok;
}

// Lets the program drop its resettable objects, resets the device, then has them rebuilt. On
// failure the device stays in place and the caller decides whether to retry or replace it.
Result Framework::resetEnvironment(const PresentParameters& parameters)
{
    if (m_objectsReset) {
        // Clearing the flag keeps repeated attempts, such as one per frame while a device is lost,
        // from calling the lost callback again.
        m_objectsReset = false;
        if (m_lost)
            m_lost();
    }
    // Fails one reset only, after the lost callback has run and before the device is touched.
    if (m_failNextReset) {
        m_failNextReset = false;
        return Result::InvalidCall;
    }
    const Result result = m_device->reset(parameters);
    if (failed(result))
        return result;
    m_settings.presentParameters = parameters;
    m_window->setClientSize(parameters.backBufferWidth, parameters.backBufferHeight);
    m_objectsReset = true;
    if (m_reset)
        return m_reset(*m_device, getBackBufferSurfaceDesc());
    return Result::Ok;
}

// Undoes creation in reverse: lost, destroyed, then the device itself, which therefore still
// exists while the callbacks run. Each flag is cleared before its callback, so a nested call does
// not repeat it. Does nothing without a device.
void Framework::cleanupEnvironment()
{
    if (!m_device)
        return;
    if (m_objectsReset) {
        m_objectsReset = false;
        if (m_lost)
            m_lost();
    }
    if (m_objectsCreated) {
        m_objectsCreated = false;
        if (m_destroyed)
            m_destroyed();
    }
    m_device.reset();
    m_deviceLost = false;
}

Result Framework::setDebugOutput(DebugOutput output, DebugListener listener)
{
    if (NativeDisplay* display = NativeDisplay::current())
        return display->setDebugOutput(output, std::move(listener));
    // Without a display, turning output off succeeds trivially and any other request is
    // unavailable; the listener is not kept.
    return output == DebugOutput::Off ? Result::Ok : Result::NotAvailable;
}

void Framework::render3DEnvironment()
{
    if (!m_device)
        return;
    // The loss was noticed by an earlier present. While the device still reports lost, the call
    // gives up and the next one tries again.
    if (m_deviceLost) {
        const Result level = m_device->testCooperativeLevel();
        if (level == Result::DeviceLost)
            return;
        const Result reset = resetEnvironment(m_settings.presentParameters);
        if (reset == Result::DeviceLost)
            return;
        // The reset either worked or failed for a reason other than loss; in the latter case the
        // device is rebuilt with the same settings. If that fails too, no device remains and later
        // calls return at the top.
        m_deviceLost = false;
        if (failed(reset)) {
            const DeviceSettings settings = m_settings;
            cleanupEnvironment();
            if (failed(createEnvironment(settings)))
                return;
        }
    }
    // Tested after recovery, so a paused program still gets its lost device back.
    if (m_renderingPaused)
        return;
    // Loss is only recorded here; recovery starts with the next call.
    if (m_device->present() == Result::DeviceLost)
        m_deviceLost = true;
}

// The window object is destroyed as a window but stays allocated, which is why isActive also asks
// whether it is destroyed. A new init is needed before another device can be created.
void Framework::shutdown(std::int32_t exitCode)
{
    cleanupEnvironment();
    if (m_window)
        m_window->destroy();
    m_initialized = false;
    m_exitCode = exitCode;
}

const PresentParameters& Framework::getPresentParameters() const
{
    // Refers to the live settings, so the values change with the next reset or device creation;
    // copy them to keep them.
    return m_settings.presentParameters;
}

// Derived from the current settings, so it describes the back buffer without asking the device.
SurfaceDesc Framework::getBackBufferSurfaceDesc() const
{
    SurfaceDesc desc;
    const PresentParameters& parameters = m_settings.presentParameters;
    desc.format = parameters.backBufferFormat;
    desc.usage = usage::RENDER_TARGET;
    desc.multisampleType = parameters.multisampleType;
    desc.width = parameters.backBufferWidth;
    desc.height = parameters.backBufferHeight;
    return desc;
}

bool Framework::isActive() const
{
    return m_window && !m_window->isDestroyed() && m_window->isForeground();
}

std::vector<DisplayMode> Framework::displayModes() const
{
    if (!m_initialized)
        return {};
    return availableModes();
}

// Needs a device, whereas displayModes needs only init; both return an empty list otherwise.
std::vector<std::int32_t> Framework::multisampleTypes() const
{
    if (!m_device)
        return {};
    return availableMultisampleTypes();
}

// Changes only the device's condition. m_deviceLost follows once present reports the loss in
// render3DEnvironment.
void Framework::loseDevice()
{
    if (m_device)
        m_device->setCondition(Device::Condition::Lost);
}

// Moves a lost device to the state where it can be reset; a device in any other condition is left
// alone.
void Framework::restoreDevice()
{
    if (m_device && m_device->condition() == Device::Condition::Lost)
        m_device->setCondition(Device::Condition::NotReset);
}

// Runs the full callback cycle, lost and destroyed then created and reset, with unchanged settings
// and without consulting the acceptance or modify callbacks.
Result Framework::recreateDevice()
{
    if (!m_device)
        return Result::InvalidCall;
    const DeviceSettings settings = m_settings;
    cleanupEnvironment();
    return createEnvironment(settings);
}

} // namespace platform::gfx
