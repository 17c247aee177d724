#pragma once

#include "platform/gfx/WindowMessage.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

namespace platform::gfx {

// The game window, headless: a title, a client size, focus, a cursor and a message queue.
// Tests inject what a user would do through the inject... calls; the program drains the queue with
// peekMessage, translateMessage and dispatchMessage like a message pump.
class Window {
public:
    // The window procedure; returns the message's result.
    using Procedure = std::function<std::int64_t(const WindowMessage&)>;

    explicit Window(std::wstring title) : m_title(std::move(title)) {}
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    const std::wstring& title() const { return m_title; }
    std::uint32_t clientWidth() const { return m_clientWidth; }
    std::uint32_t clientHeight() const { return m_clientHeight; }
    void setClientSize(std::uint32_t width, std::uint32_t height);
    bool isDestroyed() const { return m_destroyed; }
    void destroy();

    // Message queue.
    void postMessage(const WindowMessage& message);
    void postQuitMessage(std::int32_t exitCode);
    // Whether peekMessage takes the oldest pending message off the queue or only looks at it.
    enum class Peek : std::uint8_t { Look, Remove };
    // Takes (or with Look, only looks at) the oldest pending message.
    bool peekMessage(WindowMessage& message, Peek peek);
    // Characters come only from injectCharacter, so translating adds nothing.
    void translateMessage(const WindowMessage& message);
    std::int64_t dispatchMessage(const WindowMessage& message);
    void setProcedure(Procedure procedure) { m_procedure = std::move(procedure); }
    // Called before each look at the queue so a real display can post what its system reported.
    void setEventSource(std::function<void(Window&)> source) { m_eventSource = std::move(source); }
    std::size_t pendingMessageCount() const { return m_queue.size(); }

    // Foreground and active: a window in the background gets no input worth acting on.
    bool isForeground() const { return m_foreground; }
    void setForeground(bool foreground);

    // What a real display does with the system pointer when the program places or hides it.
    struct PointerHooks {
        std::function<void(std::int32_t, std::int32_t)> place;
        std::function<void()> hide;
    };
    void setPointerHooks(PointerHooks hooks) { m_pointerHooks = std::move(hooks); }

    // The cursor, in client pixels (outside the client area when negative or past the size).
    void setCursorPosition(std::int32_t x, std::int32_t y);
    std::int32_t cursorX() const { return m_cursorX; }
    std::int32_t cursorY() const { return m_cursorY; }
    std::uint32_t cursorPlacements() const { return m_cursorPlacements; }
    // The class cursor image; cleared by setting no image, which hides the system pointer.
    void clearCursorImage();
    bool isCursorImageCleared() const { return m_cursorImageCleared; }

    // What tests inject.
    void injectMouseMove(std::int32_t x, std::int32_t y);
    // How far the mouse itself moved, as full screen reads it: the cursor's place is left alone.
    void injectMouseMotion(std::int32_t dx, std::int32_t dy);
    // Whether a mouse button goes down or comes up.
    enum class Press : std::uint8_t { Up, Down };
    // Buttons 0 left, 1 right, 2 middle; others are ignored.
    void injectMouseButton(std::int32_t button, Press press, std::int32_t x, std::int32_t y);
    // The wheel turned where the cursor is, WHEEL_NOTCH a notch, positive away from the user.
    void injectMouseWheel(std::int32_t turn);
    // A key-down while the key is already down is an auto-repeat.
    void injectKeyDown(std::uint32_t key);
    void injectKeyUp(std::uint32_t key);
    void injectCharacter(std::uint32_t code);
    void injectText(const std::wstring& text);
    void injectClose();
    void injectSetCursor();

private:
    std::wstring m_title;
    std::uint32_t m_clientWidth = 0;
    std::uint32_t m_clientHeight = 0;
    bool m_destroyed = false;
    bool m_foreground = true;
    std::int32_t m_cursorX = 0;
    std::int32_t m_cursorY = 0;
    std::uint32_t m_cursorPlacements = 0;
    bool m_cursorImageCleared = false;
    std::array<bool, 256> m_keysDown{};
    std::deque<WindowMessage> m_queue;
    Procedure m_procedure;
    std::function<void(Window&)> m_eventSource;
    PointerHooks m_pointerHooks;
};

} // namespace platform::gfx
