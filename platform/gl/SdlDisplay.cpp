#include "platform/gl/SdlDisplay.h"

#include "platform/gfx/HeadlessMachine.h"
#include "platform/gfx/Window.h"
#include "platform/gfx/WindowMessage.h"
#include "platform/gl/GlBackend.h"
#include "platform/gl/SdlKeys.h"
#include "platform/os/Utf8.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

namespace platform::gl {

namespace {

constexpr int REQUIRED_GL_VERSION = 33;

std::string utf8(const std::wstring& text)
{
    std::string out;
    for (const wchar_t wide : text)
        os::appendUtf8(out, static_cast<char32_t>(wide));
    return out;
}

// Code points of UTF-8 text; a malformed sequence is U+FFFD.
std::wstring wide(const char* text)
{
    const std::string bytes(text);
    std::wstring out;
    std::size_t index = 0;
    while (index < bytes.size())
        out += static_cast<wchar_t>(os::decodeUtf8(bytes, index));
    return out;
}

std::string sdlError(const char* what) { return std::string(what) + ": " + SDL_GetError(); }

// SDL's video part and the GL driver stay loaded for the rest of the process once started: GL
// drivers keep allocations that unloading them would strand, and a later display reuses both.
bool startVideo(std::string& reason)
{
    static bool started = false;
    if (started)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        reason = sdlError("SDL cannot open a display");
        return false;
    }
    if (SDL_GL_LoadLibrary(nullptr) != 0) {
        reason = sdlError("SDL cannot load OpenGL");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    started = true;
    return true;
}

// What the environment names to draw on, as an error would tell it; empty when it names nothing.
std::string namedDisplay()
{
    const auto value = [](const char* variable) {
        const char* const set = SDL_getenv(variable);
        return set == nullptr ? std::string() : std::string(set);
    };
    const std::string driver = value("SDL_VIDEODRIVER");
    if (!driver.empty())
        return "the video driver \"" + driver + "\" that SDL_VIDEODRIVER names";
    const std::string x = value("DISPLAY");
    const std::string wayland = value("WAYLAND_DISPLAY");
    if (!x.empty() && !wayland.empty())
        return "the displays \"" + x + "\" and \"" + wayland + "\" that DISPLAY and WAYLAND_DISPLAY name";
    if (!x.empty())
        return "the display \"" + x + "\" that DISPLAY names";
    if (!wayland.empty())
        return "the display \"" + wayland + "\" that WAYLAND_DISPLAY names";
    return {};
}

// SDL's own box, owned by the given window or by none. The offscreen driver draws for no one, and SDL
// would open its box on whatever X display the environment names, where nobody may be there to close
// it: no box then, nor without SDL's video part started. The caller has written the text elsewhere.
void showSdlErrorBox(const std::string& text, const std::string& caption, SDL_Window* owner)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return;
    const char* const driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "offscreen") == 0)
        return;
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), owner);
}

void closeVideo(SDL_Window* window, SDL_GLContext context)
{
    if (context != nullptr)
        SDL_GL_DeleteContext(context);
    if (window != nullptr)
        SDL_DestroyWindow(window);
}

} // namespace

std::shared_ptr<SdlDisplay> SdlDisplay::open(Outcome& outcome, std::string& reason)
{
    outcome = Outcome::NoDisplay;
    // Interrupt and termination keep closing the game the way it always did, not through SDL.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    const std::string named = namedDisplay();
    // Without a driver or a display named, a machine has nothing to open; asking SDL would only have
    // its drivers complain on standard error.
    if (named.empty()) {
        reason = "no display to open (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        return nullptr;
    }
    // A display that was named and does not open ends the program: running on unseen would leave the
    // player nothing on screen and the game's single-instance lock held.
    outcome = Outcome::Unreachable;
    std::string problem;
    if (!startVideo(problem)) {
        reason = named + " cannot be opened: " + problem;
        return nullptr;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && std::strcmp(driver, "offscreen") == 0 &&
        (asked == nullptr || std::strstr(asked, "offscreen") == nullptr)) {
        reason = named + " cannot be opened (SDL found only its offscreen video driver)";
        return nullptr;
    }
    // From here on the display is open: what fails is its OpenGL, which an error box can still tell.
    outcome = Outcome::Unusable;
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_Window* window = SDL_CreateWindow("Quarvel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (window == nullptr) {
        reason = sdlError("SDL cannot create an OpenGL window");
        return nullptr;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr) {
        reason = sdlError("OpenGL 3.3 core profile is not available");
        closeVideo(window, nullptr);
        return nullptr;
    }
    const int version = epoxy_gl_version();
    if (version < REQUIRED_GL_VERSION || !epoxy_is_desktop_gl()) {
        reason = "OpenGL 3.3 core profile is needed; the driver offers " + std::to_string(version / 10) + "." +
                 std::to_string(version % 10);
        closeVideo(window, context);
        return nullptr;
    }
    outcome = Outcome::Opened;
    return std::make_shared<SdlDisplay>(window, context);
}

