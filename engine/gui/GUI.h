#pragma once

#include "engine/core/Signal.h"
#include "engine/core/TextConversion.h"
#include "engine/graphics/RenderMode.h"
#include "platform/gui/MovieLayout.h"
#include "platform/gui/Value.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::gui {
class MovieDef;
class MovieView;
class Translator;
enum class EventType : std::int32_t;
struct InputEvent;
} // namespace platform::gui

namespace tamsic::media {
class InputSystem;
}

namespace tamsic::graphics {
class RenderSystem;
class Texture2D;
} // namespace tamsic::graphics

namespace tamsic::gui {

class GUISystem;

// How a movie is fitted to the screen: stretched over both of its sides, or at its own aspect
// (sized and placed by the screen's width, centred across it).
enum class AspectMode : std::uint8_t { Stretch, Keep };
// Whether render() draws now or leaves the drawing to the GUI system's next queued render.
enum class RenderTiming : std::uint8_t { Queued, Immediate };
// Whether drawing to the back buffer clears the flags of the movie's viewport or keeps them.
enum class ViewportFlags : std::uint8_t { Clear, Keep };
// What hide() leaves of the movie: Runs keeps it advancing and given the pad sticks while the GUI
// is neither drawn nor given mouse, key, character or pad-button input; Stops hides the movie too,
// so it no longer advances.
enum class HiddenMovie : std::uint8_t { Runs, Stops };

// One movie on screen: a menu, a HUD element, a popup, the intro or the loading screen. It places
// and sizes the movie in fractions of the screen (movies are authored for a 1024-pixel-wide
// reference), forwards mouse (the wheel in whole notches), keyboard, character and pad input to it,
// advances and draws it, calls the movie's methods and hands the movie's commands to game code
// through commandSignal.
// Made only by GUISystem::loadGUI; its owner deletes it.
class GUI {
public:
    static constexpr float REFERENCE_WIDTH = 1024.0f;
    static constexpr float STICK_THRESHOLD = 0.8f;
    static constexpr std::int32_t KEY_LEFT = 37;
    static constexpr std::int32_t KEY_UP = 38;
    static constexpr std::int32_t KEY_RIGHT = 39;
    static constexpr std::int32_t KEY_DOWN = 40;

    // (sending GUI, command, argument), once for every command the movie sends.
    util::Signal<GUI*, const std::string&, const std::string&> commandSignal;

    // Registers with the GUI system (when there is one) and connects to the input system's and
    // render system's signals; the input system may be absent.
    GUI(std::string name, std::shared_ptr<platform::gui::MovieDef> definition, graphics::RenderSystem& renderSystem,
        GUISystem* guiSystem, media::InputSystem* inputSystem, AspectMode aspect);
    ~GUI();
    GUI(const GUI&) = delete;
    GUI& operator=(const GUI&) = delete;

    // Shown in the middle of a key or pad press (by another movie's answer to it, say), the movie
    // takes keys and pad buttons from the next press on; a movie that settles takes no answer before
    // it has shown for its settle time.
    void show();
    void hide(HiddenMovie movie);
    bool isVisible() const { return m_visible; }
    // A movie another one stands over for a while keeps its own visibility but is neither drawn nor
    // given input until it is uncovered.
    void setCovered(bool covered) { m_covered = covered; }
    bool isCovered() const { return m_covered; }
    // Visible and not covered: on the screen.
    bool isDrawn() const { return m_visible && !m_covered; }
    // The screen pixels the movie's shown elements take, as one rectangle; none when it shows none.
    std::optional<platform::gui::PixelRect> getDrawnArea() const;
    void restart();
    void pause();
    void enableMouseSupport();
    void setFrozen(bool frozen) { m_frozen = frozen; }

    void setScale(float scale);
    void setPosition(float x, float y);
    std::pair<float, float> getPosition() const { return {m_positionX, m_positionY}; }
    void setSize(float width, float height);
    float getWidth() const;
    float getHeight() const;

    // Calls a method of the movie; each value must match its conversion in the printf-style format
    // ("%ls" wide text, "%s" narrow text, "%f" float or double, "%u" unsigned, "%d" int, "%b" bool).
    // True when the call succeeded, whether or not the method returns anything; otherwise an Error
    // line and false.
    template <typename... Values>
    bool invokeMethod(const std::string& method, const std::string& format, const Values&... values)
    {
        return invoke(method, format, {toValue(values)...}, nullptr);
    }
    // The same, for a method that returns text: false (and the Error line) also when none comes back.
    template <typename... Values>
    bool invokeMethodString(const std::string& method, std::wstring& result, const std::string& format,
                            const Values&... values)
    {
        return invoke(method, format, {toValue(values)...}, &result);
    }

    // Does nothing while invisible. Queued: left to the GUI system for its next queued render.
    // Immediate: drawn now inside a saved device state. The time is not used.
    void render(float elapsed, graphics::Texture2D* target, ViewportFlags viewportFlags, RenderTiming timing);
    // Draws into the target texture (treated as square), or into the back buffer.
    void renderMovie(graphics::Texture2D* target, ViewportFlags viewportFlags);

