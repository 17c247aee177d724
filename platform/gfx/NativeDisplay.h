#pragma once

#include "platform/gfx/DebugOutput.h"
#include "platform/gfx/RenderBackend.h"
#include "platform/gfx/Types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::gfx {

class Window;

// A real display under the framework: it shows the game window, feeds that window's message queue
// from the system's events and makes the drawing backend of every device. The program installs one
// at start when it draws on screen; without one the framework stays headless. Process-wide.
class NativeDisplay {
public:
    NativeDisplay() = default;
    virtual ~NativeDisplay() = default;
    NativeDisplay(const NativeDisplay&) = delete;
    NativeDisplay& operator=(const NativeDisplay&) = delete;

    // Shows the window with its title; its message queue is fed from now on.
    virtual Result openWindow(Window& window, std::string& problem) = 0;
    // The full-screen modes of the display, smallest first.
    virtual std::vector<DisplayMode> displayModes() const = 0;
    // The multisample types its back buffer takes: 0 (none) and the sample counts the driver offers.
    virtual std::vector<std::int32_t> multisampleTypes() const = 0;
    // The backend of a new device; the window takes the settings' size, mode and vertical sync.
    virtual std::unique_ptr<RenderBackend> createBackend(const DeviceSettings& settings, std::string& problem) = 0;
    // The drawing side's own messages about the calls made, each once to the listener, or none;
    // NotAvailable when the display's drawing offers none.
    virtual Result setDebugOutput(DebugOutput output, DebugListener listener) = 0;
    // An error box over the game, with an OK button; returns once the player closed it.
    virtual void showErrorBox(const std::string& text, const std::string& caption) = 0;

    // Null makes the framework headless again.
    static void install(std::shared_ptr<NativeDisplay> display);
    static NativeDisplay* current();
};

} // namespace platform::gfx