void SdlDisplay::showErrorBoxAlone(const std::string& text, const std::string& caption)
{
    showSdlErrorBox(text, caption, nullptr);
}

SdlDisplay::SdlDisplay(SDL_Window* window, SDL_GLContext context)
    : m_window(window), m_context(context), m_life(std::make_shared<const bool>(true))
{
}

SdlDisplay::~SdlDisplay()
{
    // SDL's relative mode belongs to its mouse, not to a window: the next display starts without it.
    SDL_SetRelativeMouseMode(SDL_FALSE);
    // GL objects still held by someone skip their deletion from now on.
    m_life.reset();
    m_debugOutput.reset();
    closeVideo(m_window, m_context);
}

gfx::Result SdlDisplay::setDebugOutput(gfx::DebugOutput output, gfx::DebugListener listener)
{
    m_debugOutput.reset();
    if (output == gfx::DebugOutput::Off)
        return gfx::Result::Ok;
    if (!GlDebugOutput::offered())
        return gfx::Result::NotAvailable;
    m_debugOutput = std::make_unique<GlDebugOutput>(std::move(listener));
    return gfx::Result::Ok;
}

// Showing the window SDL opened with the display cannot fail: there is no problem to tell.
gfx::Result SdlDisplay::openWindow(gfx::Window& window, std::string& /*problem*/)
{
    SDL_SetWindowTitle(m_window, utf8(window.title()).c_str());
    SDL_ShowWindow(m_window);
    if ((SDL_GetWindowFlags(m_window) & SDL_WINDOW_INPUT_FOCUS) != 0)
        m_focus = Focus::Gained;
    showBlack();
    std::weak_ptr<SdlDisplay> self = weak_from_this();
    window.setEventSource([self](gfx::Window& target) {
        if (const std::shared_ptr<SdlDisplay> display = self.lock())
            display->pumpEvents(target);
    });
    gfx::Window::PointerHooks hooks;
    hooks.place = [self](std::int32_t x, std::int32_t y) {
        if (const std::shared_ptr<SdlDisplay> display = self.lock())
            display->placePointer(x, y);
    };
    hooks.hide = [self] {
        if (const std::shared_ptr<SdlDisplay> display = self.lock())
            display->hidePointer();
    };
    window.setPointerHooks(std::move(hooks));
    return gfx::Result::Ok;
}

std::vector<gfx::DisplayMode> SdlDisplay::displayModes() const
{
    std::vector<gfx::DisplayMode> modes;
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(0, i, &mode) != 0 || mode.w <= 0 || mode.h <= 0)
            continue;
        modes.push_back(gfx::DisplayMode{static_cast<std::uint32_t>(mode.w), static_cast<std::uint32_t>(mode.h),
                                         static_cast<std::uint32_t>(std::max(mode.refresh_rate, 0)),
                                         gfx::Format::X8R8G8B8});
    }
    if (modes.empty())
        return gfx::HeadlessMachine::current().displayModes;
    std::sort(modes.begin(), modes.end(), [](const gfx::DisplayMode& a, const gfx::DisplayMode& b) {
        return a.width != b.width ? a.width < b.width : a.height < b.height;
    });
    return modes;
}

std::vector<std::int32_t> SdlDisplay::multisampleTypes() const
{
    // The back buffer is a frame buffer object of the context: it takes any power of two up to the
    // driver's limit.
    GLint most = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    std::vector<std::int32_t> types{0};
    for (std::int32_t samples = 2; samples <= std::min(most, 16); samples *= 2)
        types.push_back(samples);
    return types;
}

