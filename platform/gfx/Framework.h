#pragma once

#include "platform/gfx/DebugOutput.h"
#include "platform/gfx/Types.h"
#include "platform/gfx/WindowMessage.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::gfx {

class Device;
class Window;

// The framework's own keys, combined with |; a program that handles its keys itself takes None.
enum class Hotkeys : std::uint8_t { None = 0, AltEnterTogglesFullscreen = 1, EscapeQuits = 2, PauseTogglesTime = 4 };

constexpr Hotkeys operator|(Hotkeys left, Hotkeys right)
{
    return static_cast<Hotkeys>(static_cast<std::uint8_t>(left) | static_cast<std::uint8_t>(right));
}

constexpr bool includes(Hotkeys hotkeys, Hotkeys key)
{
    return (static_cast<std::uint8_t>(hotkeys) & static_cast<std::uint8_t>(key)) != 0;
}

// The sample framework, headless: it makes the window, finds and applies device settings, creates,
// resets, loses and destroys the device, and runs the frame step that presents. The program learns
// of each device event through the callbacks below, always synchronously inside createDevice...,
// render3DEnvironment, shutdown or a dispatched window message. Order on creation: created, then
// reset; on a mode change: lost, then reset; on re-creation and shutdown: lost, destroyed, then
// (re-creation) created and reset.
class Framework {
public:
    using DeviceAcceptableCallback =
        std::function<bool(const DeviceCaps& caps, Format adapterFormat, Format backBufferFormat, bool windowed)>;
    using ModifySettingsCallback = std::function<bool(DeviceSettings& settings, const DeviceCaps& caps)>;
    using DeviceCallback = std::function<Result(Device& device, const SurfaceDesc& backBuffer)>;
    using DeviceEventCallback = std::function<void()>;
    using MessageCallback = std::function<std::int64_t(const WindowMessage& message, bool& noFurtherProcessing)>;

    Framework();
    ~Framework();
    Framework(const Framework&) = delete;
    Framework& operator=(const Framework&) = delete;

    void setDeviceAcceptableCallback(DeviceAcceptableCallback callback) { m_acceptable = std::move(callback); }
    void setModifySettingsCallback(ModifySettingsCallback callback) { m_modifySettings = std::move(callback); }
    void setDeviceCreatedCallback(DeviceCallback callback) { m_created = std::move(callback); }
    void setDeviceResetCallback(DeviceCallback callback) { m_reset = std::move(callback); }
    void setDeviceLostCallback(DeviceEventCallback callback) { m_lost = std::move(callback); }
    void setDeviceDestroyedCallback(DeviceEventCallback callback) { m_destroyed = std::move(callback); }
    void setMessageCallback(MessageCallback callback) { m_message = std::move(callback); }

    // How init treats the command line, error message boxes and calls from other threads; the
    // headless framework takes every choice and acts on none of them.
    enum class CommandLine : std::uint8_t { Ignore, Parse };
    enum class MessageBoxes : std::uint8_t { Hide, Show };
    enum class Threading : std::uint8_t { MainThreadOnly, ThreadSafe };
    Result init(CommandLine commandLine, MessageBoxes messageBoxes, Threading threading);
    void setHotkeyHandling(Hotkeys hotkeys);
    // Whether the cursor shows in full screen, and whether it is held inside the window there.
    enum class FullscreenCursor : std::uint8_t { Hidden, Shown };
    enum class CursorClip : std::uint8_t { Free, InsideWindow };
    void setCursorSettings(FullscreenCursor cursor, CursorClip clip);
    // The position is taken and not used: a window on screen opens centred at its first size.
    Result createWindow(const std::wstring& title, std::int32_t x, std::int32_t y);

