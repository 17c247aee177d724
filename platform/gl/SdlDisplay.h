#pragma once

#include "platform/gfx/NativeDisplay.h"
#include "platform/gl/GlContextLife.h"
#include "platform/gl/GlDebugOutput.h"
#include "platform/gl/GlWindow.h"
#include "platform/gl/SdlPointer.h"

#include <SDL2/SDL.h>

#include <memory>
#include <string>

namespace platform::gfx {
class Window;
}

namespace platform::gl {

// The screen through SDL: one window with an OpenGL 3.3 core context, shown when the framework
// opens its window, its events posted to that window's message queue. SDL's video part is started
// for it alone and stopped with it.
class SdlDisplay : public gfx::NativeDisplay, public GlWindow, public std::enable_shared_from_this<SdlDisplay> {
public:
    enum class Outcome {
        Opened,
        NoDisplay,   // no display named to draw on: the program runs headless
        Unreachable, // a display or video driver named that does not open: the program ends
        Unusable,    // a display without OpenGL 3.3 core: the program cannot draw and ends
    };

    // The display, or nothing with the outcome and its reason. SDL's "offscreen" driver counts as a
    // display only when SDL_VIDEODRIVER asks for it: a named display that SDL cannot reach is not one.
    static std::shared_ptr<SdlDisplay> open(Outcome& outcome, std::string& reason);

    // An error box of no window, on the display that open() reached even if its OpenGL could not be
    // had; none without one or under SDL's offscreen driver. Returns once the player closed it.
    static void showErrorBoxAlone(const std::string& text, const std::string& caption);

    ~SdlDisplay() override;

    gfx::Result openWindow(gfx::Window& window, std::string& problem) override;
    std::vector<gfx::DisplayMode> displayModes() const override;
    std::vector<std::int32_t> multisampleTypes() const override;
    std::unique_ptr<gfx::RenderBackend> createBackend(const gfx::DeviceSettings& settings, std::string& problem) override;
    gfx::Result setDebugOutput(gfx::DebugOutput output, gfx::DebugListener listener) override;
    void showErrorBox(const std::string& text, const std::string& caption) override;

    bool applyMode(const gfx::PresentParameters& parameters, std::string& problem) override;
    void swap() override;
    void drawableSize(std::uint32_t& width, std::uint32_t& height) const override;

    // Posts the SDL events that came since the last call to the window's queue.
    void pumpEvents(gfx::Window& window);

    SDL_Window* window() const { return m_window; }
    GlContextWatch context() const { return m_life; }

    SdlDisplay(SDL_Window* window, SDL_GLContext context);

private:
    void postEvent(gfx::Window& window, const SDL_Event& event);
    void postMotion(gfx::Window& window, const SDL_MouseMotionEvent& motion);
    void onFocus(gfx::Window& window, bool focused);
    // Whether the game holds the system pointer: hidden, and in full screen read as relative motion.
    bool holdsPointer() const;
    void enterFullscreen(int width, int height);
    void updatePointerSizes();
    void placePointer(std::int32_t x, std::int32_t y);
    // SDL's relative mode while full screen holds the pointer, and only then.
    void followRelativeMotion();
    void hidePointer();
    void showBlack();

    SDL_Window* m_window;
    SDL_GLContext m_context;
    GlContextLife m_life;
    std::uint32_t m_backBufferWidth = 0;
    std::uint32_t m_backBufferHeight = 0;
    SdlPointer m_pointer;
    // Unknown until the system says: a bare X server has no window manager to give the focus.
    enum class Focus : std::uint8_t { Unknown, Gained, Lost };
    Focus m_focus = Focus::Unknown;
    // The window is centred at its first size only; later sizes keep it where the player put it,
    // and a window back from full screen returns there.
    bool m_placed = false;
    std::unique_ptr<GlDebugOutput> m_debugOutput;
    SDL_Point m_windowedPosition{};
};

} // namespace platform::gl