std::unique_ptr<gfx::RenderBackend> SdlDisplay::createBackend(const gfx::DeviceSettings& settings,
                                                              std::string& problem)
{
    if (!applyMode(settings.presentParameters, problem))
        return nullptr;
    return std::make_unique<GlBackend>(shared_from_this(), m_life);
}

void SdlDisplay::showErrorBox(const std::string& text, const std::string& caption)
{
    showSdlErrorBox(text, caption, m_window);
}

bool SdlDisplay::applyMode(const gfx::PresentParameters& parameters, std::string& problem)
{
    const int width = static_cast<int>(parameters.backBufferWidth);
    const int height = static_cast<int>(parameters.backBufferHeight);
    if (width <= 0 || height <= 0) {
        problem = "window size " + std::to_string(width) + " x " + std::to_string(height);
        return false;
    }
    m_backBufferWidth = parameters.backBufferWidth;
    m_backBufferHeight = parameters.backBufferHeight;
    const bool wasFullscreen = (SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN) != 0;
    if (parameters.windowed) {
        SDL_SetWindowFullscreen(m_window, 0);
        SDL_SetWindowSize(m_window, width, height);
        if (!m_placed)
            SDL_SetWindowPosition(m_window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        else if (wasFullscreen)
            SDL_SetWindowPosition(m_window, m_windowedPosition.x, m_windowedPosition.y);
        m_placed = true;
    } else {
        if (!wasFullscreen && m_placed)
            SDL_GetWindowPosition(m_window, &m_windowedPosition.x, &m_windowedPosition.y);
        enterFullscreen(width, height);
        if (SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN) != 0) {
            problem = sdlError("full screen");
            return false;
        }
    }
    m_pointer.setMode(parameters.windowed ? SdlPointer::Mode::Absolute : SdlPointer::Mode::Relative);
    updatePointerSizes();
    followRelativeMotion();
    if (m_pointer.mode() == SdlPointer::Mode::Relative && holdsPointer())
        SDL_ShowCursor(SDL_DISABLE);
    // Not every driver lets vertical sync change; the game runs either way.
    SDL_GL_SetSwapInterval(parameters.presentationInterval == gfx::PRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
    return true;
}

// The window takes the display mode, covers the display from its corner (without a window manager
// nobody else moves it there) and takes the keyboard, which on a bare X server nobody gives it.
void SdlDisplay::enterFullscreen(int width, int height)
{
    const int display = std::max(SDL_GetWindowDisplayIndex(m_window), 0);
    SDL_DisplayMode wanted{};
    wanted.w = width;
    wanted.h = height;
    SDL_DisplayMode closest{};
    if (SDL_GetClosestDisplayMode(display, &wanted, &closest) != nullptr)
        SDL_SetWindowDisplayMode(m_window, &closest);
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(display, &bounds) == 0)
        SDL_SetWindowPosition(m_window, bounds.x, bounds.y);
    SDL_SetWindowSize(m_window, width, height);
    SDL_RaiseWindow(m_window);
    SDL_SetWindowInputFocus(m_window);
}

void SdlDisplay::showBlack()
{
    // A window just shown holds whatever its buffers held, white on many drivers, until the game's first
    // frame: both buffers are cleared to black at once.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    for (int buffer = 0; buffer < 2; ++buffer) {
        glClear(GL_COLOR_BUFFER_BIT);
        SDL_GL_SwapWindow(m_window);
    }
}

void SdlDisplay::swap()
{
    SDL_GL_SwapWindow(m_window);
}

void SdlDisplay::drawableSize(std::uint32_t& width, std::uint32_t& height) const
{
    int w = 0;
    int h = 0;
    SDL_GL_GetDrawableSize(m_window, &w, &h);
    width = static_cast<std::uint32_t>(std::max(w, 1));
    height = static_cast<std::uint32_t>(std::max(h, 1));
}

void SdlDisplay::updatePointerSizes()
{
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(m_window, &w, &h);
    m_pointer.setSizes(w, h, m_backBufferWidth, m_backBufferHeight);
}

// A window holds the pointer while it has the focus, so the game never takes the desktop's pointer
// away from another window. Full screen holds it too until the focus is known to be elsewhere:
// without a window manager no focus event ever comes, and the screen shows nothing but the game.
bool SdlDisplay::holdsPointer() const
{
    if (m_pointer.mode() == SdlPointer::Mode::Relative)
        return m_focus != Focus::Lost;
    return m_focus == Focus::Gained;
}