    // Fills in and corrects settings as the match options allow; fails when the machine has no
    // device the acceptable-callback takes.
    Result findValidDeviceSettings(DeviceSettings& settings, const MatchOptions& match);
    // Applies settings: a new device, or a reset of the current one when only the mode changes.
    // Whether the device keeps the input state across the change, and whether the window is kept on
    // one adapter; the headless framework takes both choices and acts on neither.
    enum class Input : std::uint8_t { Reset, Preserve };
    enum class WindowClip : std::uint8_t { Free, SingleAdapter };
    Result createDeviceFromSettings(const DeviceSettings& settings, Input input, WindowClip windowClip);
    // A device of the suggested size (full screen takes the closest display mode).
    enum class Windowing : std::uint8_t { FullScreen, Windowed };
    Result createDevice(Windowing windowing, std::uint32_t suggestedWidth, std::uint32_t suggestedHeight);
    // The drawing side's own messages about the calls made, each once to the listener; NotAvailable
    // when on and the display's drawing offers none, as headless.
    Result setDebugOutput(DebugOutput output, DebugListener listener);
    // The frame step: restores a lost device when it can, then presents.
    void render3DEnvironment();
    void shutdown(std::int32_t exitCode);

    Device* getDevice() const { return m_device.get(); }
    const PresentParameters& getPresentParameters() const;
    const DeviceSettings& getDeviceSettings() const { return m_settings; }
    SurfaceDesc getBackBufferSurfaceDesc() const;
    Window* getWindow() const { return m_window.get(); }
    bool isActive() const;
    bool isRenderingPaused() const { return m_renderingPaused; }
    void pauseRendering(bool paused) { m_renderingPaused = paused; }

    // Enumeration: empty before init.
    bool hasEnumeration() const { return m_initialized; }
    std::vector<DisplayMode> displayModes() const;
    // The multisample types of the current settings combination; empty without a device.
    std::vector<std::int32_t> multisampleTypes() const;

    // Read back for tests.
    bool isInitialized() const { return m_initialized; }
    bool showsCursorInFullscreen() const { return m_showCursorInFullscreen; }
    bool clipsCursorInFullscreen() const { return m_clipCursorInFullscreen; }
    bool hotkeysEnabled() const { return m_hotkeys != Hotkeys::None; }
    std::int32_t exitCode() const { return m_exitCode; }
    // Why the display last refused a window or a device.
    const std::string& lastProblem() const { return m_lastProblem; }

    // Device loss for tests: the device goes lost (presents fail, nothing can render) ...
    void loseDevice();
    // ... and later becomes restorable; the next frame step resets it (lost, reset callbacks).
    void restoreDevice();
    // The next reset fails, so the frame step re-creates the device instead.
    void failNextReset() { m_failNextReset = true; }
    // Destroys and creates the device again at once with the same settings.
    Result recreateDevice();

private:
    Result createEnvironment(const DeviceSettings& settings);
    Result resetEnvironment(const PresentParameters& parameters);
    void cleanupEnvironment();
    bool isAcceptable(const DeviceSettings& settings) const;
    std::int64_t windowProcedure(const WindowMessage& message);
    void onWindowResized(std::uint32_t width, std::uint32_t height);

    DeviceAcceptableCallback m_acceptable;
    ModifySettingsCallback m_modifySettings;
    DeviceCallback m_created;
    DeviceCallback m_reset;
    DeviceEventCallback m_lost;
    DeviceEventCallback m_destroyed;
    MessageCallback m_message;

    bool m_initialized = false;
    Hotkeys m_hotkeys = Hotkeys::AltEnterTogglesFullscreen | Hotkeys::EscapeQuits | Hotkeys::PauseTogglesTime;
    bool m_showCursorInFullscreen = false;
    bool m_clipCursorInFullscreen = true;
    bool m_renderingPaused = false;
    bool m_deviceLost = false;
    bool m_objectsCreated = false;
    bool m_objectsReset = false;
    bool m_failNextReset = false;
    std::int32_t m_exitCode = 0;
    std::uint32_t m_nextSerial = 1;
    std::unique_ptr<Window> m_window;
    std::shared_ptr<Device> m_device;
    DeviceSettings m_settings;
    std::string m_lastProblem;
};

} // namespace platform::gfx
