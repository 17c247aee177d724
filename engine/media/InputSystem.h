#pragma once

#include "engine/media/InputState.h"
#include "engine/core/Signal.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace tamsic::graphics {
class RenderSystem;
}

namespace tamsic::media {

class InputSystemImpl;

// Keyboard, mouse and game pads gathered once per fixed step. Keys and mouse come from the window
// messages the render system turns into signals; pads are polled. Everything is published as state
// and as the signals below, raised inside update().
class InputSystem {
public:
    // button, x, y (cursor pixels), nx, ny (cursor as fractions of the window)
    util::Signal<int, int, int, float, float> mouseButtonDown;
    util::Signal<int, int, int, float, float> mouseButtonUp;
    // x, y, nx, ny, dx, dy
    util::Signal<int, int, float, float, float, float> mouseMoved;
    // turn (platform::gfx::WHEEL_NOTCH a notch, positive away from the user), x, y, nx, ny: where the cursor is
    util::Signal<int, int, int, float, float> mouseWheel;
    // pad, button (PadButton)
    util::Signal<int, int> padButtonDown;
    util::Signal<int, int> padButtonUp;
    util::Signal<int> padConnected;
    util::Signal<int> padDisconnected;
    // key code: pressed on the first key-down, down on every one (auto-repeat too), up on release
    util::Signal<int> keyPressed;
    util::Signal<int> keyDown;
    util::Signal<int> keyUp;
    util::Signal<int> charTyped;

    explicit InputSystem(graphics::RenderSystem& renderSystem);
    ~InputSystem();
    InputSystem(const InputSystem&) = delete;
    InputSystem& operator=(const InputSystem&) = delete;

    void update(float dt);

    const MouseState& getMouseState() const { return m_mouseState; }
    bool isKeyDown(int key) const;
    // While the signals of a key-down or a pad button's press are raised, that press's number (a new
    // one each press); 0 otherwise. A screen that comes up in the middle of a press can tell that the
    // press was meant for what was on screen before it.
    std::uint32_t getPressInProgress() const;
    const std::array<std::uint8_t, KEY_COUNT>& getKeyTable() const { return m_keyTable; }

    bool getPadState(int pad, PadState& state) const;
    bool isPadConnected(int pad) const;
    // Speeds are clamped to 0..1; nothing happens while rumble is disabled.
    void setPadVibration(int pad, float left, float right);
    void setRumbleEnabled(bool enabled) { m_rumbleEnabled = enabled; }
    bool isRumbleEnabled() const { return m_rumbleEnabled; }

    void setMouseSettings(const MouseSettings& settings) { m_mouseSettings = settings; }
    const MouseSettings& getMouseSettings() const { return m_mouseSettings; }

    // Stick axes closer to the centre than 0.2 read 0, each axis on its own.
    static void applyDeadZone(PadState& state);

    // The pad interface found a pad, or lost one that stopped answering.
    void onPadConnected(int pad);
    void onPadRemoved(int pad);

private:
    void updatePads();

    graphics::RenderSystem& m_renderSystem;
    MouseState m_mouseState;
    MouseSettings m_mouseSettings;
    std::map<int, PadState> m_padStates;
    std::vector<int> m_connectedPads;
    bool m_rumbleEnabled = true;
    std::array<std::uint8_t, KEY_COUNT> m_keyTable{};
    std::unique_ptr<InputSystemImpl> m_impl;
    float m_padScanTimer = 0.0f;
};

} // namespace tamsic::media