// Relative motion is the mouse's own, so there is no system pointer to move. An absolute pointer is
// moved for real, while the window holds it.
void SdlDisplay::placePointer(std::int32_t x, std::int32_t y)
{
    m_pointer.place(x, y);
    if (!holdsPointer() || m_pointer.mode() == SdlPointer::Mode::Relative)
        return;
    const SdlPointer::Position at = m_pointer.toWindow(m_pointer.position());
    SDL_WarpMouseInWindow(m_window, at.x, at.y);
}

// A driver without a relative mode (SDL's offscreen one) refuses it: the motions SDL reports then
// still count, as far as the screen's edges let the system pointer go.
void SdlDisplay::followRelativeMotion()
{
    const bool relative = m_pointer.mode() == SdlPointer::Mode::Relative && holdsPointer();
    SDL_SetRelativeMouseMode(relative ? SDL_TRUE : SDL_FALSE);
}

// The game draws its own pointer over its window; the system's arrow shows again when the window
// loses the focus.
void SdlDisplay::hidePointer()
{
    if (holdsPointer())
        SDL_ShowCursor(SDL_DISABLE);
}

void SdlDisplay::onFocus(gfx::Window& window, bool focused)
{
    m_focus = focused ? Focus::Gained : Focus::Lost;
    window.setForeground(focused);
    followRelativeMotion();
    if (focused) {
        if (m_pointer.mode() == SdlPointer::Mode::Relative)
            SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    SDL_ShowCursor(SDL_ENABLE);
}

// Full screen posts how far the mouse moved, a window where the pointer is. Like the system's own
// windows, the window is asked for its pointer image before each motion over it, while it holds the
// pointer.
void SdlDisplay::postMotion(gfx::Window& window, const SDL_MouseMotionEvent& motion)
{
    if (m_pointer.mode() == SdlPointer::Mode::Relative) {
        const SdlPointer::Position moved = m_pointer.motionOf(motion);
        if (moved == SdlPointer::Position{})
            return;
        window.injectMouseMotion(moved.x, moved.y);
    } else {
        const SdlPointer::Position at = m_pointer.moveTo(motion);
        window.injectMouseMove(at.x, at.y);
    }
    if (holdsPointer())
        window.injectSetCursor();
}

void SdlDisplay::pumpEvents(gfx::Window& window)
{
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0)
        postEvent(window, event);
}

void SdlDisplay::postEvent(gfx::Window& window, const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT:
        window.injectClose();
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (const std::optional<std::uint32_t> code = gameKeyCode(event.key.keysym.sym))
            event.type == SDL_KEYDOWN ? window.injectKeyDown(*code) : window.injectKeyUp(*code);
        break;
    case SDL_TEXTINPUT:
        window.injectText(wide(event.text.text));
        break;
    case SDL_MOUSEMOTION:
        postMotion(window, event.motion);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const int button = event.button.button == SDL_BUTTON_LEFT    ? 0
                           : event.button.button == SDL_BUTTON_RIGHT ? 1
                           : event.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                      : -1;
        using Press = gfx::Window::Press;
        const Press press = event.type == SDL_MOUSEBUTTONDOWN ? Press::Down : Press::Up;
        const SdlPointer::Position at = m_pointer.atButton(event.button);
        window.injectMouseButton(button, press, at.x, at.y);
        break;
    }
    case SDL_MOUSEWHEEL:
        window.injectMouseWheel(static_cast<std::int32_t>(
            std::clamp<std::int64_t>(static_cast<std::int64_t>(event.wheel.y) * gfx::WHEEL_NOTCH, INT32_MIN, INT32_MAX)));
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            onFocus(window, true);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            onFocus(window, false);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            updatePointerSizes();
            window.postMessage(gfx::WindowMessage{gfx::MessageType::Size, static_cast<std::uint64_t>(event.window.data1),
                                                  static_cast<std::int64_t>(event.window.data2)});
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            window.postMessage(gfx::WindowMessage{gfx::MessageType::Minimize, 1, 0});
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            window.postMessage(gfx::WindowMessage{gfx::MessageType::Minimize, 0, 0});
            break;
        case SDL_WINDOWEVENT_CLOSE:
            window.injectClose();
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
}

} // namespace platform::gl
