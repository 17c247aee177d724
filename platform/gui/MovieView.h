#pragma once

#include "platform/gui/InputEvent.h"
#include "platform/gui/Value.h"
#include "platform/gui/Viewport.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::gui {

class MovieDef;

// One playing instance of a movie: playback, viewport, input, method calls and the commands it
// sends. Every call it takes and every command it sends is recorded for tests; a long run keeps
// only the most recent records of each kind. A command handler may release the last owner of the
// view: the call that sent the command keeps the view alive until it returns.
class MovieView : public std::enable_shared_from_this<MovieView> {
public:
    struct MethodCall {
        std::string method;
        std::string format;
        std::vector<Value> arguments;
        bool succeeded = false;
    };

    struct MouseState {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::uint32_t buttons = 0;

        bool operator==(const MouseState& other) const = default;
    };

    struct Advance {
        float deltaTime = 0.0f;
        std::uint32_t catchUpFrames = 0;
    };

    static constexpr std::size_t MAX_RECORDS = 4096;

    explicit MovieView(std::shared_ptr<MovieDef> definition);
    MovieView(const MovieView&) = delete;
    MovieView& operator=(const MovieView&) = delete;

    void setVisible(bool visible) { m_visible = visible; }
    bool getVisible() const { return m_visible; }
    // Back to the first frame with the first values of every variable.
    void restart();
    void setPause(bool paused) { m_paused = paused; }
    bool isPaused() const { return m_paused; }
    void enableMouseSupport(bool enabled) { m_mouseSupport = enabled; }
    bool isMouseSupportEnabled() const { return m_mouseSupport; }
    void setActionControl(std::uint32_t flags) { m_actionControl = flags; }
    std::uint32_t actionControl() const { return m_actionControl; }

    // Opaque to the player; the program finds its own object for the view through it.
    void setUserData(void* data) { m_userData = data; }
    void* getUserData() const { return m_userData; }
    void setBackgroundAlpha(float alpha) { m_backgroundAlpha = alpha; }
    void setBackgroundColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha);
    float backgroundAlpha() const { return m_backgroundAlpha; }
    std::uint32_t backgroundColor() const { return m_backgroundColor; }

    void getViewport(Viewport& viewport) const { viewport = m_viewport; }
    void setViewport(const Viewport& viewport) { m_viewport = viewport; }

    // Plays the time on, frame by frame at the movie's rate, running each entered frame's
    // commands; at most catchUpFrames frames (at least one) per call, the rest of the time is
    // dropped. Returns the seconds until the next frame is due. A paused view stays put.
    float advance(float deltaTime, std::uint32_t catchUpFrames);
    void handleEvent(const InputEvent& event);
    void notifyMouseState(std::int32_t x, std::int32_t y, std::uint32_t buttons);
    // Calls a method the movie answers. False for an unknown method or arguments that do not match
    // the format. On success result holds the value the method returns, or nothing.
    bool invoke(const std::string& method, const std::string& format, const std::vector<Value>& arguments,
                std::optional<std::u16string>& result);
    // Draws through the renderer the movie was loaded with.
    void display();

    // Sends a command to the program as the movie would (tests use it to send any command).
    void sendCommand(const std::string& command, const std::string& argument);

    std::int32_t currentFrame() const { return m_frame; }
    // The variable's current value; empty when the movie has no such variable.
    std::optional<std::u16string> getVariable(const std::string& name) const;
    // The text as shown, after translation; empty when the movie has no such text.
    std::optional<std::u16string> getText(const std::string& name) const;
    const MovieDef& definition() const { return *m_definition; }

    const std::vector<InputEvent>& events() const { return m_events; }
    const std::vector<MouseState>& mouseStates() const { return m_mouseStates; }
    const std::vector<MethodCall>& methodCalls() const { return m_methodCalls; }
    const std::vector<Advance>& advances() const { return m_advances; }
    const std::vector<std::pair<std::string, std::string>>& sentCommands() const { return m_sentCommands; }
    std::uint32_t displayCount() const { return m_displayCount; }
    void clearRecords();

private:
    void enterFrame(std::int32_t frame);

    std::shared_ptr<MovieDef> m_definition;
    std::map<std::string, std::u16string> m_variables;
    Viewport m_viewport;
    void* m_userData = nullptr;
    bool m_visible;
    bool m_paused = false;
    bool m_mouseSupport = true;
    std::uint32_t m_actionControl = 0;
    float m_backgroundAlpha = 1.0f;
    std::uint32_t m_backgroundColor = 0xFFFFFFFF;
    std::int32_t m_frame = 1;
    float m_frameTime = 0.0f;
    std::uint32_t m_displayCount = 0;
    std::vector<InputEvent> m_events;
    std::vector<MouseState> m_mouseStates;
    std::vector<MethodCall> m_methodCalls;
    std::vector<Advance> m_advances;
    std::vector<std::pair<std::string, std::string>> m_sentCommands;
};

} // namespace platform::gui
