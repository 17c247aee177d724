#pragma once

#include "engine/core/Connection.h"
#include "engine/media/InputState.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace tamsic::graphics {
class RenderSystem;
struct RenderMode;
} // namespace tamsic::graphics

namespace tamsic::media {

class InputSystem;

// The input system's link to the window and the pads: it follows the render system's window
// signals, keeps the virtual cursor and talks to the pad interface.
class InputSystemImpl {
public:
    InputSystemImpl(InputSystem& owner, graphics::RenderSystem& renderSystem);
    InputSystemImpl(const InputSystemImpl&) = delete;
    InputSystemImpl& operator=(const InputSystemImpl&) = delete;

    void onRenderModeChanged(const graphics::RenderMode& mode);
    void onMouseMove(int x, int y);
    void onMouseMotion(int dx, int dy);
    void onMouseButtonDown(int button, int x, int y);
    void onMouseButtonUp(int button, int x, int y);
    void onMouseWheel(int turn);
    void onKeyDown(std::uint32_t key);
    void onKeyUp(std::uint32_t key);
    void onChar(std::uint32_t code);
    // The number of the key or pad-button press being passed on, 0 between presses.
    std::uint32_t getPressInProgress() const { return m_pressInProgress; }

    // Moves the cursor by what arrived since the last step: in full screen by the mouse's motion at the
    // settings' speed, in a window to the pointer's last place.
    void updateMouse(MouseState& state, const MouseSettings& settings);
    const std::array<std::uint8_t, KEY_COUNT>& getKeys() const { return m_keys; }

    void initializePads();
    void detectPads();
    // Reads a connected pad into the state; false when the pad stopped answering and was removed.
    bool readPad(int pad, PadState& state);
    void processPadButtons(int pad);

private:
    struct ButtonChange {
        PadButton button;
        std::uint16_t flags;
    };

    std::optional<ButtonChange> pollPadButton(int pad);
    // A new press's number; passOnPress raises a press's signal under its number.
    std::uint32_t nextPress();
    void passOnPress(std::uint32_t press, const std::function<void()>& raise);
    void removePad(int pad);
    void centreSystemCursor();
    // What the step did to the cursor: dx and dy as mouseMoved carries them.
    struct CursorChange {
        float dx;
        float dy;
    };
    // Full screen: the cursor moved by the step's motion; nothing when none came.
    std::optional<CursorChange> moveByMotion(const MouseSettings& settings);
    // A window: the cursor put at the pointer's last place; nothing when none came.
    std::optional<CursorChange> moveToPosition();
    bool setMouseButton(int button, std::uint8_t down);

    InputSystem& m_owner;
    std::array<std::uint8_t, KEY_COUNT> m_keys{};
    // The press each held key belongs to, which its repeats are passed on as.
    std::array<std::uint32_t, KEY_COUNT> m_keyPresses{};
    float m_normalizedX = 0.0f;
    float m_normalizedY = 0.0f;
    std::array<std::uint8_t, 3> m_mouseButtons{};
    float m_inverseWidth = 0.0f;
    float m_inverseHeight = 0.0f;
    float m_cursorX = 0.0f;
    float m_cursorY = 0.0f;
    float m_width = 0.0f;
    float m_height = 0.0f;
    util::ConnectionList m_connections;
    graphics::RenderSystem& m_renderSystem;
    std::array<std::uint16_t, 4> m_padButtons{};
    struct RawPosition {
        int x;
        int y;
    };
    // The pointer's last place in this pump, nothing when none came.
    std::optional<RawPosition> m_raw;
    struct Motion {
        std::int64_t x = 0;
        std::int64_t y = 0;
    };
    // The mouse's motion in this pump, all of it; nothing when none came.
    std::optional<Motion> m_motion;
    std::uint32_t m_presses = 0;
    std::uint32_t m_pressInProgress = 0;
};

} // namespace tamsic::media