    // Advances the movie when its next frame is due, then turns the left stick into arrow keys.
    void update(float dt, std::uint32_t catchUpFrames);

    void pushInputEnabled(bool enabled);
    // Restores the last pushed value; nothing happens on an empty stack.
    void popInputEnabled();
    bool isInputEnabled() const { return m_inputEnabled; }
    // Characters (each byte one Latin-1 character) that never reach the movie.
    void blockCharacters(const std::string& characters);

    // The key code a pad button sends: the arrows for the pad, F1..F10 for Start..Y, else 0.
    static std::int32_t padButtonToKey(std::int32_t button);

    // Screen pixels to the pixels of the space the movie was last drawn in (a render target's
    // differ from the screen's), the factors its mouse input is scaled by.
    float inputScaleX() const { return m_inputScaleX; }
    float inputScaleY() const { return m_inputScaleY; }

    const std::string& getName() const { return m_name; }
    platform::gui::MovieView& getMovieView() const { return *m_view; }
    // The movie's texts through the translator anew; a restart shows fields' defaults in them.
    void translate(platform::gui::Translator* translator);

    // Called by the GUI system when it goes first: this GUI no longer unregisters or queues.
    void detachFromSystem() { m_guiSystem = nullptr; }

private:
    static platform::gui::Value toValue(const std::wstring& text) { return util::toUtf16(text); }
    static platform::gui::Value toValue(const wchar_t* text) { return util::toUtf16(text); }
    static platform::gui::Value toValue(const std::string& text) { return text; }
    static platform::gui::Value toValue(const char* text) { return std::string(text); }
    static platform::gui::Value toValue(float number) { return static_cast<double>(number); }
    static platform::gui::Value toValue(double number) { return number; }
    static platform::gui::Value toValue(std::int32_t number) { return number; }
    static platform::gui::Value toValue(std::uint32_t number) { return number; }
    static platform::gui::Value toValue(bool flag) { return flag; }

    bool invoke(const std::string& method, const std::string& format, const std::vector<platform::gui::Value>& values,
                std::wstring* result);
    void setScreenSize(const graphics::RenderMode& mode);
    float computeAspectFactor() const;
    bool acceptsInput() const { return m_inputEnabled && isDrawn(); }
    // The key-down or pad press being passed on came while the movie was already shown.
    bool acceptsPress() const;
    bool acceptsPad(std::int32_t pad) const;
    void sendKey(platform::gui::EventType type, std::int32_t keyCode);
    // The mouse event at the window's pixel (x, y), which it is given in the movie's viewport and scale.
    void sendMouse(platform::gui::InputEvent event, int x, int y);
    void stickToArrows(float deflection, float& memory, std::int32_t positiveKey, std::int32_t negativeKey);

    void onMouseDown(int button, int x, int y, float nx, float ny);
    void onMouseUp(int button, int x, int y, float nx, float ny);
    void onMouseMove(int x, int y, float nx, float ny, float dx, float dy);
    void onMouseWheel(int turn, int x, int y, float nx, float ny);
    void onKeyDown(int key);
    void onKeyUp(int key);
    void onCharacter(int code);
    void onPadButtonDown(int pad, int button);
    void onPadButtonUp(int pad, int button);
    void onPadSticks();
    void onPadStick(std::int32_t pad);
    void onScreenResized(const graphics::RenderMode& mode);

    std::shared_ptr<platform::gui::MovieDef> m_definition;
    std::shared_ptr<platform::gui::MovieView> m_view;
    graphics::RenderSystem* m_renderSystem;
    GUISystem* m_guiSystem;
    media::InputSystem* m_inputSystem;
    util::ConnectionList m_connections;
    std::int32_t m_screenWidth = 0;
    std::int32_t m_screenHeight = 0;
    bool m_inputEnabled = true;
    std::deque<bool> m_inputEnabledStack;
    float m_timeToNextFrame = 0.0f;
    float m_accumulatedTime = 0.0f;
    AspectMode m_aspect;
    float m_aspectFactor = 1.0f;
    float m_previousStickX = 0.0f;
    float m_previousStickY = 0.0f;
    float m_positionX = 0.0f;
    float m_positionY = 0.0f;
    bool m_visible = false;
    bool m_covered = false;
    // The press (InputSystem::getPressInProgress) during which the movie was last shown, 0 for none.
    std::uint32_t m_shownInPress = 0;
    std::string m_name;
    std::vector<std::int32_t> m_acceptedPads{0};
    bool m_frozen = false;
    // The wheel's turn short of a whole notch, which the movie takes in whole notches.
    std::int32_t m_wheelTurn = 0;
    float m_inputScaleX = 1.0f;
    float m_inputScaleY = 1.0f;
    std::vector<std::uint32_t> m_blockedCharacters;
    // Lets update() notice that a command sent during the movie's advance deleted this GUI.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace tamsic::gui
