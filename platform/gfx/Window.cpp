/*
 * Keeps one queue for what users, tests and the program post, and hands messages out in order.
 * Mouse and key injections update the cursor or key state at once and then queue a message, so
 * that state can run ahead of messages still waiting. The program takes messages with peekMessage
 * and passes them to dispatchMessage, which calls the procedure; destroy calls it directly, past
 * the queue.
 */
#include "platform/gfx/Window.h"

#include "platform/gfx/CloseSignals.h"

namespace platform::gfx {

void Window::setClientSize(std::uint32_t width, std::uint32_t height)
{
    m_clientWidth = width;
    m_clientHeight = height;
}

void Window::destroy()
{
    if (m_destroyed)
        return;
    // The message goes out before the flag is set, because dispatchMessage drops everything for a
    // destroyed window.
    dispatchMessage(WindowMessage{MessageType::Destroy, 0, 0});
    m_destroyed = true;
}

void Window::postMessage(const WindowMessage& message)
{
    m_queue.push_back(message);
}

void Window::postQuitMessage(std::int32_t exitCode)
{
    // Going through uint32 keeps the upper half of wParam zero: exit code -1 is carried as
    // 0xFFFFFFFF.
    postMessage(WindowMessage{MessageType::Quit, static_cast<std::uint64_t>(static_cast<std::uint32_t>(exitCode)), 0});
}

bool Window::peekMessage(WindowMessage& message, Peek peek)
{
    // Runs before the empty test, so a message the source posts is found by this same look.
    if (m_eventSource)
        m_eventSource(*this);
    if (takeCloseRequest())
        postMessage(WindowMessage{MessageType::Close, 0, 0});
    if (m_queue.empty())
        return false;
    message = m_queue.front();
    if (peek == Peek::Remove)
        m_queue.pop_front();
    return true;
}

void Window::translateMessage(const WindowMessage& /*message*/)
{
}

std::int64_t Window::dispatchMessage(const WindowMessage& message)
{
    // Quit never reaches the procedure, so the message loop has to act on it itself.
    if (message.type == MessageType::Quit || m_destroyed || !m_procedure)
        return 0;
    return m_procedure(message);
}

void Window::setForeground(bool foreground)
{
    // Setting the same state again posts nothing, so each ActivateApp from here marks a real
    // change.
    if (m_foreground == foreground)
        return;
    m_foreground = foreground;
    postMessage(WindowMessage{MessageType::ActivateApp, foreground ? 1u : 0u, 0});
}

void Window::setCursorPosition(std::int32_t x, std::int32_t y)
{
    m_cursorX = x;
    m_cursorY = y;
    ++m_cursorPlacements;
    if (m_pointerHooks.place)
        m_pointerHooks.place(x, y);
}

void Window::clearCursorImage()
{
    m_cursorImageCleared = true;
    if (m_pointerHooks.hide)
        m_pointerHooks.hide();
}

void Window::injectMouseMove(std::int32_t x, std::int32_t y)
{
    m_cursorX = x;
    m_cursorY = y;
    postMessage(WindowMessage{MessageType::MouseMove, 0, packPosition(x, y)});
}

void Window::injectMouseMotion(std::int32_t dx, std::int32_t dy)
{
    postMessage(WindowMessage{MessageType::MouseMotion, packMotionAcross(dx), dy});
}

void Window::injectMouseButton(std::int32_t button, Press press, std::int32_t x, std::int32_t y)
{
    static constexpr MessageType DOWN[] = {MessageType::LeftButtonDown, MessageType::RightButtonDown,
                                           MessageType::MiddleButtonDown};
    static constexpr MessageType UP[] = {MessageType::LeftButtonUp, MessageType::RightButtonUp,
                                         MessageType::MiddleButtonUp};
    if (button < 0 || button > 2)
        return;
    m_cursorX = x;
    m_cursorY = y;
    postMessage(WindowMessage{press == Press::Down ? DOWN[button] : UP[button], 0, packPosition(x, y)});
}

void Window::injectMouseWheel(std::int32_t turn)
{
    // Widening through int64 keeps the sign: a turn of -120 reads back as -120 when wParam is cast
    // to int64.
    postMessage(WindowMessage{MessageType::MouseWheel, static_cast<std::uint64_t>(static_cast<std::int64_t>(turn)),
                              packPosition(m_cursorX, m_cursorY)});
}

void Window::injectKeyDown(std::uint32_t key)
{
    // Read before the flag is set, so the first key-down carries no repeat bit and the next one
    // does. Key codes from 256 up are not tracked and never count as repeats.
    const bool repeat = key < m_keysDown.size() && m_keysDown[key];
    if (key < m_keysDown.size())
        m_keysDown[key] = true;
    postMessage(WindowMessage{MessageType::KeyDown, key, repeat ? KEY_REPEAT_BIT : 0});
}

void Window::injectKeyUp(std::uint32_t key)
{
    if (key < m_keysDown.size())
        m_keysDown[key] = false;
    postMessage(WindowMessage{MessageType::KeyUp, key, 0});
}

void Window::injectCharacter(std::uint32_t code)
{
    postMessage(WindowMessage{MessageType::Char, code, 0});
}

void Window::injectText(const std::wstring& text)
{
    for (const wchar_t c : text) {
        // NOLINTNEXTLINE(bugprone-signed-char-misuse): a wchar_t holds a whole code point, not a signed char
        const auto code = static_cast<std::uint32_t>(c);
        if (code <= 0xFFFF) {
            injectCharacter(code);
            continue;
        }
        // Character messages carry UTF-16 units: a surrogate pair beyond the basic plane.
        const std::uint32_t offset = code - 0x10000;
        // U+1F600 has the offset 0xF600: the high unit is 0xD800 + 0x3D = 0xD83D, the low unit
        // 0xDC00 + 0x200 = 0xDE00.
        injectCharacter(0xD800 + (offset >> 10));
        injectCharacter(0xDC00 + (offset & 0x3FF));
    }
}

void Window::injectClose()
{
    postMessage(WindowMessage{MessageType::Close, 0, 0});
}

void Window::injectSetCursor()
{
    postMessage(WindowMessage{MessageType::SetCursor, 0, 0});
}

} // namespace platform::gfx
